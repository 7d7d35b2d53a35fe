// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_events/juce_events.h>

// The framework's own step of its message loop. vyre-tests is built without modal loops, so
// MessageManager::runDispatchLoopUntil is not there; this is the step that it repeats.
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace vyre::test
{
/** Runs, on the message thread, every message posted so far (the queue is first in, first out). */
inline void deliverPendingMessages()
{
    bool reached = false;
    juce::MessageManager::callAsync ([&reached] { reached = true; });

    while (! reached)
        juce::detail::dispatchNextMessageOnSystemQueue (false);
}
} // namespace vyre::test
