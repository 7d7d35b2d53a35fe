// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "dsp/AxStage.h"
#include "dsp/DeEsser.h"
#include "dsp/InputAutoGain.h"
#include "dsp/MicroPitchDoubler.h"
#include "dsp/OutputStage.h"
#include "dsp/ToneEq.h"

namespace vyre::dsp
{
/** Every stage's settings for one block, in processing order. */
struct ChainSettings
{
    InputAutoGainSettings inputAutoGain;
    DeEsserSettings preDeEsser;
    ToneEqSettings toneEq;
    AxStageSettings axStage;
    DeEsserSettings postDeEsser;
    MicroPitchDoublerSettings microPitchDoubler;
    OutputStageSettings outputStage;
};

/**
    The vocal chain. Copies a block's input into a dry and a wet buffer, runs the stages on the
    wet one in their fixed order, divides the input auto-gain's levelling out again after the
    post de-esser, and mixes dry and wet into the output. It knows nothing of parameters or hosts:
    every block brings its settings.
*/
class VocalChain
{
public:
    /**
        The longest piece the stages see at once. They read their settings and decide once per
        piece (the de-esser's gain, the loudness compensation), so a longer host block, as offline
        renders use, runs as pieces of this size and sounds as it does at this block size.
    */
    static constexpr int maxPieceSamples = 512;

    /** Sizes the working buffers and prepares every stage for the sample rate, block size (at most maxPieceSamples) and channel count, then resets at these settings. */
    void prepare (const juce::dsp::ProcessSpec& hostSpec, const ChainSettings& current);
    /** Every stage back to rest; amount and trim settle at these settings. */
    void reset (const ChainSettings& current) noexcept;
    /**
        Playback starts at a timeline position: every stage back to rest, the AX stage's smoothers
        settled at these settings, the loudness compensation forgotten and the doubler's sweep where
        the position puts it, so that playback from a position sounds the same however long the
        chain ran before.
    */
    void startAt (const ChainSettings& current, juce::int64 positionSamples) noexcept;
    /** Playback jumps to a timeline position while running: only the doubler's sweep follows. */
    void jumpTo (const ChainSettings& current, juce::int64 positionSamples) noexcept;

    /** Frees the working buffers' memory; the stages keep theirs. */
    void releaseBuffers();

    /**
        One block, in place. The buffer's first numInputChannels channels are the input: output
        channel c hears input c, or input 0 where the input has no channel c, with NaN and
        infinity read as 0. Its first numOutputChannels channels receive the output. A block
        longer than the prepared size (which is at most maxPieceSamples) runs as consecutive
        pieces of that size; nothing allocates.
    */
    void process (const ChainSettings& settings, juce::AudioBuffer<float>& buffer, int numInputChannels, int numOutputChannels) noexcept;

    /** The longest piece the stages were prepared for; 0 before prepare and after release. */
    int getPieceSamples() const noexcept { return dryBuffer.getNumSamples(); }

    /** The doubler, for its sweep phases. */
    const MicroPitchDoubler& getMicroPitchDoubler() const noexcept { return microPitchDoubler; }
    /** The output stage, for its compensation figures. */
    const OutputStage& getOutputStage() const noexcept { return outputStage; }

private:
    void processPiece (const ChainSettings& settings, juce::AudioBuffer<float>& buffer, int numInputChannels, int numOutputChannels) noexcept;
    void filterBeforeSaturation (const ChainSettings& settings, juce::AudioBuffer<float>& wet) noexcept;
    static void fillWorkingBuffers (const juce::AudioBuffer<float>& input, int numInputChannels,
                                    juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& wet) noexcept;

    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> wetBuffer;

    InputAutoGain inputAutoGain;
    DeEsser preDeEsser;
    ToneEq toneEq;
    AxStage axStage;
    DeEsser postDeEsser;
    MicroPitchDoubler microPitchDoubler;
    OutputStage outputStage;
};
} // namespace vyre::dsp
