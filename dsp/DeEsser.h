// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "dsp/DecisionClock.h"
#include "dsp/Decibels.h"
#include "dsp/DesignCache.h"
#include "dsp/FilterBank.h"

#include <vector>

namespace vyre::dsp
{
/** What a de-esser reads from the parameters once per block. */
struct DeEsserSettings
{
    bool enabled {};
    float frequencyHz {};
    float rangeDb {};
    float q {};
    float thresholdDb {};
    float ratio {};
};

/** Follows a signal's power, faster upwards than downwards. */
class EnvelopeFollower
{
public:
    /** Computes both coefficients for this sample rate and times. */
    void prepare (double sampleRate, float attackMs, float releaseMs) noexcept;
    /** Value back to 0. */
    void reset() noexcept { value = 0.0f; }
    /** Moves the value towards one power sample, with the attack coefficient when rising. */
    void step (float power) noexcept
    {
        // power x c + value x (1 - c): between samples one multiply-add where they fuse, one
        // multiply and one add where not. Written in this order, GCC fuses the multiply by value.
        const auto attacked = power * attackCoefficient + value * attackKeep;
        const auto released = power * releaseCoefficient + value * releaseKeep;
        value = power > value ? attacked : released;
    }

    /** The followed power (mean-square domain). */
    float getValue() const noexcept { return value; }
    /** Fraction of the distance covered per rising sample. */
    float getAttackCoefficient() const noexcept { return attackCoefficient; }
    /** Fraction of the distance covered per falling sample. */
    float getReleaseCoefficient() const noexcept { return releaseCoefficient; }

private:
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float attackKeep = 1.0f;
    float releaseKeep = 1.0f;
    float value = 0.0f;
};

/**
    Tames sibilance with a bell that cuts around the sibilance frequency when
    the band's share of the voice's power rises above a threshold. Detection is
    on the channel average, so every channel gets the same cut. The cut glides
    at the decisions of a DecisionClock, 10 % of the way per 512 samples at
    48 kHz, the same time at every rate and block size.
*/
class DeEsser
{
public:
    /** Sizes the filters and the sidechain for this rate, block size and channel count, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Back to rest: filter memories and envelopes 0, gain reduction 0 dB, a whole interval to the next decision. */
    void reset() noexcept;
    /** Detects, glides the reduction at each decision and runs the bell on every channel; a block longer than the sidechain is left untouched. */
    void process (const DeEsserSettings& settings, juce::AudioBuffer<float>& buffer) noexcept;

    /**
        process() with the bell's run left to runBell (bell, piece), once for each piece of the
        buffer between two decisions, so that a caller can run the bell in one pass with the filters
        that follow it. Returns false, calling nothing, where process() would leave the buffer untouched.
    */
    template <typename RunBell>
    bool processPieces (const DeEsserSettings& settings, juce::AudioBuffer<float>& buffer, RunBell&& runBell) noexcept
    {
        if (! fits (buffer))
            return false;

        const auto frequencyHz = designFrequencyHz (settings.frequencyHz);
        const auto listens = settings.enabled && frequencyHz <= maximumDesignFrequency (sampleRate);
        prepareBlock (settings, frequencyHz, listens);
        auto* const* channels = buffer.getArrayOfWritePointers();
        decisions.forEachPiece (buffer.getNumSamples(), [&] (int start, int length, bool decides)
        {
            juce::AudioBuffer<float> piece (channels, buffer.getNumChannels(), start, length);
            if (listens)
                follow (piece);
            runBell (bell, piece);
            if (decides)
                decide (settings, frequencyHz, listens);
        });
        return true;
    }

    /** The reduction a detection level (band relative to full band, dB) asks for: 0 dB at or below the threshold. */
    static float targetReductionDb (const DeEsserSettings& settings, float detectionDb) noexcept;

    /** The bell's current gain in dB (0 or below). */
    float getGainReductionDb() const noexcept { return gainReductionDb; }
    /** The bell's current design. */
    const BiquadCoefficients& getBellCoefficients() const noexcept { return bell.getCoefficients(); }
    /** The sidechain band-pass's current design. */
    const BiquadCoefficients& getBandCoefficients() const noexcept { return band.getCoefficients(); }
    /** Power of the band-passed sidechain. */
    const EnvelopeFollower& getBandEnvelope() const noexcept { return bandEnvelope; }
    /** Power of the whole sidechain. */
    const EnvelopeFollower& getFullEnvelope() const noexcept { return fullEnvelope; }

private:
    bool fits (const juce::AudioBuffer<float>& buffer) const noexcept;
    float designFrequencyHz (float frequencyHz) const noexcept;
    void prepareBlock (const DeEsserSettings& settings, float frequencyHz, bool listens) noexcept;
    void designBell (float frequencyHz, float q) noexcept;
    void fillSidechain (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void follow (const juce::AudioBuffer<float>& buffer) noexcept;
    void decide (const DeEsserSettings& settings, float frequencyHz, bool listens) noexcept;
    float reductionForPowers (const DeEsserSettings& settings, float bandPower, float fullPower) noexcept;

    double sampleRate = 44100.0;
    DecisionClock decisions;
    float glidePerDecision = 0.0f;

    FilterBank bell;
    FilterBank band;
    EnvelopeFollower bandEnvelope;
    EnvelopeFollower fullEnvelope;
    std::vector<float> sidechain;

    // The same values give the same design, so each filter designs again only when one of them moves.
    // No setting gives a negative frequency, so the first block designs.
    DesignCache<2> bandDesign { { 0.0f, 0.0f }, { -1.0f, -1.0f } };
    DesignCache<3> bellDesign { { 0.0f, 0.0f, 0.0f }, { -1.0f, -1.0f, 0.0f } };
    // The bell's gain moves every block while it glides; its frequency and Q seldom do.
    DesignCache<2> bellShapeDesign { { 0.0f, 0.0f }, { -1.0f, -1.0f } };
    PeakDesigner bellDesigner;
    // The band-to-full power ratio clearly below the threshold, as a gain of twice its decibels.
    CachedGain clearlyBelowThresholdRatio;

    float gainReductionDb = 0.0f;
};
} // namespace vyre::dsp
