#pragma once

#include "dsp/FilterBank.h"
#include "dsp/LinearSmoother.h"

namespace vyre::dsp
{
/** What the AX stage reads from the parameters once per block. */
struct AxStageSettings
{
    bool enabled = true;
    float amount = 1.0f;
    float inputCalibrationDb = 2.5f;
    float limiterThresholdDb = -12.0f;
    float saturationDriveDb = 12.0f;
    float saturationShape = 1.0f;
    float outputDb = 0.0f;
    float generatorMode = 1.0f; // the choice's raw item index
    float preHighpassHz = 690.0f;
    float tone = 0.5f;
    float airFreqHz = 10000.0f;
    float airGainDb = 0.5f;
    float postLowcutHz = 826.0f;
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
    /** Sizes filters and the dry copy, sets the smoother ramps, and forgets the designs so a new rate redesigns. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Zeroes the filter memories; smoothers and designs stay. */
    void reset() noexcept;
    /** Processes the buffer in place when enabled; when disabled nothing is touched and nothing advances. */
    void process (const AxStageSettings& settings, juce::AudioBuffer<float>& buffer) noexcept;

    /** A filter's current design. */
    const BiquadCoefficients& getCoefficients (AxFilter filter) const noexcept;

private:
    // The values the current designs came from.
    struct DesignCache
    {
        float preHighpassHz = -1.0f;
        float tone = -1.0f;
        float airFreqHz = -1.0f;
        float airGainDb = 1000.0f;
        float postLowcutHz = -1.0f;
    };

    void keepDryCopy (const juce::AudioBuffer<float>& buffer) noexcept;
    void setSmootherTargets (const AxStageSettings& settings) noexcept;
    void updateDesigns (const AxStageSettings& settings) noexcept;
    void updateHighPass (FilterBank& bank, float& cachedHz, float requestedHz) noexcept;
    void updateToneShelf (float tone) noexcept;
    void updateAirShelf (float frequencyHz, float gainDb) noexcept;
    bool saturationSmoothersAtRest() const noexcept;
    template <typename Curve>
    void saturate (Curve curve, juce::AudioBuffer<float>& buffer) noexcept;
    void blendWithDryCopy (juce::AudioBuffer<float>& buffer) noexcept;

    double sampleRate = 44100.0;
    juce::AudioBuffer<float> dryCopy;

    LinearSmoother mixSmoother;
    LinearSmoother inputGainSmoother;
    LinearSmoother thresholdGainSmoother;
    LinearSmoother driveGainSmoother;
    LinearSmoother shapeSmoother;
    LinearSmoother outputGainSmoother;

    FilterBank preHighPass;
    FilterBank toneShelf;
    FilterBank airShelf;
    FilterBank postLowCut;
    DesignCache designCache;
};
} // namespace vyre::dsp
