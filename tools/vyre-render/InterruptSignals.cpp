// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/vyre-render/InterruptSignals.h"

#include "tools/render/ProgressBar.h"
#include "tools/render/SafeFileWriting.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <pthread.h>
#include <string>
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

    // What the watcher waits for, in static storage: a watcher that the process outlives by
    // ending owns nothing on the heap, so a leak checker has nothing to report at exit.
    struct Watch
    {
        sigset_t signals;
        bool errIsTerminal;
    };
    Watch watch;

    [[noreturn]] void* waitForInterrupt (void*)
    {
        int signalNumber = 0;
        while (sigwait (&watch.signals, &signalNumber) != 0)
            continue;

        abandonPendingFiles();
        writeToStderr ((watch.errIsTerminal ? ProgressBar::erasingText() : std::string()) + interruptMessage);
        endBy (signalNumber);
    }
} // namespace

void endAtOnceOnInterrupt (bool errIsTerminal)
{
    watch = { setOf ({ SIGINT, SIGTERM, SIGHUP }), errIsTerminal };
    pthread_sigmask (SIG_BLOCK, &watch.signals, nullptr);
    pthread_t watcher;
    if (pthread_create (&watcher, nullptr, waitForInterrupt, nullptr) == 0)
        pthread_detach (watcher);
    else // no watcher: the signals end the process as they would without one
        pthread_sigmask (SIG_UNBLOCK, &watch.signals, nullptr);
}
} // namespace vyre::render
