#include "tools/render/RenderTool.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::atomic<bool> interruptRequested { false };

// Lets a render stopped with Ctrl-C remove its unfinished output on the way out.
extern "C" void requestInterrupt (int)
{
    interruptRequested.store (true);
}
} // namespace

int main (int argc, char* argv[])
{
    // The parameter trees expect a message manager on the calling thread.
    const juce::ScopedJuceInitialiser_GUI juce;

    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
        std::signal (signalNumber, requestInterrupt);

    const std::vector<std::string> arguments (argv + 1, argv + argc);

    const auto errIsTerminal = isatty (STDERR_FILENO) != 0;
    return vyre::render::runFromCommandLine (arguments,
                                             juce::File::getCurrentWorkingDirectory(),
                                             { std::cout, std::cerr, errIsTerminal, &interruptRequested });
}
