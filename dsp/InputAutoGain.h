#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace vyre::dsp
{
/** What the input auto-gain reads from the parameters once per block. */
struct InputAutoGainSettings
{
    bool enabled = true;
    float windowMs = 10.0f;
    float targetDb = -36.0f;
    float maxBoostDb = 18.0f;
    float maxAttenuationDb = 18.0f;
    float freezeThresholdDb = -60.0f;
    float attackMs = 5.0f;
    float releaseMs = 100.0f;
};

/**
    Levels the wet signal towards a target so that the level-dependent stages
    after it see a steady voice, then divides the very same per-sample gains
    out again once they have run, so the levelling never reaches the output.
*/
class InputAutoGain
{
public:
    /** Stores the sample rate, sizes the gain curve to the maximum block size and resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Back to rest: inactive, gain 0 dB, envelope 0, curve all 1; the curve keeps its size. */
    void reset() noexcept;
    /** Lengthens the gain curve (new entries 1) when a block is longer than any before; never shortens it. */
    void growCurve (int numSamples);
    /** Steers and applies the gain on every channel; the curve must already hold the block's length. */
    void process (const InputAutoGainSettings& settings, juce::AudioBuffer<float>& buffer) noexcept;
    /** Divides this block's gains out again; does nothing when the last process was disabled. */
    void undo (juce::AudioBuffer<float>& buffer) const noexcept;

    /** Whether the stage was enabled in the current block, which decides whether the undo runs. */
    bool isActive() const noexcept { return active; }
    /** The gain reached at the end of the last block, in dB. */
    float getCurrentGainDb() const noexcept { return currentGainDb; }
    /** The smoothed mean square of the input. */
    float getPowerEnvelope() const noexcept { return powerEnvelope; }
    /** One linear gain per sample index of the current block; 1 where the stage did not act. */
    const std::vector<float>& getGainCurve() const noexcept { return gainCurve; }

private:
    void updateWindowCoefficient (float windowMs) noexcept;
    void resetCurve (int numSamples) noexcept;

    double sampleRate = 44100.0;
    std::vector<float> gainCurve;
    float powerEnvelope = 0.0f;
    float currentGainDb = 0.0f;
    float windowCoefficient = 0.0f;
    float windowCacheMs = -1.0f;
    bool active = false;
};
} // namespace vyre::dsp
