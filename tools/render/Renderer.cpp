// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/Renderer.h"

#include "dsp/Decibels.h"
#include "tools/render/AudioFileIntegrity.h"
#include "tools/render/Metering.h"
#include "tools/render/RenderError.h"
#include "tools/render/SafeFileWriting.h"
#include "tools/render/SampleQuantiser.h"

#include <cmath>
#include <optional>

namespace vyre::render
{
namespace
{
    constexpr int fallbackBitsPerSample = 24;
    constexpr int floatBitsPerSample = 32;
    constexpr int maximumChannels = 2;
    constexpr juce::int64 nearlyFullDiskBytes = 1024 * 1024;
    constexpr int defaultQualityIndex = 0;
    const char* const supportedFormatsText = "WAV (.wav), AIFF (.aif, .aiff) or FLAC (.flac)";

    bool isSupportedFormat (const juce::AudioFormat* format)
    {
        return dynamic_cast<const juce::WavAudioFormat*> (format) != nullptr
            || dynamic_cast<const juce::AiffAudioFormat*> (format) != nullptr
            || dynamic_cast<const juce::FlacAudioFormat*> (format) != nullptr;
    }

    juce::AudioFormat* supportedFormatOf (juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader)
    {
        for (auto* format : formats)
            if (isSupportedFormat (format) && format->getFormatName() == reader.getFormatName())
                return format;
        return nullptr;
    }

    bool isSupportedSampleRate (double sampleRate)
    {
        return sampleRate >= minimumSampleRateHz && sampleRate <= maximumSampleRateHz;
    }

    /** ": reason" when the stream or the disk tells why a write failed, else nothing. */
    std::string failureReason (const juce::FileOutputStream& stream, const juce::File& folder)
    {
        // A write that fills the disk is cut short without an error from the system.
        const auto reason = stream.getStatus().getErrorMessage();
        if (reason.isNotEmpty())
            return ": " + reason.toStdString();
        if (folder.getBytesFreeOnVolume() < nearlyFullDiskBytes)
            return ": the disk is full";
        return {};
    }

    std::string hertzText (double value)
    {
        return juce::String (value, juce::approximatelyEqual (value, std::round (value)) ? 0 : 3).toStdString() + " Hz";
    }

    juce::AudioChannelSet channelSetFor (int numChannels)
    {
        return numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    }

    // The bits a named sample format asks for; 0 leaves the choice to the input.
    int requestedBits (SampleFormat format)
    {
        switch (format)
        {
            case SampleFormat::pcm16:      return 16;
            case SampleFormat::pcm24:      return 24;
            case SampleFormat::float32:    return floatBitsPerSample;
            case SampleFormat::matchInput: return 0;
        }
        return 0;
    }

