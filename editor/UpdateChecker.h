// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The background check for a newer published version of the plug-in. */
namespace vyre::Update
{
/** True for three dot-separated parts of 1 to 6 digits each, after trimming white space ("1.0.1"). */
bool isValidVersion (const juce::String& text);

/** True when both versions are valid and the remote one is numerically newer, major first. */
bool isNewerVersion (const juce::String& remoteVersion, const juce::String& currentVersion);

/** The environment variable that, set to 1, switches the check off for every instance. */
inline constexpr const char* optOutEnvironmentVariable = "VYRE_NO_UPDATE_CHECK";

/** The editor's gate: the endpoint is HTTPS, the settings allow the check and the opt-out value
    (the environment variable's text) is not set to 1, true, yes or on. */
bool isCheckAllowed (const juce::URL& endpoint, bool enabledInSettings, const juce::String& optOutValue);

/** The gate with the opt-out read from this process's environment. */
bool isCheckAllowed (const juce::URL& endpoint, bool enabledInSettings);

/** Asks an endpoint for the latest version on a thread pool. */
struct Checker
{
    /** How long the request may wait for the connection and, later, for data to keep coming. */
    static constexpr int defaultConnectionTimeoutMs = 5000;
    /** Bodies this long or longer are not a version. */
    static constexpr int maxBodyBytes = 64;

    /** Queues one GET of endpoint on pool and returns at once. Only when the answer is a newer
        version than currentVersion, onNewerVersion receives it, trimmed, on the message thread,
        and only while owner still exists. Removing the job from the pool (interrupting it)
        abandons the request at once, whatever stage it is at. */
    static void check (juce::ThreadPool& pool,
                       const juce::URL& endpoint,
                       const juce::String& currentVersion,
                       juce::Component& owner,
                       std::function<void (const juce::String&)> onNewerVersion,
                       int connectionTimeoutMs = defaultConnectionTimeoutMs);
};
} // namespace vyre::Update
