// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/FrameClock.h"

namespace vyre
{
FrameClock::FrameClock (juce::Component& ownerToDrive, Callbacks callbacksToUse)
    : owner (ownerToDrive), callbacks (std::move (callbacksToUse))
{
    // The clock starts awake and attached, before anything has been asked about motion.
    wake();
}

void FrameClock::verticalBlank (double timeSeconds)
{
    callbacks.onBlank (timeSeconds);
    // The blank is always delivered first; the check for motion happens only after it.
    if (! callbacks.isAnythingMoving())
        sleep();
}

void FrameClock::checkForChange()
{
    if (callbacks.isAnythingMoving())
        wake();
}

void FrameClock::wake()
{
    wakeCheck.stopTimer();
    // The attachment is created only on a real transition, so waking an awake clock keeps its
    // current attachment; the pending check is cancelled either way.
    if (! awake)
        blankAttachment = juce::VBlankAttachment (&owner, [this] (double timeSeconds) { verticalBlank (timeSeconds); });
    awake = true;
}

void FrameClock::stop()
{
    wakeCheck.stopTimer();
    blankAttachment = {};
    awake = false;
}

void FrameClock::sleep()
{
    // Detaching from inside the attachment's own callback is safe: nothing of it is touched after.
    blankAttachment = {};
    awake = false;
    callbacks.onSleep();
    // Once asleep, the timer takes over polling until checkForChange sees motion.
    wakeCheck.startTimer (wakeCheckMilliseconds);
}
} // namespace vyre