    std::string sampleFormatText (int bits)
    {
        return bits == floatBitsPerSample ? "32-bit float" : std::to_string (bits) + "-bit";
    }
} // namespace

Renderer::Renderer (const RenderOptions& options)
    : input (options.inputFile),
      output (options.outputFile),
      overwrite (options.force),
      sampleFormat (options.sampleFormat),
      dither (options.dither)
{
    formats.registerBasicFormats();

    if (! input.existsAsFile())
        throw RenderError ("input " + quotedPath (input) + " does not exist");
    if (! input.hasReadAccess())
        throw RenderError ("input " + quotedPath (input) + " is not readable");

    reader.reset (formats.createReaderFor (input));
    auto* inputFormat = reader != nullptr ? supportedFormatOf (formats, *reader) : nullptr;
    if (inputFormat == nullptr)
        throw RenderError ("cannot read input " + quotedPath (input) + ": not a " + supportedFormatsText + " file");

    inputChannels = static_cast<int> (reader->numChannels);
    if (inputChannels < 1 || inputChannels > maximumChannels)
        throw RenderError ("input " + quotedPath (input) + " has " + std::to_string (inputChannels)
                           + " channels; only mono and stereo files can be rendered");
    outputChannels = options.stereoOutput ? maximumChannels : inputChannels;

    if (! isSupportedSampleRate (reader->sampleRate))
        throw RenderError ("input " + quotedPath (input) + " has a sample rate of " + hertzText (reader->sampleRate) + "; rates from "
                           + hertzText (minimumSampleRateHz) + " to " + hertzText (maximumSampleRateHz) + " can be rendered");
    if (reader->lengthInSamples <= 0)
        throw RenderError ("input " + quotedPath (input) + " holds no audio; there is nothing to render");

    if (isSameFile (input, output))
        throw RenderError ("output " + quotedPath (output) + " is the input file; choose another output");
    checkWritableTarget (output, overwrite, "output");
    checkOutputBitDepth (checkOutputFormat());
    checkInputIsWhole (*inputFormat);
}

Renderer::~Renderer() = default;

double Renderer::getInputSeconds() const
{
    return reader->sampleRate > 0.0 ? static_cast<double> (reader->lengthInSamples) / reader->sampleRate : 0.0;
}

juce::AudioFormat& Renderer::checkOutputFormat() const
{
    auto* format = formats.findFormatForFileExtension (output.getFileExtension());
    if (! isSupportedFormat (format))
        throw RenderError ("unsupported output format '" + output.getFileExtension().toStdString()
                           + "': name the output " + supportedFormatsText);
    return *format;
}

int Renderer::outputBitDepth (juce::AudioFormat& format) const
{
    if (const auto bits = requestedBits (sampleFormat); bits != 0)
        return bits;
    const auto inputBits = static_cast<int> (reader->bitsPerSample);
    return format.getPossibleBitDepths().contains (inputBits) ? inputBits : fallbackBitsPerSample;
}

void Renderer::checkOutputBitDepth (juce::AudioFormat& format) const
{
    // Of the three formats only WAV holds float samples, and only at 32 bits.
    const auto bits = outputBitDepth (format);
    if (! format.getPossibleBitDepths().contains (bits))
        throw RenderError ("cannot write " + sampleFormatText (bits) + " samples to a " + output.getFileExtension().toLowerCase().toStdString()
                           + " file: choose --sample-format 16 or 24, or a .wav output");
}

std::unique_ptr<juce::AudioFormatWriter> Renderer::createWriter (juce::AudioFormat& format, juce::FileOutputStream* stream) const
{
    const auto bits = outputBitDepth (format);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream, reader->sampleRate, static_cast<unsigned int> (outputChannels), bits, {}, defaultQualityIndex));
    if (writer == nullptr)
        throw RenderError ("cannot write " + format.getFormatName().toStdString() + " at "
                           + std::to_string (juce::roundToInt (reader->sampleRate)) + " Hz, "
                           + std::to_string (bits) + " bits: choose another output format");
    return writer;
}

void Renderer::checkInputIsWhole (juce::AudioFormat& inputFormat) const
{
    const auto contents = inspectAudioFile (input, inputFormat, *reader);
    const auto name = "input " + quotedPath (input);
    const auto announced = std::to_string (contents.announcedFrames);
    const auto present = std::to_string (contents.presentFrames);
    const auto damage = contents.damage.toStdString();

    // A FLAC stream cut short also loses its frame sync, so missing frames are named first.
    if (contents.isTruncated() && damage.empty())
        throw RenderError (name + " is truncated: its header announces " + announced + " sample frames but only " + present + " are in the file");
    if (contents.isTruncated())
        throw RenderError (name + " is truncated or damaged: its header announces " + announced + " sample frames but only "
                           + present + " decode (" + damage + ")");
    if (! damage.empty())
        throw RenderError (name + " is damaged: " + damage);
}

void Renderer::checkWrittenLength (const juce::File& written)
{
    // The writer finishes the file in its destructor and cannot report a failure there, and
    // a header written after a failed flush still announces every frame.
    const std::unique_ptr<juce::AudioFormatReader> check (formats.createReaderFor (written));
    auto* writtenFormat = check != nullptr ? supportedFormatOf (formats, *check) : nullptr;
    if (writtenFormat == nullptr || check->lengthInSamples != reader->lengthInSamples)
        throw RenderError ("writing output " + quotedPath (output) + " failed: the written file is incomplete");

    const auto contents = inspectAudioFile (written, *writtenFormat, *check);
    if (contents.isTruncated() || contents.damage.isNotEmpty())
        throw RenderError ("writing output " + quotedPath (output) + " failed: the written file is incomplete");
}

void Renderer::prepareProcessor (VyreProcessor& processor, int blockSize) const
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSetFor (inputChannels));
    layout.outputBuses.add (channelSetFor (outputChannels));
    if (! processor.setBusesLayout (layout))
        throw RenderError ("the processor refused the " + layout.getMainInputChannelSet().getDescription().toStdString()
                           + " to " + layout.getMainOutputChannelSet().getDescription().toStdString() + " layout");

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (reader->sampleRate, blockSize);
    processor.prepareToPlay (reader->sampleRate, blockSize);
}

