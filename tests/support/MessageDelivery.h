// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_events/juce_events.h>

// The framework's own step of its message loop, which it keeps private. vyre-tests is built
// without modal loops, so MessageManager::runDispatchLoopUntil is not there; this is the step
// that it repeats. On an upgrade, check the step's declaration in
// juce_events/native/juce_Messaging_linux.cpp, then move the version below.
#if JUCE_MAJOR_VERSION != 8 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 6
    #error "MessageDelivery.h relies on JUCE 8.0.6's private message dispatch step: check it for this version"
#endif

namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace vyre::test
{
/** Runs, on the message thread, every message posted so far (the queue is first in, first out),
    then those they posted in turn, until none waits. */
inline void deliverPendingMessages()
{
    bool reached = false;
    juce::MessageManager::callAsync ([&reached] { reached = true; });

    while (! reached)
        juce::detail::dispatchNextMessageOnSystemQueue (false);
    while (juce::detail::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
} // namespace vyre::test
