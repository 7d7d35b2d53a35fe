// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/VyreProcessor.h"
#include "tools/render/RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

namespace vyre::render
{
/** What a finished render reports. */
struct RenderSummary
{
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 lengthInSamples = 0;
    int outputBitsPerSample = 0;
    bool outputIsFloat = false;
    bool dithered = false;
    double inputPeakDbfs = 0.0;
    double outputPeakDbfs = 0.0;
    double inputLoudnessLufs = 0.0;
    double outputLoudnessLufs = 0.0;
    float compensationEstimateDb = 0.0f;
    float appliedCompensationDb = 0.0f;
};

/** Called after each block with the fraction of the file rendered so far. */
using ProgressCallback = std::function<void (double fractionDone)>;

/**
    Renders one audio file through the processor. Construction checks the input
    and the output and opens the input; render() writes the output beside its
    destination and moves it into place only when complete. Every failure
    throws RenderError and leaves existing files untouched.
*/
class Renderer
{
public:
    /**
        Opens the options' input and checks that their output may be written in the
        sample format they ask for; stereoOutput renders a mono input mono-to-stereo.
    */
    explicit Renderer (const RenderOptions& options);
    ~Renderer();

    /** Prepares the processor for the file's channels and rate, renders every sample and reports. */
    RenderSummary render (VyreProcessor& processor, int blockSize, const ProgressCallback& progress);

    /** The input's length in seconds. */
    double getInputSeconds() const;

private:
    juce::AudioFormat& checkOutputFormat() const;
    int outputBitDepth (juce::AudioFormat& format) const;
    void checkOutputBitDepth (juce::AudioFormat& format) const;
    void checkInputIsWhole (juce::AudioFormat& inputFormat) const;
    void checkWrittenLength (const juce::File& written);
    // The peak and loudness of the input and of the output.
    struct Meters;

    void prepareProcessor (VyreProcessor& processor, int blockSize) const;
    void processBlocks (VyreProcessor& processor, int blockSize, juce::AudioFormatWriter& writer,
                        const juce::FileOutputStream& written, Meters& meters, const ProgressCallback& progress);
    RenderSummary summarise (VyreProcessor& processor, juce::AudioFormat& format, bool writesFloat, const Meters& meters) const;
    std::unique_ptr<juce::AudioFormatWriter> createWriter (juce::AudioFormat& format, juce::FileOutputStream* stream) const;

    juce::File input;
    juce::File output;
    bool overwrite;
    SampleFormat sampleFormat;
    bool dither;
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    int inputChannels = 0;
    int outputChannels = 0;
};
} // namespace vyre::render
