// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/RenderOptions.h"

#include "tools/render/RenderTool.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <thread>
#include <utility>

namespace vyre::render
{
namespace
{
    class ArgumentCursor
    {
    public:
        explicit ArgumentCursor (const juce::StringArray& argumentsToRead) : arguments (argumentsToRead) {}

        bool atEnd() const { return index >= arguments.size(); }
        juce::String next() { return arguments[index++]; }

        /** The value that must follow an option, or an error naming the option. */
        bool nextValueFor (const juce::String& option, juce::String& value, juce::String& error)
        {
            if (atEnd())
            {
                error = "option " + option + " needs a value";
                return false;
            }
            value = next();
            return true;
        }

    private:
        const juce::StringArray& arguments;
        int index = 0;
    };

    /** A whole number from 1 to maximum, digits only. */
    bool parseCount (const juce::String& text, int maximum, int& count)
    {
        const auto utf8 = text.toStdString();
        int value = 0;
        const auto [end, error] = std::from_chars (utf8.data(), utf8.data() + utf8.size(), value);
        if (error != std::errc() || end != utf8.data() + utf8.size() || value < 1 || value > maximum)
            return false;
        count = value;
        return true;
    }

    bool parseSampleFormat (const juce::String& text, SampleFormat& format)
    {
        if (text == "16")
            format = SampleFormat::pcm16;
        else if (text == "24")
            format = SampleFormat::pcm24;
        else if (text == "float")
            format = SampleFormat::float32;
        else
            return false;
        return true;
    }

    bool parseSetting (const juce::String& text, ParameterSetting& setting)
    {
        const auto separator = text.indexOfChar ('=');
        if (separator <= 0)
            return false;
        setting = { text.substring (0, separator).trim(), text.substring (separator + 1).trim() };
        return setting.id.isNotEmpty();
    }

    juce::File fileFrom (const juce::String& path, const juce::File& workingDirectory)
    {
        return workingDirectory.getChildFile (path);
    }

    /** Takes every positional argument as a batch input; the usage error, if any. */
    juce::String takeBatchInputs (const juce::StringArray& positional, const juce::File& workingDirectory, RenderOptions& options)
    {
        if (positional.isEmpty())
            return "missing input files for --out-dir";

        std::map<juce::String, juce::String> inputByOutputName;
        for (const auto& path : positional)
        {
            const auto input = fileFrom (path, workingDirectory);
            const auto [entry, isNew] = inputByOutputName.try_emplace (input.getFileName(), path);
            if (! isNew)
                return "inputs '" + entry->second + "' and '" + path + "' would both be written to '"
                       + options.batchOutputFor (input).getFullPathName() + "'";
            options.batchInputs.push_back (input);
        }
        return {};
    }
    /** Sets the flag an option without a value names; false when the argument names none. */
    bool takeSwitch (const juce::String& argument, RenderOptions& options)
    {
        static constexpr std::pair<const char*, bool RenderOptions::*> switches[] {
            { "--help", &RenderOptions::showHelp },       { "-h", &RenderOptions::showHelp },
            { "--list-parameters", &RenderOptions::listParameters }, { "--force", &RenderOptions::force },
            { "--stereo-output", &RenderOptions::stereoOutput },    { "--quiet", &RenderOptions::quiet },
            { "--dither", &RenderOptions::dither },
        };
        for (const auto& [name, flag] : switches)
        {
            if (argument == name)
            {
                options.*flag = true;
                return true;
            }
        }
        return false;
    }

    /** Takes an option's value into the options; the usage error, if any. */
    using ValueTaker = juce::String (*) (const juce::String& value, const juce::File& workingDirectory, RenderOptions& options);

    juce::String takeSampleFormat (const juce::String& value, const juce::File&, RenderOptions& options)
    {
        return parseSampleFormat (value, options.sampleFormat) ? juce::String() : "bad sample format '" + value + "': use 16, 24 or float";
    }

    juce::String takeBlockSize (const juce::String& value, const juce::File&, RenderOptions& options)
    {
        return parseCount (value, maximumBlockSize, options.blockSize)
                   ? juce::String()
                   : "bad block size '" + value + "': use a whole number from 1 to " + juce::String (maximumBlockSize);
    }