struct Renderer::Meters
{
    Meters (double sampleRate, int inputChannels, int outputChannels)
    {
        inputLoudness.prepare (sampleRate, inputChannels);
        outputLoudness.prepare (sampleRate, outputChannels);
    }

    PeakMeter inputPeak, outputPeak;
    LoudnessMeter inputLoudness, outputLoudness;
};

RenderSummary Renderer::render (VyreProcessor& processor, int blockSize, const ProgressCallback& progress)
{
    auto& format = checkOutputFormat();
    PendingFile pending (output, overwrite, "output");
    auto stream = pending.createStream();
    auto writer = createWriter (format, stream.get());
    const auto* written = stream.release(); // the writer owns the stream now; kept to report why a write failed
    const auto writesFloat = writer->isFloatingPoint();

    prepareProcessor (processor, blockSize);
    Meters meters (reader->sampleRate, inputChannels, outputChannels);
    processBlocks (processor, blockSize, *writer, *written, meters, progress);
    processor.releaseResources();

    writer.reset();
    checkWrittenLength (pending.getTemporaryFile());
    pending.commit();
    return summarise (processor, format, writesFloat, meters);
}

void Renderer::processBlocks (VyreProcessor& processor, int blockSize, juce::AudioFormatWriter& writer,
                              const juce::FileOutputStream& written, Meters& meters, const ProgressCallback& progress)
{
    juce::AudioBuffer<float> block (outputChannels, blockSize);
    // Integer samples are quantised here: the framework's own conversion is not exact.
    const auto writesFloat = writer.isFloatingPoint();
    std::optional<SampleQuantiser> quantiser;
    if (! writesFloat)
        quantiser.emplace (writer.getBitsPerSample(), dither, outputChannels, blockSize);
    juce::MidiBuffer midi;
    const auto length = reader->lengthInSamples;

    for (juce::int64 position = 0; position < length; position += blockSize)
    {
        const auto samples = static_cast<int> (std::min<juce::int64> (blockSize, length - position));
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), outputChannels, samples);
        juce::AudioBuffer<float> inputView (block.getArrayOfWritePointers(), inputChannels, samples);
        if (! reader->read (&inputView, 0, samples, position, true, true))
            throw RenderError ("reading input " + quotedPath (input) + " failed");

        meters.inputPeak.process (inputView, samples);
        meters.inputLoudness.process (inputView, samples);
        processor.processBlock (view, midi);
        meters.outputPeak.process (view, samples);
        meters.outputLoudness.process (view, samples);

        const auto wrote = writesFloat ? writer.writeFromAudioSampleBuffer (view, 0, samples)
                                       : writer.write (quantiser->quantise (view, samples), samples);
        if (! wrote)
            throw RenderError ("writing output " + quotedPath (output) + " failed" + failureReason (written, output.getParentDirectory()));
        if (progress)
            progress (static_cast<double> (position + samples) / static_cast<double> (length));
    }
}

RenderSummary Renderer::summarise (VyreProcessor& processor, juce::AudioFormat& format, bool writesFloat, const Meters& meters) const
{
    RenderSummary summary;
    summary.sampleRate = reader->sampleRate;
    summary.numChannels = outputChannels;
    summary.lengthInSamples = reader->lengthInSamples;
    summary.outputBitsPerSample = outputBitDepth (format);
    summary.outputIsFloat = writesFloat;
    summary.dithered = dither && ! writesFloat;
    summary.inputPeakDbfs = meters.inputPeak.getPeakDbfs();
    summary.outputPeakDbfs = meters.outputPeak.getPeakDbfs();
    summary.inputLoudnessLufs = meters.inputLoudness.getIntegratedLoudnessLufs();
    summary.outputLoudnessLufs = meters.outputLoudness.getIntegratedLoudnessLufs();
    const auto& outputStage = processor.getChain().getOutputStage();
    summary.compensationEstimateDb = outputStage.getCompensationEstimateDb();
    summary.appliedCompensationDb = juce::Decibels::gainToDecibels (outputStage.getAppliedCompensationGain(), dsp::minusInfinityDb);
    return summary;
}
} // namespace vyre::render
