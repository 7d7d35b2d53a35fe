// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "testkit/TemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vyre::test
{
/** How a vyre-render process ended. */
struct ProcessEnd
{
    bool hung = false;     // still running at the deadline, then killed
    int exitCode = -1;     // when it exited
    int endingSignal = 0;  // when a signal ended it
    double cpuSeconds = 0; // user and system time it used
    std::string err;       // what it wrote to stderr
};

/**
    The built vyre-render program run as its own process in a folder, as from a shell
    there, with stdin empty and stdout and stderr going to files outside the folder.
    Killed if still running when the object goes.
*/
class RenderProcess
{
public:
    RenderProcess (const juce::File& folder, const juce::StringArray& arguments)
    {
        std::vector<std::string> argumentTexts { VYRE_RENDER_PROGRAM };
        for (const auto& argument : arguments)
            argumentTexts.push_back (argument.toStdString());
        std::vector<char*> argv;
        for (auto& text : argumentTexts)
            argv.push_back (text.data());
        argv.push_back (nullptr);

        const auto folderPath = folder.getFullPathName().toStdString();
        const auto errPath = errFile().getFullPathName().toStdString();
        const auto outPath = outFile().getFullPathName().toStdString();

        // Only calls that are safe between fork and exec in a program with threads.
        pid = ::fork();
        if (pid == 0)
        {
            const auto in = ::open ("/dev/null", O_RDONLY);
            const auto out = ::open (outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const auto err = ::open (errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0 || err < 0 || ::dup2 (in, STDIN_FILENO) < 0 || ::dup2 (out, STDOUT_FILENO) < 0
                || ::dup2 (err, STDERR_FILENO) < 0 || ::chdir (folderPath.c_str()) != 0)
                ::_exit (127);
            ::execv (argv[0], argv.data());
            ::_exit (127);
        }
        started = std::chrono::steady_clock::now();
    }

    ~RenderProcess()
    {
        if (pid > 0 && ! ended)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    RenderProcess (const RenderProcess&) = delete;
    RenderProcess& operator= (const RenderProcess&) = delete;

    /** The process could be started. */
    bool wasStarted() const { return pid > 0; }

    /** Sends a signal, as Ctrl-C (SIGINT) or a kill (SIGTERM) would. */
    void send (int signalNumber) const { ::kill (pid, signalNumber); }

    /** Seconds since the process was started. */
    double secondsRunning() const { return std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count(); }

    /** Waits for the end, at most deadlineSeconds from now; a process still running then is killed and reported as hung. */
    ProcessEnd waitForEnd (double deadlineSeconds)
    {
        ProcessEnd end;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (deadlineSeconds);
        int status = 0;
        rusage usage {};
        while (::wait4 (pid, &status, WNOHANG, &usage) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                end.hung = true;
                ::kill (pid, SIGKILL);
                ::wait4 (pid, &status, 0, &usage);
                break;
            }
            std::this_thread::sleep_for (pollInterval);
        }
        ended = true;

        if (WIFEXITED (status))
            end.exitCode = WEXITSTATUS (status);
        if (WIFSIGNALED (status))
            end.endingSignal = WTERMSIG (status);
        end.cpuSeconds = secondsOf (usage.ru_utime) + secondsOf (usage.ru_stime);
        end.err = errFile().loadFileAsString().toStdString();
        return end;
    }

private:
    static constexpr std::chrono::milliseconds pollInterval { 2 };

    static double secondsOf (const timeval& time) { return static_cast<double> (time.tv_sec) + 1.0e-6 * static_cast<double> (time.tv_usec); }

    juce::File outFile() const { return streams.file ("out"); }
    juce::File errFile() const { return streams.file ("err"); }

    const TemporaryFolder streams { "vyre-render-streams" };
    pid_t pid = -1;
    bool ended = false;
    std::chrono::steady_clock::time_point started;
};
} // namespace vyre::test
