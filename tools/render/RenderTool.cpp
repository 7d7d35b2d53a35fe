// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/RenderTool.h"

#include "plugin/StatePersistence.h"
#include "plugin/Utf8Text.h"
#include "tools/render/BatchRenderer.h"
#include "tools/render/ParameterSettings.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/RenderError.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/SafeFileWriting.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace vyre::render
{
namespace
{
    constexpr const char* errorPrefix = "vyre-render: ";
    // Shorter files render in a blink; a bar would only flicker.
    constexpr double progressMinimumSeconds = 30.0;
    constexpr juce::int64 maximumStateBytes = 16 * 1024 * 1024;

    /** The saved state in file, read once for every processor of the run. */
    juce::MemoryBlock readStateFile (const juce::File& file)
    {
        if (! file.existsAsFile())
            throw RenderError ("state file " + quotedPath (file) + " does not exist");

        juce::MemoryBlock data;
        if (file.getSize() > maximumStateBytes || ! file.loadFileAsData (data))
            throw RenderError ("cannot read state file " + quotedPath (file));
        return data;
    }

    void restoreState (VyreProcessor& processor, const juce::MemoryBlock& data, const juce::File& file)
    {
        const auto result = state::restore (processor.getPublicParameters(), processor.getInternalParameters(),
                                            data.getData(), static_cast<int> (data.getSize()));
        if (result != state::RestoreResult::restored)
            throw RenderError ("state file " + quotedPath (file) + " is not a saved Velmarok Vyre state: "
                               + state::describe (result).toStdString());
    }

    /** Every input and output the options render, as pairs. */
    std::vector<std::pair<juce::File, juce::File>> renderedFiles (const RenderOptions& options)
    {
        if (options.rendersAudio())
            return { { options.inputFile, options.outputFile } };
        std::vector<std::pair<juce::File, juce::File>> files;
        for (const auto& input : options.batchInputs)
            files.emplace_back (input, options.batchOutputFor (input));
        return files;
    }

    void checkStateTarget (const RenderOptions& options)
    {
        const auto& target = options.stateToSave;
        if (target == juce::File())
            return;
        for (const auto& [input, output] : renderedFiles (options))
            if (isSameFile (target, input) || isSameFile (target, output))
                throw RenderError ("state file " + quotedPath (target) + " would overwrite an input or an output");
        checkWritableTarget (target, options.force, "state file");
    }

    /** Makes processors with the options' state and settings, all alike. */
    ProcessorMaker processorMakerFor (const RenderOptions& options)
    {
        std::optional<juce::MemoryBlock> savedState;
        if (options.stateToLoad != juce::File())
            savedState = readStateFile (options.stateToLoad);

        return [savedState, &options] {
            auto processor = std::make_unique<VyreProcessor>();
            if (savedState)
                restoreState (*processor, *savedState, options.stateToLoad);
            for (const auto& setting : options.settings)
                applySetting (*processor, setting);
            return processor;
        };
    }

    /** Creates the output folder and any missing parent; the outermost folder it created, or none. */
    std::optional<juce::File> prepareOutputFolder (const juce::File& folder)
    {
        if (folder.isDirectory())
            return std::nullopt;
        auto outermostMissing = folder;
        for (auto parent = folder.getParentDirectory(); ! parent.exists(); parent = parent.getParentDirectory())
            outermostMissing = parent;
        if (folder.exists())
            throw RenderError ("output folder " + quotedPath (folder) + " is a file, not a folder");
        if (! folder.createDirectory())
            throw RenderError ("cannot create output folder " + quotedPath (folder));
        return outermostMissing;
    }

    /** Removes the folders prepareOutputFolder created, innermost first, as long as they are empty. */
    void removeCreatedFolders (const juce::File& folder, const juce::File& outermostCreated)
    {
        for (auto created = folder; created.deleteFile() && created != outermostCreated;)
            created = created.getParentDirectory();
    }

    /** "m:ss" of a number of seconds. */
    std::string clockText (double seconds)
    {
        const auto whole = static_cast<int> (std::ceil (std::max (0.0, seconds)));
        const auto secondsPart = whole % 60;
        return std::to_string (whole / 60) + (secondsPart < 10 ? ":0" : ":") + std::to_string (secondsPart);
    }

    /** Renders a batch; the error lines and the report go to the console, the exit status is returned. */
    int renderBatch (const RenderOptions& options, const ProcessorMaker& makeProcessor, Console console)
    {
        const auto outermostCreated = prepareOutputFolder (options.outputFolder);
        const auto numFiles = static_cast<int> (options.batchInputs.size());
        const auto started = std::chrono::steady_clock::now();
        const auto secondsSinceStart = [started] { return std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count(); };

        ProgressBar bar (console.err);
        const auto showProgress = console.errIsTerminal && ! options.quiet;
        BatchRenderer batch (options, makeProcessor);
        const auto results = batch.run ([&] (double fraction, int filesFinished) {
            if (! showProgress)
                return;
            auto detail = std::to_string (filesFinished) + "/" + std::to_string (numFiles) + " files";
            if (fraction > 0.0)
                detail += ", about " + clockText (secondsSinceStart() * (1.0 - fraction) / fraction) + " left";
            bar.show (fraction, detail);
        });
        bar.finish();

        const auto failures = countFailures (results);
        if (outermostCreated && failures == numFiles)
            removeCreatedFolders (options.outputFolder, *outermostCreated); // nothing was written into them

        if (! options.quiet)
            console.out << formatBatchReport (results, secondsSinceStart());
        else
            for (const auto& result : results)
                if (! result.error.empty())
                    console.err << errorPrefix << result.error << '\n';
        if (failures > 0)
            console.err << errorPrefix << failures << " of " << numFiles << " files failed\n";
        return failures > 0 ? exitFailure : exitSuccess;
    }

    juce::String decibels (double value, int decimals)
    {
        return std::isfinite (value) ? juce::String (value, decimals) : juce::String ("-inf");
    }

    juce::String channelsText (int numChannels)
    {
        return numChannels == 1 ? "mono" : "stereo";
    }

    double secondsOf (const RenderSummary& summary)
    {
        return summary.sampleRate > 0.0 ? static_cast<double> (summary.lengthInSamples) / summary.sampleRate : 0.0;
    }

    int runWithOptions (const RenderOptions& options, Console console)
    {
        if (options.listParameters)
        {
            VyreProcessor processor;
            console.out << formatParameterList (describeParameters (processor));
            return exitSuccess;
        }

        // The first processor also checks the state and the settings, before anything is written.
        const auto makeProcessor = processorMakerFor (options);
        const auto processor = makeProcessor();
        checkStateTarget (options);
        juce::MemoryBlock state;
        processor->getStateInformation (state);

        // The state is written before any audio and moved into place after it: a state file that
        // cannot be written stops the command before an output exists, and a failed render leaves none.
        std::optional<PendingFile> pendingState;
        if (options.stateToSave != juce::File())
        {
            pendingState.emplace (options.stateToSave, options.force, "state file");
            pendingState->write (state);
        }

        auto status = exitSuccess;
        if (options.rendersBatch())
            status = renderBatch (options, makeProcessor, console);
        else if (options.rendersAudio())
        {
            Renderer renderer (options);
            ProgressBar bar (console.err);
            const auto showProgress = console.errIsTerminal && ! options.quiet
                                   && renderer.getInputSeconds() >= progressMinimumSeconds;
            const auto summary = renderer.render (*processor, options.blockSize, [&] (double fraction) {
                if (showProgress)
                    bar.show (fraction);
            });
            bar.finish();
            if (! options.quiet)
                console.out << formatReport (summary, options.inputFile, options.outputFile);
        }

        if (pendingState)
        {
            pendingState->commit();
            if (! options.quiet)
                console.out << "Saved state to " << options.stateToSave.getFullPathName() << '\n';
        }

        return status;
    }
} // namespace

int runRenderTool (const juce::StringArray& arguments, const juce::File& workingDirectory, Console console)
{
    const auto parsed = parseCommandLine (arguments, workingDirectory);
    if (! parsed.isValid())
    {
        console.err << errorPrefix << parsed.usageError << '\n' << usageHint() << '\n';
        return exitUsage;
    }

    if (parsed.options.showHelp)
    {
        console.out << helpText();
        return exitSuccess;
    }

    try
    {
        return runWithOptions (parsed.options, console);
    }
    catch (const RenderError& error)
    {
        console.err << errorPrefix << error.what() << '\n';
        return exitFailure;
    }
}

int runFromCommandLine (const std::vector<std::string>& rawArguments, const juce::File& workingDirectory, Console console)
{
    juce::StringArray arguments;
    for (size_t index = 0; index < rawArguments.size(); ++index)
    {
        // The framework's text functions read past the end of a broken UTF-8 sequence.
        const auto& raw = rawArguments[index];
        const auto size = static_cast<int> (std::min<size_t> (raw.size(), std::numeric_limits<int>::max()));
        if (! isUtf8Text (raw))
        {
            console.err << errorPrefix << "argument " << index + 1 << " is not UTF-8 text\n" << usageHint() << '\n';
            return exitUsage;
        }
        arguments.add (juce::String::fromUTF8 (raw.data(), size));
    }
    return runRenderTool (arguments, workingDirectory, console);
}

juce::String formatReport (const RenderSummary& summary, const juce::File& input, const juce::File& output)
{
    const auto seconds = secondsOf (summary);
    juce::String text;
    text << "Rendered " << input.getFileName() << " -> " << output.getFileName() << ": "
         << juce::String (seconds, 2) << " s, " << juce::roundToInt (summary.sampleRate) << " Hz, "
         << channelsText (summary.numChannels) << ", " << summary.outputBitsPerSample << "-bit"
         << (summary.outputIsFloat ? " float" : "") << (summary.dithered ? ", TPDF dither" : "") << "\n"
         << "Input:  peak " << decibels (summary.inputPeakDbfs, 2) << " dBFS, integrated loudness "
         << decibels (summary.inputLoudnessLufs, 1) << " LUFS\n"
         << "Output: peak " << decibels (summary.outputPeakDbfs, 2) << " dBFS, integrated loudness "
         << decibels (summary.outputLoudnessLufs, 1) << " LUFS\n"
         << "Compensation: estimate " << decibels (summary.compensationEstimateDb, 2) << " dB, applied "
         << decibels (summary.appliedCompensationDb, 2) << " dB\n";
    return text;
}
juce::String formatBatchReport (const std::vector<BatchFileResult>& results, double wallSeconds)
{
    constexpr int numberWidth = 9;
    int nameWidth = static_cast<int> (std::string_view ("file").size());
    for (const auto& result : results)
        nameWidth = std::max (nameWidth, result.input.getFileName().length());

    const auto row = [&] (const juce::String& name, const std::array<juce::String, 5>& figures, const juce::String& result) {
        auto line = name.paddedRight (' ', nameWidth);
        for (const auto& figure : figures)
            line << "  " << figure.paddedLeft (' ', numberWidth);
        return line + "  " + result + "\n";
    };

    auto text = row ("file", { "seconds", "in LUFS", "in dBFS", "out LUFS", "out dBFS" }, "result");
    for (const auto& result : results)
    {
        const auto name = result.input.getFileName();
        if (const auto& summary = result.summary)
            text << row (name, { juce::String (secondsOf (*summary), 2), decibels (summary->inputLoudnessLufs, 1), decibels (summary->inputPeakDbfs, 2),
                                 decibels (summary->outputLoudnessLufs, 1), decibels (summary->outputPeakDbfs, 2) },
                         "rendered");
        else
            text << row (name, { "-", "-", "-", "-", "-" }, "failed: " + juce::String (result.error));
    }

    const auto failures = countFailures (results);
    const auto numFiles = static_cast<int> (results.size());
    text << numFiles << (numFiles == 1 ? " file" : " files") << " in " << juce::String (wallSeconds, 1) << " s: "
         << numFiles - failures << " rendered, " << failures << " failed\n";
    return text;
}
} // namespace vyre::render
