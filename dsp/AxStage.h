// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "dsp/Decibels.h"
#include "dsp/DesignCache.h"
#include "dsp/FilterBank.h"
#include "dsp/LinearSmoother.h"
#include "dsp/Simd.h"

namespace vyre::dsp
{
/** What the AX stage reads from the parameters once per block. */
struct AxStageSettings
{
    bool enabled {};
    float amount {};
    float inputCalibrationDb {};
    float limiterThresholdDb {};
    float saturationDriveDb {};
    float saturationShape {};
    float outputDb {};
    float generatorMode {}; // the choice's raw item index
    float preHighpassHz {};
    float tone {};
    float airFreqHz {};
    float airGainDb {};
    float postLowcutHz {};
};

/** The generator curves by choice index; any other index plays the soft rectifier. */
enum class AxGenerator
{
    softRectifier = 0,
    biasedTube = 1,
    diodePair = 2,
    triodeBend = 3,
    legacyAsym = 4
};

/** Every curve's coefficients at one position of the shape control. */
struct AxShapeCoefficients
{
    float shape = 0.0f;
    float rectifierNegativeRatio = 0.0f;
    float tubeGain = 0.0f;
    float tubeBias = 0.0f;
    float tubeBiasShaped = 0.0f;
    float diodeSteepness = 0.0f;
    float diodeNegativeRatio = 0.0f;
    float triodeCurve = 0.0f;
    float triodeLeak = 0.0f;
    float legacyOffset = 0.0f;
    float legacyOffsetShaped = 0.0f;
};

/** The generator a choice value selects: its item index truncated toward zero. */
int axGeneratorIndex (float choiceValue) noexcept;
/** Coefficients for a shape position s, each running linearly from its value at s = 0 to its value at s = 1. */
AxShapeCoefficients axShapeCoefficients (float shape) noexcept;
/** One generator curve; indexes outside 1 to 4 select the soft rectifier. Every curve maps 0 to 0. */
float axGenerate (int generatorIndex, float x, const AxShapeCoefficients& coefficients) noexcept;
/** The soft limiter's ceiling for a threshold gain, kept above a floor so that it never divides by 0. */
float axLimiterCeiling (float thresholdGain) noexcept;
/** Memoryless soft limiter: ceiling x f(x / ceiling), which approaches the ceiling and never exceeds it. */
float axSoftLimit (float x, float ceiling) noexcept;

/** The four filters of the stage, in processing order. */
enum class AxFilter
{
    preHighPass,
    toneShelf,
    airShelf,
    postLowCut
};

/**
    The chain's harmonic generator: band-limits and tilts the voice, drives it
    through a soft limiter and a waveshaping curve, adds air, high-passes the
    result and blends it with the stage's own input by the AX mix.
*/
class AxStage
{
public:
    /**
        Sizes the filters and the dry copy and puts every smoother at its target with no ramp
        pending (0 before the first enabled block, so that block fades in from the stage's input),
        then resets.
    */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Back to rest: filter memories zero, designs forgotten; the smoothers carry on where they are. */
    void reset() noexcept;
    /** Every smoother at these settings with no ramp pending, as after a long run at them. */
    void settleAt (const AxStageSettings& settings) noexcept;
    /** Processes the buffer in place when enabled; when disabled, or when the block is larger than the dry copy, nothing is touched and nothing advances. */
    void process (const AxStageSettings& settings, juce::AudioBuffer<float>& buffer) noexcept;

    /** A filter's current design. */
    const BiquadCoefficients& getCoefficients (AxFilter filter) const noexcept;

private:
    // A high-pass designs again when its frequency moves by more than 0.1 Hz, the tone shelf when the tone moves
    // by 0.0001, the air shelf when its frequency moves by 0.1 Hz or its gain by 0.01 dB.
    static constexpr float frequencyToleranceHz = 0.1f;
    static constexpr float toneTolerance = 0.0001f;
    static constexpr float airGainToleranceDb = 0.01f;
    // No control produces these, so the first enabled block designs.
    static constexpr float restFrequencyHz = -1.0f;
    static constexpr float restTone = -1.0f;
    static constexpr float restGainDb = 1000.0f;

    bool fits (const juce::AudioBuffer<float>& buffer) const noexcept;
    void keepDryCopy (const juce::AudioBuffer<float>& buffer) noexcept;
    void setSmootherTargets (const AxStageSettings& settings) noexcept;
    void updateDesigns (const AxStageSettings& settings) noexcept;
    void updateHighPass (FilterBank& bank, DesignCache<1>& cache, float requestedHz) noexcept;
    void updateToneShelf (float tone) noexcept;
    void updateAirShelf (float frequencyHz, float gainDb) noexcept;
    template <typename Curve>
    VYRE_DSP_HOT_LOOP void saturate (Curve curve, juce::AudioBuffer<float>& buffer) noexcept;
    void blendWithDryCopy (juce::AudioBuffer<float>& buffer) noexcept;

    double sampleRate = 44100.0;
    juce::AudioBuffer<float> dryCopy;

    LinearSmoother mixSmoother;
    LinearSmoother inputGainSmoother;
    LinearSmoother thresholdGainSmoother;
    LinearSmoother driveGainSmoother;
    LinearSmoother shapeSmoother;
    LinearSmoother outputGainSmoother;
    CachedGain inputGainFromDb;
    CachedGain thresholdGainFromDb;
    CachedGain driveGainFromDb;
    CachedGain outputGainFromDb;

    FilterBank preHighPass;
    FilterBank toneShelf;
    FilterBank airShelf;
    FilterBank postLowCut;
    DesignCache<1> preHighPassDesign { { frequencyToleranceHz }, { restFrequencyHz } };
    DesignCache<1> toneShelfDesign { { toneTolerance }, { restTone } };
    DesignCache<2> airShelfDesign { { frequencyToleranceHz, airGainToleranceDb }, { restFrequencyHz, restGainDb } };
    DesignCache<1> postLowCutDesign { { frequencyToleranceHz }, { restFrequencyHz } };
};
} // namespace vyre::dsp
