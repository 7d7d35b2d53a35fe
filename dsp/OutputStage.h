#pragma once

#include "dsp/FilterBank.h"
#include "dsp/LinearSmoother.h"

#include <atomic>

namespace vyre::dsp
{
/** What the output stage reads from the parameters once per block. */
struct OutputStageSettings
{
    float wetLowcutHz = 20.0f;
    float amount = 0.0f;
    float trimDb = 0.0f;
    bool wetOnly = false;
    float autoGainStrength = 100.0f;
    float autoGainMaxCompensationDb = 12.0f;
};

/** Peak meter with per-block ballistics; its level in dB is published for the editor. */
class LevelMeter
{
public:
    /** Attack and release per block for blocks of the given size. */
    void prepare (double sampleRate, int maximumBlockSize) noexcept;
    /** Level 0, published level -100 dB. */
    void reset() noexcept;
    /** Follows the buffer's peak over all channels; a buffer marked silent reads 0. */
    void update (const juce::AudioBuffer<float>& buffer) noexcept;
    /** The published level, floored at -100 dB; safe to read from any thread. */
    float getLevelDb() const noexcept { return levelDb.load (std::memory_order_relaxed); }
    /** Factor towards a higher peak, per block. */
    float getAttack() const noexcept { return attack; }
    /** Decay factor per block. */
    float getRelease() const noexcept { return release; }

private:
    float attack = 0.0f;
    float release = 0.0f;
    float level = 0.0f;
    std::atomic<float> levelDb { -100.0f };
};

/**
    Ends every processed block: high-passes the wet signal, writes
    (wet x amount + dry) x trim into the host buffer, and ramps a loudness
    compensation that keeps more amount from simply meaning louder.
*/
class OutputStage
{
public:
    /** Designs the loudness filters, sizes the measurement buffers, sets meter and smoother timing. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Meters to rest, low-cut memory cleared and its design forgotten, loudness filter memory cleared. */
    void reset() noexcept;
    /** Amount and trim at these values with no ramp pending. */
    void snapSmoothers (float amount, float trimDb) noexcept;

    /** Wet low-cut on the wet buffer, then the mix into the first numOutputChannels of output. */
    void process (const OutputStageSettings& settings,
                  juce::AudioBuffer<float>& wet,
                  const juce::AudioBuffer<float>& dry,
                  juce::AudioBuffer<float>& output,
                  int numOutputChannels) noexcept;

    /** Meter of the block's input, updated before any stage runs. */
    LevelMeter& getInputMeter() noexcept { return inputMeter; }
    const LevelMeter& getInputMeter() const noexcept { return inputMeter; }
    /** Meter of what the block hands back to the host. */
    LevelMeter& getOutputMeter() noexcept { return outputMeter; }
    const LevelMeter& getOutputMeter() const noexcept { return outputMeter; }

    /** Last measured compensation in dB, before strength and limit. */
    float getCompensationEstimateDb() const noexcept { return compensationEstimateDb; }
    /** Compensation gain reached at the end of the last block. */
    float getAppliedCompensationGain() const noexcept { return appliedCompensationGain; }
    /** The wet low-cut's current design. */
    const BiquadCoefficients& getWetLowCutCoefficients() const noexcept { return wetLowCut.getCoefficients(); }

private:
    void runWetLowCut (float frequencyHz, juce::AudioBuffer<float>& wet) noexcept;
    float targetCompensationGain (const OutputStageSettings& settings,
                                  const juce::AudioBuffer<float>& wet,
                                  const juce::AudioBuffer<float>& dry) noexcept;
    void measureCompensation (float amount, const juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry) noexcept;
    void mix (const OutputStageSettings& settings,
              const juce::AudioBuffer<float>& wet,
              const juce::AudioBuffer<float>& dry,
              juce::AudioBuffer<float>& output,
              int numOutputChannels) noexcept;
    void applyCompensationRamp (float targetGain, juce::AudioBuffer<float>& output) noexcept;

    struct KWeighting
    {
        FilterBank highPass;
        FilterBank shelf;
        juce::AudioBuffer<float> buffer;
    };

    double sampleRate = 44100.0;

    FilterBank wetLowCut;
    float wetLowCutDesignHz = -1.0f;

    LinearSmoother amountSmoother;
    LinearSmoother trimSmoother;

    KWeighting dryLoudness;
    KWeighting wetLoudness;
    float compensationEstimateDb = 0.0f;
    float appliedCompensationGain = 1.0f;

    LevelMeter inputMeter;
    LevelMeter outputMeter;
};
} // namespace vyre::dsp
