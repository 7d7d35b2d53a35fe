// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vyre
{
/**
    Whether a component shows on screen, as juce::Component::isShowing says, for a caller that
    asks on every animation step. Its own and its parents' visibility flags are read every time;
    whether the window is minimised, which on Linux is a round trip to the X server, is asked
    again only after recheckSeconds while the window was found shown, and every time while it
    was found minimised, so that showing again is seen at once.
*/
class WindowShowing
{
public:
    /** The longest a minimised window may still count as shown. */
    static constexpr double recheckSeconds = 1.0;

    /** Whether the component shows at time stamp t (seconds, rising). */
    bool isShowing (const juce::Component& component, double timeSeconds);

    /** The caching on its own: whether the window is minimised at time stamp t, asking
        askMinimised () only when the last answer may be stale. */
    template <typename AskMinimised>
    bool isMinimised (double timeSeconds, AskMinimised&& askMinimised)
    {
        if (timeSeconds >= askedAt && timeSeconds < askAgainAt)
            return false;
        const bool minimised = askMinimised();
        askedAt = timeSeconds;
        askAgainAt = minimised ? timeSeconds : timeSeconds + recheckSeconds;
        return minimised;
    }

private:
    const juce::ComponentPeer* askedPeer = nullptr;
    double askedAt = 0.0;
    double askAgainAt = 0.0;
};
} // namespace vyre
