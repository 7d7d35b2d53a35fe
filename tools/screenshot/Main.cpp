// SPDX-License-Identifier: AGPL-3.0-or-later
// vyre-screenshot: renders the editor into PNG files without a display, with a voice
// playing through the processor so that the meter and the particles show something.

#include "editor/CompactAudioProcessorEditor.h"
#include "plugin/VyreProcessor.h"
#include "plugin/Parameters.h"
#include "tools/render/ParameterSettings.h"
#include "testkit/TemporaryHome.h"
#include "tools/render/RenderError.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <vector>

using vyre::VyreProcessor;

namespace
{
namespace id = vyre::ParameterIds;
using vyre::render::RenderError;

constexpr int blockSize = 512;
constexpr double silentSampleRate = 48000.0;
// Vertical blanks of a 60 Hz display; the editor steps at 30 Hz of them.
constexpr double displayHz = 60.0;
// Time stamps start where a running display's would, never at zero.
constexpr double firstBlankSeconds = 1.0;
constexpr double defaultSecondsPerShot = 3.0;

struct ScreenshotOptions
{
    std::optional<juce::File> voice;
    std::vector<vyre::render::ParameterSetting> settings;
    std::vector<juce::Rectangle<int>> sizes;
    double secondsPerShot = defaultSecondsPerShot;
    float displayScale = 1.0f;
    juce::File outputFolder;
    bool showHelp = false;
};

const char* const usage =
    "usage: vyre-screenshot [--voice FILE] [--set ID=VALUE]... [--size WIDTHxHEIGHT]... [--seconds S] [--scale K] OUTPUT_FOLDER\n"
    "       vyre-screenshot --help\n"
    "Renders the editor into OUTPUT_FOLDER/editor-WIDTHxHEIGHT.png, one file per size (800x572 and\n"
    "1493x1068 unless --size is given), each after S seconds (default 3) of FILE playing through the\n"
    "processor (silence without --voice). Without --set the amount is 0.5 and the stereo macro 40.\n"
    "--scale draws as a display of K pixels per unit does (1 to 4), into editor-WIDTHxHEIGHT@Kx.png\n"
    "of K times the size.\n";

juce::Rectangle<int> parseSize (const juce::String& text)
{
    const auto width = text.upToFirstOccurrenceOf ("x", false, false);
    const auto height = text.fromFirstOccurrenceOf ("x", false, false);
    if (! width.containsOnly ("0123456789") || ! height.containsOnly ("0123456789") || width.isEmpty() || height.isEmpty())
        throw RenderError ("--size takes WIDTHxHEIGHT in pixels, not '" + text.toStdString() + "'");
    const auto size = juce::Rectangle<int> (width.getIntValue(), height.getIntValue());
    if (size.isEmpty() || size.getWidth() > 8192 || size.getHeight() > 8192)
        throw RenderError ("--size must lie between 1x1 and 8192x8192, not '" + text.toStdString() + "'");
    return size;
}

ScreenshotOptions parseArguments (const juce::StringArray& arguments)
{
    ScreenshotOptions options;
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    const auto valueAfter = [&arguments] (int& index) {
        if (index + 1 >= arguments.size())
            throw RenderError (arguments[index].toStdString() + " needs a value");
        return arguments[++index];
    };

    for (int index = 0; index < arguments.size(); ++index)
    {
        const auto& argument = arguments[index];
        if (argument == "--help")
            options.showHelp = true;
        else if (argument == "--voice")
            options.voice = workingFolder.getChildFile (valueAfter (index));
        else if (argument == "--set")
        {
            const auto setting = valueAfter (index);
            if (! setting.contains ("="))
                throw RenderError ("--set takes ID=VALUE, not '" + setting.toStdString() + "'");
            options.settings.push_back ({ setting.upToFirstOccurrenceOf ("=", false, false), setting.fromFirstOccurrenceOf ("=", false, false) });
        }
        else if (argument == "--size")
            options.sizes.push_back (parseSize (valueAfter (index)));
        else if (argument == "--seconds")
        {
            const auto text = valueAfter (index);
            options.secondsPerShot = text.getDoubleValue();
            if (! text.containsOnly ("0123456789.") || options.secondsPerShot <= 0.0 || options.secondsPerShot > 600.0)
                throw RenderError ("--seconds takes a number of seconds from 0 to 600, not '" + text.toStdString() + "'");
        }
        else if (argument == "--scale")
        {
            const auto text = valueAfter (index);
            options.displayScale = text.getFloatValue();
            if (! text.containsOnly ("0123456789.") || options.displayScale < 1.0f || options.displayScale > 4.0f)
                throw RenderError ("--scale takes a display scale from 1 to 4, not '" + text.toStdString() + "'");
        }
        else if (argument.startsWith ("-") || options.outputFolder != juce::File())
            throw RenderError ("unexpected argument '" + argument.toStdString() + "'");
        else
            options.outputFolder = workingFolder.getChildFile (argument);
    }

    if (options.outputFolder == juce::File() && ! options.showHelp)
        throw RenderError ("no OUTPUT_FOLDER given");
    if (options.sizes.empty())
        options.sizes = { { 800, 572 }, { 1493, 1068 } };
    return options;
}

/** Plays a clip (or silence) through the processor, looping, block by block up to a time. */
class VoicePlayer
{
public:
    VoicePlayer (VyreProcessor& processorToFeed, juce::AudioBuffer<float> clipToPlay, double clipSampleRate)
        : processor (processorToFeed), clip (std::move (clipToPlay)), sampleRate (clipSampleRate),
          block (processor.getTotalNumOutputChannels(), blockSize)
    {
    }

