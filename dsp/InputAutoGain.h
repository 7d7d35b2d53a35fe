// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "dsp/DesignCache.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace vyre::dsp
{
/** What the input auto-gain reads from the parameters once per block. */
struct InputAutoGainSettings
{
    bool enabled {};
    float windowMs {};
    float targetDb {};
    float maxBoostDb {};
    float maxAttenuationDb {};
    float freezeThresholdDb {};
    float attackMs {};
    float releaseMs {};
};

/**
    Levels the wet signal towards a target so that the level-dependent stages
    after it see a steady voice, then divides the very same per-sample gains
    out again once they have run, so the levelling never reaches the output.
*/
class InputAutoGain
{
public:
    /** A window change of at most this many milliseconds keeps the envelope's coefficient. */
    static constexpr float windowToleranceMs = 0.001f;

    /** Stores the sample rate, sizes the gain curve to the maximum block size, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Back to rest: inactive, gain 0 dB, envelope 0, curve all 1, window coefficient forgotten. */
    void reset() noexcept;
    /** Steers and applies the gain on every channel; a block longer than the curve is left untouched. */
    void process (const InputAutoGainSettings& settings, juce::AudioBuffer<float>& buffer) noexcept;
    /** Divides this block's gains out again; does nothing when the last process was disabled or skipped. */
    void undo (juce::AudioBuffer<float>& buffer) const noexcept;

    /** Whether the stage was enabled in the current block, which decides whether the undo runs. */
    bool isActive() const noexcept { return active; }
    /** The gain reached at the end of the last block, in dB. */
    float getCurrentGainDb() const noexcept { return static_cast<float> (currentGainDb); }
    /** The smoothed mean square of the input. */
    float getPowerEnvelope() const noexcept { return static_cast<float> (powerEnvelope); }
    /** One linear gain per sample index of the current block; 1 where the stage did not act. */
    const std::vector<float>& getGainCurve() const noexcept { return gainCurve; }

private:
    bool fits (const juce::AudioBuffer<float>& buffer) const noexcept;
    void updateWindowCoefficient (float windowMs) noexcept;
    void updateGainCoefficients (float attackMs, float releaseMs) noexcept;
    void resetCurve (int numSamples) noexcept;
    void followPower (const juce::AudioBuffer<float>& buffer, double* envelopeOut) noexcept;
    void followTarget (const InputAutoGainSettings& settings, double* levelsInGainsOutDb, int numSamples) noexcept;
    void applyGains (const double* gainsDb, double* scratch, juce::AudioBuffer<float>& buffer) noexcept;

    double sampleRate = 44100.0;
    std::vector<float> gainCurve;
    std::vector<float> inverseGainCurve;
    // The block's envelope and levels, then its gains in dB and their exponents: each pass that
    // needs no running state runs apart from the ones that do, several samples at a time.
    std::vector<double> firstSteps;
    std::vector<double> secondSteps;
    double powerEnvelope = 0.0;
    double currentGainDb = 0.0;
    double windowCoefficient = 0.0;
    DesignCache<1> windowCache { { windowToleranceMs }, { -1.0f } };
    double attackCoefficient = 0.0;
    double releaseCoefficient = 0.0;
    DesignCache<2> gainCoefficientsCache { { 0.0f, 0.0f }, { -1.0f, -1.0f } };
    bool active = false;
};
} // namespace vyre::dsp
