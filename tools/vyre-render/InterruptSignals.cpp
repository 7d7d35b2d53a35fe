// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/vyre-render/InterruptSignals.h"

#include "tools/render/ProgressBar.h"
#include "tools/render/SafeFileWriting.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace vyre::render
{
namespace
{
    constexpr const char* interruptMessage = "vyre-render: interrupted; unfinished output was removed\n";
    constexpr int exitStatusBaseForSignals = 128;

    sigset_t setOf (std::initializer_list<int> signalNumbers)
    {
        sigset_t signals;
        sigemptyset (&signals);
        for (const auto signalNumber : signalNumbers)
            sigaddset (&signals, signalNumber);
        return signals;
    }

    void writeToStderr (const std::string& text)
    {
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, text.data(), text.size());
    }

    // Ends the process as the signal would have without a handler.
    [[noreturn]] void endBy (int signalNumber)
    {
        std::signal (signalNumber, SIG_DFL);
        const auto signal = setOf ({ signalNumber });
        pthread_sigmask (SIG_UNBLOCK, &signal, nullptr);
        std::raise (signalNumber);
        std::_Exit (exitStatusBaseForSignals + signalNumber);
    }

    [[noreturn]] void waitForInterrupt (sigset_t signals, bool errIsTerminal)
    {
        int signalNumber = 0;
        while (sigwait (&signals, &signalNumber) != 0)
            continue;

        abandonPendingFiles();
        writeToStderr ((errIsTerminal ? ProgressBar::erasingText() : std::string()) + interruptMessage);
        endBy (signalNumber);
    }
} // namespace

void endAtOnceOnInterrupt (bool errIsTerminal)
{
    const auto signals = setOf ({ SIGINT, SIGTERM, SIGHUP });
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);
    std::thread (waitForInterrupt, signals, errIsTerminal).detach();
}
} // namespace vyre::render
