// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

namespace vyre::render
{
/**
    Makes SIGINT, SIGTERM and SIGHUP end the program at once, at any point of its work:
    a thread of its own waits for them, removes every unfinished output
    (abandonPendingFiles), says so on stderr and ends the process by the same signal,
    as a shell expects (a loop over files stops too). Call it first in main, before any
    other thread starts, so that every thread leaves these signals to that one.
*/
void endAtOnceOnInterrupt (bool errIsTerminal);
} // namespace vyre::render