    void playUntil (double seconds)
    {
        while (samplesPlayed / sampleRate < seconds)
        {
            fillBlock();
            processor.processBlock (block, midi);
            samplesPlayed += blockSize;
        }
    }

private:
    void fillBlock()
    {
        block.clear();
        if (clip.getNumSamples() == 0)
            return;
        for (int i = 0; i < blockSize; ++i)
        {
            const auto position = static_cast<int> ((samplesPlayed + i) % clip.getNumSamples());
            for (int channel = 0; channel < clip.getNumChannels(); ++channel)
                block.setSample (channel, i, clip.getSample (channel, position));
        }
    }

    VyreProcessor& processor;
    juce::AudioBuffer<float> clip;
    double sampleRate;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    juce::int64 samplesPlayed = 0;
};

struct Clip
{
    juce::AudioBuffer<float> samples;
    double sampleRate = silentSampleRate;
};

Clip readClip (const std::optional<juce::File>& voice)
{
    if (! voice.has_value())
        return {};

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (*voice));
    if (reader == nullptr)
        throw RenderError ("cannot read the voice '" + voice->getFullPathName().toStdString() + "' as audio");
    if (reader->numChannels < 1 || reader->numChannels > 2 || reader->lengthInSamples < 1
        || reader->lengthInSamples > std::numeric_limits<int>::max() || reader->sampleRate < 8000.0 || reader->sampleRate > 384000.0)
        throw RenderError ("the voice must be mono or stereo audio at 8 kHz to 384 kHz");

    Clip clip;
    clip.sampleRate = reader->sampleRate;
    clip.samples.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&clip.samples, 0, clip.samples.getNumSamples(), 0, true, true);
    return clip;
}

void prepare (VyreProcessor& processor, const Clip& clip)
{
    VyreProcessor::BusesLayout layout;
    layout.inputBuses.add (clip.samples.getNumChannels() == 2 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.prepareToPlay (clip.sampleRate, blockSize);
}

void writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        throw RenderError ("cannot write '" + file.getFullPathName().toStdString() + "'");
}

void render (const ScreenshotOptions& options)
{
    if (! options.outputFolder.createDirectory())
        throw RenderError ("cannot create the folder '" + options.outputFolder.getFullPathName().toStdString() + "'");

    const auto clip = readClip (options.voice);
    VyreProcessor processor { vyre::CompactAudioProcessorEditor::create };
    prepare (processor, clip);
    vyre::render::applySetting (processor, { id::vyreAmount, "0.5" });
    vyre::render::applySetting (processor, { id::microPitchMacro, "40" });
    for (const auto& setting : options.settings)
        vyre::render::applySetting (processor, setting);

    VoicePlayer player (processor, clip.samples, clip.sampleRate);
    const std::unique_ptr<juce::AudioProcessorEditor> hostedEditor (processor.createEditorIfNeeded());
    auto& editor = dynamic_cast<vyre::CompactAudioProcessorEditor&> (*hostedEditor);

    auto blank = 0;
    for (const auto& size : options.sizes)
    {
        editor.setSize (size.getWidth(), size.getHeight());
        const auto shotTime = blank / displayHz + options.secondsPerShot;
        for (; blank / displayHz < shotTime; ++blank)
        {
            const auto seconds = blank / displayHz;
            player.playUntil (seconds);
            editor.frameCallback (firstBlankSeconds + seconds, true);
        }

        const auto scaleSuffix = juce::exactlyEqual (options.displayScale, 1.0f) ? juce::String() : "@" + juce::String (options.displayScale) + "x";
        const auto name = "editor-" + juce::String (size.getWidth()) + "x" + juce::String (size.getHeight()) + scaleSuffix + ".png";
        const auto file = options.outputFolder.getChildFile (name);
        writePng (editor.createComponentSnapshot (editor.getLocalBounds(), true, options.displayScale), file);
        std::cout << file.getFullPathName() << "\n";
    }
    processor.editorBeingDeleted (hostedEditor.get());
}
} // namespace

int main (int argc, char* argv[])
{
    // The tool draws into images and needs no display; without one of its own it must find none, or
    // the framework would open ":0", which may be the virtual display of a test that is about to end.
    if (const auto* display = std::getenv ("DISPLAY"); display == nullptr || *display == '\0')
        setenv ("DISPLAY", "none", 1);
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int index = 1; index < argc; ++index)
        arguments.add (juce::String::fromUTF8 (argv[index]));

    ScreenshotOptions options;
    try
    {
        options = parseArguments (arguments);
    }
    catch (const RenderError& error)
    {
        std::cerr << "vyre-screenshot: " << error.what() << "\n" << usage;
        return 2;
    }

    if (options.showHelp)
    {
        std::cout << usage;
        return 0;
    }

    try
    {
        // The editor keeps its settings in the user's folder: it gets an empty home of its own.
        const vyre::test::TemporaryHome home;
        render (options);
    }
    catch (const std::exception& error)
    {
        std::cerr << "vyre-screenshot: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
