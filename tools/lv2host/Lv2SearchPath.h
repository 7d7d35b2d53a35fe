// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// lilv crashes while loading a bundle found through a relative LV2_PATH entry, so the hosts hand
// it absolute ones: each relative entry is taken from the current directory, as the user meant.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace vyre::lv2host
{
/** LV2_PATH with every relative entry made absolute; unset or empty stays as it is. */
inline void makeLv2PathAbsolute()
{
    const auto* current = std::getenv ("LV2_PATH");
    if (current == nullptr || *current == '\0')
        return;

    std::string absolute;
    std::string_view rest (current);
    while (true)
    {
        const auto end = rest.find (':');
        const auto entry = rest.substr (0, end);
        if (! absolute.empty())
            absolute += ':';
        if (! entry.empty())
            absolute += std::filesystem::absolute (std::filesystem::path (entry)).string();
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix (end + 1);
    }
    setenv ("LV2_PATH", absolute.c_str(), 1);
}
} // namespace vyre::lv2host
