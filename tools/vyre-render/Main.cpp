#include "tools/render/RenderTool.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <unistd.h>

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

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto errIsTerminal = isatty (STDERR_FILENO) != 0;
    return vyre::render::runRenderTool (arguments,
                                        juce::File::getCurrentWorkingDirectory(),
                                        { std::cout, std::cerr, errIsTerminal, &interruptRequested });
}