    juce::String takeJobs (const juce::String& value, const juce::File&, RenderOptions& options)
    {
        return parseCount (value, maximumJobs, options.jobs)
                   ? juce::String()
                   : "bad number of jobs '" + value + "': use a whole number from 1 to " + juce::String (maximumJobs);
    }

    juce::String takeOutputFolder (const juce::String& value, const juce::File& workingDirectory, RenderOptions& options)
    {
        if (value.isEmpty())
            return "--out-dir needs a folder";
        options.outputFolder = fileFrom (value, workingDirectory);
        return {};
    }

    juce::String takeSetting (const juce::String& value, const juce::File&, RenderOptions& options)
    {
        ParameterSetting setting;
        if (! parseSetting (value, setting))
            return "bad --set '" + value + "': write ID=VALUE";
        options.settings.push_back (setting);
        return {};
    }

    juce::String takeStateToLoad (const juce::String& value, const juce::File& workingDirectory, RenderOptions& options)
    {
        options.stateToLoad = fileFrom (value, workingDirectory);
        return {};
    }

    juce::String takeStateToSave (const juce::String& value, const juce::File& workingDirectory, RenderOptions& options)
    {
        options.stateToSave = fileFrom (value, workingDirectory);
        return {};
    }

    /** Reads the value of the option the argument names from the cursor into the options; the
        usage error, if any. */
    juce::String takeValuedOption (const juce::String& argument, ArgumentCursor& cursor, const juce::File& workingDirectory,
                                   RenderOptions& options)
    {
        static constexpr std::pair<const char*, ValueTaker> valuedOptions[] {
            { "--sample-format", takeSampleFormat }, { "--block-size", takeBlockSize },     { "--jobs", takeJobs },
            { "--out-dir", takeOutputFolder },       { "--set", takeSetting },              { "--load-state", takeStateToLoad },
            { "--save-state", takeStateToSave },
        };
        const auto* option = std::find_if (std::begin (valuedOptions), std::end (valuedOptions),
                                           [&argument] (const auto& entry) { return argument == entry.first; });
        if (option == std::end (valuedOptions))
            return "unknown option '" + argument + "'";

        juce::String value, error;
        if (! cursor.nextValueFor (argument, value, error))
            return error;
        return option->second (value, workingDirectory, options);
    }

    /** Reads the options into result, up to the first usage error; returns the positional arguments. */
    juce::StringArray takeOptions (const juce::StringArray& arguments, const juce::File& workingDirectory, ParsedCommandLine& result)
    {
        juce::StringArray positional;
        ArgumentCursor cursor (arguments);
        bool optionsEnded = false;
        while (! cursor.atEnd() && result.usageError.isEmpty())
        {
            const auto argument = cursor.next();
            if (optionsEnded || ! argument.startsWith ("-") || argument == "-")
                positional.add (argument);
            else if (argument == "--")
                optionsEnded = true;
            else if (! takeSwitch (argument, result.options))
                result.usageError = takeValuedOption (argument, cursor, workingDirectory, result.options);
        }
        return positional;
    }

    /** Takes the input and output files, or a batch's inputs, from the positional arguments; the usage error, if any. */
    juce::String takeFiles (const juce::StringArray& positional, const juce::File& workingDirectory, RenderOptions& options)
    {
        if (options.dither && options.sampleFormat == SampleFormat::float32)
            return "--dither needs integer samples: float output is not quantised";
        if (options.rendersBatch())
            return takeBatchInputs (positional, workingDirectory, options);
        if (positional.size() > 2)
            return "unexpected argument '" + positional[2] + "'; to render several files, name an output folder with --out-dir";
        if (positional.size() == 1)
            return "missing output file after '" + positional[0] + "'";
        if (positional.isEmpty() && options.stateToSave == juce::File())
            return "missing input and output files";
        if (positional.size() == 2)
        {
            options.inputFile = fileFrom (positional[0], workingDirectory);
            options.outputFile = fileFrom (positional[1], workingDirectory);
        }
        return {};
    }
} // namespace

ParsedCommandLine parseCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    ParsedCommandLine result;
    result.options.jobs = std::clamp (static_cast<int> (std::thread::hardware_concurrency()), 1, maximumJobs);
    const auto positional = takeOptions (arguments, workingDirectory, result);
    if (result.usageError.isEmpty() && ! result.options.showHelp && ! result.options.listParameters)
        result.usageError = takeFiles (positional, workingDirectory, result.options);
    return result;
}

