// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** Opens the maker's pages in the user's web browser. */
namespace vyre::BrowserLauncher
{
/** Opens url in the user's browser and returns at once. On Linux the browser gets the address as
    its only argument (no shell reads it) and is started through a short-lived child that is reaped
    before this returns, so a host that runs for days collects no finished processes. */
void open (const juce::URL& url);

#if JUCE_LINUX || JUCE_BSD
/** The launch behind open: the first of programs (looked up on PATH) that starts gets argument as
    its only argument, detached from this process. False when no child could be made. */
bool launchDetached (const std::vector<std::string>& programs, const std::string& argument);
#endif
} // namespace vyre::BrowserLauncher
