// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/BrowserLauncher.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace vyre::BrowserLauncher
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// Tried in this order; the framework's own launch goes through a shell and is never reaped.
const std::vector<std::string> browsers { "xdg-open", "x-www-browser", "firefox", "chromium", "google-chrome" };

[[noreturn]] void execFirstThatStarts (const std::vector<std::string>& programs, const std::string& argument)
{
    for (const auto& program : programs)
    {
        char* const argv[] = { const_cast<char*> (program.c_str()), const_cast<char*> (argument.c_str()), nullptr };
        execvp (argv[0], argv);
    }
    _exit (127);
}
} // namespace

bool launchDetached (const std::vector<std::string>& programs, const std::string& argument)
{
    const auto child = fork();
    if (child < 0)
        return false;

    if (child == 0)
    {
        // The child only starts the browser in a session of its own and leaves; the browser is then
        // nobody's child here, and init reaps it.
        setsid();
        if (fork() == 0)
            execFirstThatStarts (programs, argument);
        _exit (0);
    }

    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return true;
}

void open (const juce::URL& url)
{
    launchDetached (browsers, url.toString (true).toStdString());
}
#else
void open (const juce::URL& url)
{
    url.launchInDefaultBrowser();
}
#endif
} // namespace vyre::BrowserLauncher
