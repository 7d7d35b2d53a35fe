// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "dsp/VocalChain.h"
#include "support/VoiceClip.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <functional>
#include <vector>

/**
    Plain double-precision versions of the chain's stages, to judge the product's error by: the
    same algorithms with double state, exact std:: functions, one filter after the other and
    double samples between stages. They take the product's settings structs, so that a test
    feeds both the same block. The doubler's sweep timing (pitch ratio, sweep and delay lengths,
    phase step) stays in single precision, as the product defines it.
*/
namespace vyre::test::reference
{
using Buffer = juce::AudioBuffer<double>;

/** A double copy of a float buffer. */
Buffer toDouble (const juce::AudioBuffer<float>& buffer);

/** Error energy against the reference's energy, in dB, over every channel and sample. */
double errorDb (const juce::AudioBuffer<float>& ours, const Buffer& reference);

/** Blocks of this size carry the voice through a stage and its reference. */
inline constexpr int voiceBlockSize = 512;
/** Seconds of voice a precision check runs. */
inline constexpr double voiceSeconds = 2.0;

/**
    Feeds the voice clip at a rate, block by block, to ours (a float block, in place) and to
    reference (the same block in double, in place) and returns the error of ours in dB.
*/
template <typename Ours, typename Reference>
double errorOnVoiceDb (double sampleRate, Ours&& ours, Reference&& reference)
{
    auto output = voiceClip (sampleRate, voiceSeconds);
    auto referenceOutput = toDouble (output);
    // Blocks of their own: a copy of a buffer that refers to another's samples refers to them too.
    juce::AudioBuffer<float> block (2, voiceBlockSize);
    Buffer referenceBlock (2, voiceBlockSize);
    for (int start = 0; start < output.getNumSamples(); start += voiceBlockSize)
    {
        const auto length = std::min (voiceBlockSize, output.getNumSamples() - start);
        block.setSize (2, length, false, false, true);
        referenceBlock.setSize (2, length, false, false, true);
        for (int c = 0; c < 2; ++c)
        {
            block.copyFrom (c, 0, output, c, start, length);
            referenceBlock.copyFrom (c, 0, referenceOutput, c, start, length);
        }
        ours (block);
        reference (referenceBlock);
        for (int c = 0; c < 2; ++c)
        {
            output.copyFrom (c, start, block, c, 0, length);
            referenceOutput.copyFrom (c, start, referenceBlock, c, 0, length);
        }
    }
    return errorDb (output, referenceOutput);
}

/** The most a stage's own error may be, fed the voice, against its double-precision version. */
inline constexpr double stageErrorLimitDb = -110.0;

/** Expects errorAtRate (sample rate), a stage's errorOnVoiceDb, within the limit at every precision rate. */
template <typename ErrorAtRate>
void expectStageErrorWithinLimit (ErrorAtRate&& errorAtRate, const std::string& caseName = {})
{
    for (const auto fs : precisionSampleRates)
    {
        const auto errorDb = errorAtRate (fs);
        EXPECT_LT (errorDb, stageErrorLimitDb) << fs << " Hz " << caseName;
        testing::Test::RecordProperty ("errorDb " + caseName + std::to_string (static_cast<int> (fs)), std::to_string (errorDb));
    }
}

/** One design shared by all channels, memory per channel, snapped like the framework's after each run. */
class Biquad
{
public:
    void prepare (int numChannels) { memories.assign (static_cast<size_t> (numChannels), {}); }
    /** Normalises the framework's raw six coefficients by a0. */
    void design (const std::array<double, 6>& raw);
    void process (Buffer& buffer);
    /** One channel's samples, with that channel's memory. */
    void process (int channel, double* samples, int numSamples);

private:
    std::array<double, 5> coefficients { 1.0, 0.0, 0.0, 0.0, 0.0 };
    std::vector<std::array<double, 2>> memories;
};

class InputAutoGain
{
public:
    void prepare (double sampleRate, int maximumBlockSize);
    void process (const dsp::InputAutoGainSettings& settings, Buffer& buffer);
    void undo (Buffer& buffer) const;

private:
    double fs = 44100.0;
    double envelope = 0.0, gainDb = 0.0;
    bool active = false;
    std::vector<double> curve;
};

/** Where the stream stands between the stages' decisions, every 64 samples at 48 kHz. */
class Decisions
{
public:
    void prepare (double sampleRate);
    /** Calls piece (start, length, decides) for the block's pieces between decisions, in order. */
    void forEachPiece (int numSamples, const std::function<void (int, int, bool)>& piece);
    int getInterval() const { return interval; }
    int getPosition() const { return position; }
    /** Seconds between decisions against the 512 samples at 48 kHz the stages were tuned on. */
    double tunedBlocksPerInterval() const;

private:
    double fs = 44100.0;
    int interval = 1, position = 0;
};

class DeEsser
{
public:
    void prepare (double sampleRate, int numChannels);
    void process (const dsp::DeEsserSettings& settings, Buffer& buffer);

private:
    double target (const dsp::DeEsserSettings& settings) const;

