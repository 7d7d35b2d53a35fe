// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vyre
{
/**
    Drives the editor's animation from the display's vertical blanks while anything on it moves,
    and lets the editor sleep while nothing does: then no vertical-blank callback is attached, and
    only a check every wakeCheckMilliseconds asks whether something changed (a level arrived, a
    parameter moved), which attaches it again.
*/
class FrameClock
{
public:
    /** How often a sleeping editor asks whether something changed. */
    static constexpr int wakeCheckMilliseconds = 100;

    /** What the clock drives: a vertical blank at a time stamp in seconds, whether anything will
        move at the next blanks, and what to forget when it sleeps. */
    struct Callbacks
    {
        std::function<void (double)> onBlank;
        std::function<bool()> isAnythingMoving;
        std::function<void()> onSleep;
    };

    /** Awake, attached to the owner's vertical blanks. */
    FrameClock (juce::Component& owner, Callbacks callbacks);

    /** One vertical blank: the callback, then sleep if nothing moves. */
    void verticalBlank (double timeSeconds);
    /** The sleeping editor's check: wakes if anything moves. */
    void checkForChange();
    /** Attaches the vertical-blank callback again, whether or not anything seems to move. */
    void wake();
    /** Detaches everything: no more callbacks. */
    void stop();
    /** True while the vertical-blank callback is attached. */
    bool isAwake() const noexcept { return awake; }

private:
    void sleep();

    juce::Component& owner;
    Callbacks callbacks;
    bool awake = false;
    juce::VBlankAttachment blankAttachment;
    juce::TimedCallback wakeCheck { [this] { checkForChange(); } };
};
} // namespace vyre
