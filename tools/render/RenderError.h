// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>
#include <string>

namespace vyre::render
{
/** A failure to report to the user in one line; nothing has been written when it is thrown. */
class RenderError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/** A file's full path in quotes, as error messages name files. */
inline std::string quotedPath (const juce::File& file)
{
    return ("'" + file.getFullPathName() + "'").toStdString();
}
} // namespace vyre::render