    double fs = 44100.0;
    Decisions decisions;
    Biquad bell, band;
    double bandEnvelope = 0.0, fullEnvelope = 0.0, gainReductionDb = 0.0;
    double attack = 0.0, release = 0.0, glide = 0.0;
};

class ToneEq
{
public:
    void prepare (double sampleRate, int numChannels);
    void process (const dsp::ToneEqSettings& settings, Buffer& buffer);

private:
    double fs = 44100.0;
    std::array<Biquad, 3> bands;
};

class AxStage
{
public:
    void prepare (double sampleRate, int numChannels);
    void process (const dsp::AxStageSettings& settings, Buffer& buffer);

private:
    using Smoother = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;
    double fs = 44100.0;
    Biquad preHighPass, toneShelf, airShelf, postLowCut;
    Smoother mix, inputGain, thresholdGain, driveGain, shape, outputGain;
};

class MicroPitchDoubler
{
public:
    void prepare (double sampleRate, int maximumBlockSize);
    void process (const dsp::MicroPitchDoublerSettings& settings, Buffer& buffer);

private:
    using Smoother = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;
    using TimingSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    struct Voice
    {
        std::vector<double> line;
        int writeIndex = 0;
        double phase = 0.0;
        TimingSmoother pitchCents, delayMs, sweepMs;

        double read (double samplesBehind) const;
        double next (float sampleRate);
    };

    double fs = 44100.0;
    Voice left, right;
    Smoother mix, width, correlation, gain, placement;
};

class OutputStage
{
public:
    void prepare (double sampleRate, int numChannels, const dsp::OutputStageSettings& current);
    void process (const dsp::OutputStageSettings& settings, Buffer& wet, const Buffer& dry, Buffer& output);

private:
    using Smoother = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;
    double fs = 44100.0;
    Biquad lowCut;
    std::array<Biquad, 2> dryWeighting, wetWeighting;
    void decide (const dsp::OutputStageSettings& settings, int numChannels);

    Smoother amount, trim;
    Decisions decisions;
    // The last eight intervals' dry, wet and cross energies, the newest last.
    std::vector<std::array<double, 3>> window;
    std::array<double, 3> energies {};
    double estimateDb = 0.0, rampStart = 1.0, rampTarget = 1.0;
};

/** The whole chain, as VocalChain runs it. */
class Chain
{
public:
    void prepare (double sampleRate, int maximumBlockSize, int numChannels, const dsp::ChainSettings& current);
    /** One block: the input's channels in, the output in as many channels. */
    Buffer process (const dsp::ChainSettings& settings, const Buffer& input);

private:
    InputAutoGain inputAutoGain;
    DeEsser preDeEsser, postDeEsser;
    ToneEq toneEq;
    AxStage axStage;
    MicroPitchDoubler microPitchDoubler;
    OutputStage outputStage;
};
} // namespace vyre::test::reference
