#include "tools/render/RenderTool.h"

#include "plugin/StatePersistence.h"
#include "plugin/Utf8Text.h"
#include "tools/render/ParameterSettings.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/RenderError.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/SafeFileWriting.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace vyre::render
{
namespace
{
    constexpr const char* errorPrefix = "vyre-render: ";
    // Shorter files render in a blink; a bar would only flicker.
    constexpr double progressMinimumSeconds = 30.0;
    constexpr juce::int64 maximumStateBytes = 16 * 1024 * 1024;

    void loadState (AudioProcessor& processor, const juce::File& file)
    {
        if (! file.existsAsFile())
            throw RenderError ("state file " + quotedPath (file) + " does not exist");

        juce::MemoryBlock data;
        if (file.getSize() > maximumStateBytes || ! file.loadFileAsData (data))
            throw RenderError ("cannot read state file " + quotedPath (file));

        const auto result = state::restore (processor.getPublicParameters(), processor.getInternalParameters(),
                                            data.getData(), static_cast<int> (data.getSize()));
        if (result != state::RestoreResult::restored)
            throw RenderError ("state file " + quotedPath (file) + " is not a saved Velmarok Vyre state: "
                               + state::describe (result).toStdString());
    }

    void checkStateTarget (const RenderOptions& options)
    {
        const auto& target = options.stateToSave;
        if (target == juce::File())
            return;
        if (options.rendersAudio() && (isSameFile (target, options.inputFile) || isSameFile (target, options.outputFile)))
            throw RenderError ("state file " + quotedPath (target) + " would overwrite the input or the output");
        checkWritableTarget (target, options.force, "state file");
    }

    juce::String decibels (double value, int decimals)
    {
        return std::isfinite (value) ? juce::String (value, decimals) : juce::String ("-inf");
    }

    juce::String channelsText (int numChannels)
    {
        return numChannels == 1 ? "mono" : "stereo";
    }

    int runWithOptions (const RenderOptions& options, Console console)
    {
        AudioProcessor processor;

        if (options.listParameters)
        {
            console.out << formatParameterList (describeParameters (processor));
            return exitSuccess;
        }

        if (options.stateToLoad != juce::File())
            loadState (processor, options.stateToLoad);
        for (const auto& setting : options.settings)
            applySetting (processor, setting);

        checkStateTarget (options);
        juce::MemoryBlock state;
        processor.getStateInformation (state);

        if (options.rendersAudio())
        {
            Renderer renderer (options);
            ProgressBar bar (console.err);
            const auto showProgress = console.errIsTerminal && ! options.quiet
                                   && renderer.getInputSeconds() >= progressMinimumSeconds;
            const auto summary = renderer.render (processor, options.blockSize, [&] (double fraction) {
                if (showProgress)
                    bar.show (fraction);
            });
            bar.finish();
            if (! options.quiet)
                console.out << formatReport (summary, options.inputFile, options.outputFile);
        }

        if (options.stateToSave != juce::File())
        {
            writeFileSafely (options.stateToSave, state, options.force, "state file");
            if (! options.quiet)
                console.out << "Saved state to " << options.stateToSave.getFullPathName() << '\n';
        }

        return exitSuccess;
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
    const auto seconds = summary.sampleRate > 0.0 ? static_cast<double> (summary.lengthInSamples) / summary.sampleRate : 0.0;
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
} // namespace vyre::render