juce::String helpText()
{
    return "Usage: vyre-render [options] INPUT OUTPUT\n"
           "  or:  vyre-render [options] [--jobs N] --out-dir FOLDER INPUT...\n"
           "  or:  vyre-render [--load-state FILE] [--set ID=VALUE]... --save-state FILE\n"
           "  or:  vyre-render --list-parameters\n"
           "\n"
           "Renders a WAV, AIFF or FLAC file through the Velmarok Vyre processor, block by\n"
           "block, and writes the result as WAV, AIFF or FLAC (chosen by OUTPUT's extension).\n"
           "Mono files are rendered mono, stereo files stereo. Sample rates from "
           + juce::String (minimumSampleRateHz, 0) + " to\n" + juce::String (maximumSampleRateHz, 0) + " Hz are accepted. "
           "The output keeps the input's sample format where the\n"
           "output format allows it, else it is written at 24 bits, unless --sample-format\n"
           "names one. Integer samples are written exactly: at Mix 0 or with Bypass on, the\n"
           "output holds the input's samples unchanged.\n"
           "\n"
           "Options:\n"
           "  --set ID=VALUE        set a parameter (repeatable); VALUE in the parameter's own\n"
           "                        units and range; switches take 0 or 1, choices an index\n"
           "  --load-state FILE     start from a saved state (applied before any --set)\n"
           "  --save-state FILE     save the state after the settings, to reuse as a preset\n"
           "  --block-size N        samples per block, 1 to " + juce::String (maximumBlockSize) + " (default " + juce::String (defaultBlockSize) + ")\n"
           "  --stereo-output       render a mono INPUT to a stereo OUTPUT (the doubler widens it)\n"
           "  --sample-format F     write 16-bit, 24-bit or 32-bit float samples: F is 16, 24 or\n"
           "                        float (float needs a .wav OUTPUT)\n"
           "  --dither              add TPDF dither when writing 16- or 24-bit samples; off by\n"
           "                        default, so that the input's own samples stay exact\n"
           "  --out-dir FOLDER      render every INPUT into FOLDER under its own name (FOLDER\n"
           "                        is created if missing); a file that fails is reported and\n"
           "                        the others go on\n"
           "  --jobs N              render N files at a time, 1 to " + juce::String (maximumJobs) + " (default: one per\n"
           "                        core of the machine)\n"
           "  --force               overwrite an existing OUTPUT or --save-state file\n"
           "  --quiet               print no report and no progress\n"
           "  --list-parameters     print every parameter, tab-separated:\n"
           "                        ID, name, tree, minimum, maximum, default\n"
           "  --help                print this text\n"
           "\n"
           "A value outside a parameter's range is refused, never clamped. The output is\n"
           "written to a temporary file beside OUTPUT and moved into place when complete.\n"
           "Ctrl-C (SIGINT), SIGTERM and SIGHUP stop the tool at once, leave no unfinished\n"
           "file behind and end it by that signal.\n"
           "\n"
           "Exit status:\n"
           "  " + juce::String (exitSuccess) + "  everything asked for was done\n"
           "  " + juce::String (exitFailure) + "  something could not be done (in a batch: at least one file failed);\n"
           "     the reason is on stderr\n"
           "  " + juce::String (exitUsage) + "  the command line is malformed\n"
           "\n"
           "Examples:\n"
           "  $ vyre-render --set vyreAmount=0.5 take.wav take-vyre.flac\n"
           "  $ vyre-render --set vyreAmount=0.4 --save-state airy.vyrestate\n"
           "  $ vyre-render --load-state airy.vyrestate --out-dir out/ *.wav\n";
}

juce::String usageHint()
{
    return "Usage: vyre-render [options] INPUT OUTPUT (see vyre-render --help)";
}
} // namespace vyre::render
