// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include <stdlib.h>

namespace vyre::test
{
/** A folder of its own under the system's temporary folder, removed with everything in it. mkdtemp
    picks the name and creates the folder in one step, so no other process (ctest runs many side by
    side) can pick the same one. */
class TemporaryFolder
{
public:
    explicit TemporaryFolder (const std::string& prefix = "vyre-test")
        : folder (makeUniqueFolder (prefix))
    {
    }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& get() const { return folder; }

private:
    static juce::File makeUniqueFolder (const std::string& prefix)
    {
        auto pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot make a temporary folder from " + pattern);
        return juce::File (pattern);
    }

    const juce::File folder;
};
} // namespace vyre::test
