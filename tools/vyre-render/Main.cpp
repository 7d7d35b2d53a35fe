// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/vyre-render/InterruptSignals.h"
#include "tools/render/RenderTool.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

int main (int argc, char* argv[])
{
    const auto errIsTerminal = isatty (STDERR_FILENO) != 0;
    vyre::render::endAtOnceOnInterrupt (errIsTerminal);

    // The parameter trees expect a message manager on the calling thread.
    const juce::ScopedJuceInitialiser_GUI juce;

    const std::vector<std::string> arguments (argv + 1, argv + argc);
    return vyre::render::runFromCommandLine (arguments,
                                             juce::File::getCurrentWorkingDirectory(),
                                             { std::cout, std::cerr, errIsTerminal });
}
