// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "TemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace vyre::test
{
/** The editor keeps its settings in the user's folder; while this lives, HOME and XDG_CONFIG_HOME
    point into a fresh temporary folder of this process's own, and the update check stays off. */
class TemporaryHome
{
public:
    TemporaryHome()
    {
        setenv ("HOME", folder.get().getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", configFolder().getFullPathName().toRawUTF8(), 1);
        setenv ("VYRE_NO_UPDATE_CHECK", "1", 1);
    }

    ~TemporaryHome()
    {
        restore ("HOME", home);
        restore ("XDG_CONFIG_HOME", configHome);
        restore ("VYRE_NO_UPDATE_CHECK", noUpdateCheck);
    }

    /** The home folder itself. */
    const juce::File& getFolder() const { return folder.get(); }
    /** The XDG_CONFIG_HOME of this home. */
    juce::File configFolder() const { return folder.file (".config"); }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

private:
    static void restore (const char* name, const juce::String& value)
    {
        if (value.isEmpty())
            unsetenv (name);
        else
            setenv (name, value.toRawUTF8(), 1);
    }

    const juce::String home = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    const juce::String configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const juce::String noUpdateCheck = juce::SystemStats::getEnvironmentVariable ("VYRE_NO_UPDATE_CHECK", {});
    const TemporaryFolder folder { "vyre-home" };
};
} // namespace vyre::test
