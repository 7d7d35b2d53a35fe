// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "tools/render/BatchRenderer.h"
#include "tools/render/Renderer.h"

#include <juce_core/juce_core.h>

#include <ostream>
#include <string>
#include <vector>

namespace vyre::render
{
/** Exit status of a successful run. */
inline constexpr int exitSuccess = 0;
/** Exit status when something could not be done; nothing was written. */
inline constexpr int exitFailure = 1;
/** Exit status of a malformed command line. */
inline constexpr int exitUsage = 2;

/** Where the tool writes: the report to out, errors and progress to err. */
struct Console
{
    std::ostream& out;
    std::ostream& err;
    /** err is a terminal, so a progress bar may be drawn on it. */
    bool errIsTerminal = false;
};

/** The whole program: parses the arguments after the program name, runs and returns the exit status. */
int runRenderTool (const juce::StringArray& arguments, const juce::File& workingDirectory, Console console);

/** The same from the bytes the system passes; an argument that is not UTF-8 text is a usage error. */
int runFromCommandLine (const std::vector<std::string>& rawArguments, const juce::File& workingDirectory, Console console);

/** The report printed after a render: format, peaks, loudness and compensation. */
juce::String formatReport (const RenderSummary& summary, const juce::File& input, const juce::File& output);

/** The table printed after a batch: per file its length, input and output loudness and peak, or its error; then the totals. */
juce::String formatBatchReport (const std::vector<BatchFileResult>& results, double wallSeconds);
} // namespace vyre::render
