// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/AxStage.h"

#include "dsp/Decibels.h"
#include "dsp/Simd.h"

#include <cmath>

namespace vyre::dsp
{
namespace
{
    // A Q of about 1/sqrt 2 gives every high-pass and shelf here the maximally flat Butterworth
    // response.
    constexpr float filterQ = 0.707f;

    // The tone control sweeps a high shelf from 2200 Hz, -4 dB to 9000 Hz, +7 dB.
    constexpr float toneShelfLowestHz = 2200.0f;
    // Spans, not ends: tone 1 gives 2200 + 6800 = 9000 Hz and -4 + 11 = +7 dB, and tone 0.5 gives
    // 5600 Hz at +1.5 dB.
    constexpr float toneShelfSpanHz = 6800.0f;
    constexpr float toneShelfLowestGainDb = -4.0f;
    constexpr float toneShelfSpanDb = 11.0f;

    // Before designing, the air shelf frequency is held between 20 Hz and the design limit, and
    // its gain within +-12 dB.
    constexpr float minimumAirFrequencyHz = 20.0f;
    constexpr float maximumAirGainDb = 12.0f;

    // A threshold gain of 0 or below still yields a ceiling of 0.001, so axSoftLimit always
    // divides by a positive value.
    constexpr float limiterCeilingFloor = 0.001f;

    // The count of AxGenerator entries; axGeneratorIndex treats choice values at or above it as
    // outside the table.
    constexpr int numGenerators = 5;

    // A shape coefficient's values at shape 0 and shape 1.
    struct ShapeRange
    {
        float atZero;
        float atOne;

        // Linear interpolation with no clamp, so a shape outside 0 to 1 extrapolates: shape 2 on
        // {0.08, 0.38} gives 0.68.
        float at (float shape) const noexcept { return atZero + (atOne - atZero) * shape; }
    };

    constexpr ShapeRange rectifierNegativeRatio { 0.08f, 0.38f };
    constexpr ShapeRange tubeGain { 1.15f, 1.85f };
    // The tube bias and the diode pair's negative ratio both read this range, so they move
    // together with shape.
    constexpr ShapeRange asymmetry { 0.18f, 0.72f };
    constexpr ShapeRange diodeSteepness { 1.8f, 4.4f };
    constexpr ShapeRange triodeCurve { 0.25f, 0.85f };
    constexpr ShapeRange triodeLeak { 0.12f, 0.32f };
    constexpr ShapeRange legacyOffset { 0.0f, 0.85f };

    // Saturating curve with slope 1 at 0 that approaches +-1.
    float shaper (float u) noexcept
    {
        // Odd and monotonic: f(1) = 0.5 and f(3) = 0.75, and its magnitude stays below 1 for every
        // finite input.
        return u / (1.0f + std::abs (u));
    }

    // Each curve is its own type, so that a loop over a block is compiled once per curve.
    constexpr auto softRectifier = [] (float x, const AxShapeCoefficients& c) noexcept
    {
        // The positive half goes straight through the shaper, and the negative half is shaped by
        // magnitude and scaled down. At shape 0, x = -1 gives -0.08 * 0.5 = -0.04.
        return shaper (std::max (x, 0.0f)) - c.rectifierNegativeRatio * shaper (std::max (-x, 0.0f));
    };

    constexpr auto biasedTube = [] (float x, const AxShapeCoefficients& c) noexcept
    {
        // Subtracting the shaped bias recentres the curve so that x = 0 still maps to 0. Without
        // it, the output would carry a constant offset of shaper(tubeBias).
        return shaper (c.tubeGain * x + c.tubeBias) - c.tubeBiasShaped;
    };

    // Anything that is not >= 0, NaN included, takes the negative branch.
    constexpr auto diodePair = [] (float x, const AxShapeCoefficients& c) noexcept
    {
        // Rises from 0 toward 1 as |x| grows; steepness 1.8 at |x| = 1 gives 1 - e^-1.8, about
        // 0.835.
        const auto rise = 1.0f - std::exp (-c.diodeSteepness * std::abs (x));
        return x >= 0.0f ? rise : -c.diodeNegativeRatio * rise;
    };

    constexpr auto triodeBend = [] (float x, const AxShapeCoefficients& c) noexcept
    {
        // The squared term bends both polarities the same way and so adds even harmonics.
        // Subtracting triodeLeak * x sets the slope at 0 to 1 - triodeLeak.
        const auto bent = x + c.triodeCurve * x * x;
        return shaper (bent) - c.triodeLeak * x;
    };

    constexpr auto legacyAsym = [] (float x, const AxShapeCoefficients& c) noexcept
    {
        // Crossfades by shape from the plain shaper to an offset shaper, recentred by
        // legacyOffsetShaped so that 0 still maps to 0. At shape 0 the added term is zero and the
        // curve is shaper(x).
        return shaper (x) + c.shape * (shaper (x + c.legacyOffset) - c.legacyOffsetShaped - shaper (x));
    };

    // Calls visit with the curve of a generator index; indexes outside 1 to 4 select the soft rectifier.
    template <typename Visitor>
    decltype (auto) withGenerator (int generatorIndex, Visitor&& visit) noexcept
    {
        // The int is cast straight to the enum, and any value with no matching case reaches
        // default.
        switch (static_cast<AxGenerator> (generatorIndex))
        {
            case AxGenerator::biasedTube: return visit (biasedTube);
            case AxGenerator::diodePair: return visit (diodePair);
            case AxGenerator::triodeBend: return visit (triodeBend);
            case AxGenerator::legacyAsym: return visit (legacyAsym);
            case AxGenerator::softRectifier:
            default: return visit (softRectifier);
        }
    }

    // Pre high-pass and post low-cut: negative means off, like 0.
    float highPassFrequency (float requestedHz, double sampleRate) noexcept
    {
        // Also caps the request at the sample rate's design limit, so a high request cannot put
        // the corner beyond it.
        return requestedHz < 0.0f ? 0.0f : std::min (requestedHz, maximumDesignFrequency (sampleRate));
    }
} // namespace

int axGeneratorIndex (float choiceValue) noexcept
{
    // Every value outside the table, NaN included, selects the fallback, so only values inside it need truncating.
    constexpr auto tableEnd = static_cast<float> (numGenerators);
    // 2.7 truncates to 2, the diode pair, while 5.0 and -0.5 both fall back to index 0.
    return choiceValue >= 0.0f && choiceValue < tableEnd ? static_cast<int> (choiceValue)
                                                          : static_cast<int> (AxGenerator::softRectifier);
}

AxShapeCoefficients axShapeCoefficients (float shape) noexcept
{
    AxShapeCoefficients c;
    c.shape = shape;
    c.rectifierNegativeRatio = rectifierNegativeRatio.at (shape);
    c.tubeGain = tubeGain.at (shape);
    c.tubeBias = asymmetry.at (shape);
    // The shaped bias and offset are computed once here, which spares a shaper call per sample in
    // the curves that subtract them.
    c.tubeBiasShaped = shaper (c.tubeBias);
    c.diodeSteepness = diodeSteepness.at (shape);
    c.diodeNegativeRatio = asymmetry.at (shape);
    c.triodeCurve = triodeCurve.at (shape);
    c.triodeLeak = triodeLeak.at (shape);
    c.legacyOffset = legacyOffset.at (shape);
    c.legacyOffsetShaped = shaper (c.legacyOffset);
    return c;
}

float axGenerate (int generatorIndex, float x, const AxShapeCoefficients& coefficients) noexcept
{
    // Dispatches on every call, whereas process dispatches once per block.
    return withGenerator (generatorIndex, [&] (auto curve) { return curve (x, coefficients); });
}

float axLimiterCeiling (float thresholdGain) noexcept
{
    return std::max (thresholdGain, limiterCeilingFloor);
}

float axSoftLimit (float x, float ceiling) noexcept
{
    // Dividing by the ceiling and scaling back keeps the slope at 0 equal to 1. With ceiling 0.5,
    // x = 0.5 gives 0.5 * 0.5 = 0.25.
    return ceiling * shaper (x / ceiling);
}

void AxStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Stored first because prepareSmoother and every later filter design read it.
    sampleRate = spec.sampleRate;
    for (auto* bank : { &preHighPass, &toneShelf, &airShelf, &postLowCut })
        bank->prepare (spec);

    // Keeps at least one channel even for a zero-channel spec; fits checks each block against
    // these sizes.
    dryCopy.setSize (static_cast<int> (std::max<juce::uint32> (1, spec.numChannels)), static_cast<int> (spec.maximumBlockSize));

    for (auto* smoother : { &mixSmoother, &inputGainSmoother, &thresholdGainSmoother, &driveGainSmoother, &shapeSmoother, &outputGainSmoother })
        prepareSmoother (*smoother, sampleRate);

    // reset forgets every design, so the first enabled block designs its filters at the new sample
    // rate.
    reset();
}

void AxStage::reset() noexcept
{
    for (auto* bank : { &preHighPass, &toneShelf, &airShelf, &postLowCut })
        bank->reset();
    // Forgetting lets the next process call design each filter for its settings again.
    preHighPassDesign.forget();
    toneShelfDesign.forget();
    airShelfDesign.forget();
    postLowCutDesign.forget();
}

bool AxStage::fits (const juce::AudioBuffer<float>& buffer) const noexcept
{
    // keepDryCopy and blendWithDryCopy index the dry copy with the block's own channel and sample
    // counts, so larger blocks are refused.
    return buffer.getNumChannels() <= dryCopy.getNumChannels() && buffer.getNumSamples() <= dryCopy.getNumSamples();
}

void AxStage::process (const AxStageSettings& settings, juce::AudioBuffer<float>& buffer) noexcept
{
    if (! settings.enabled || ! fits (buffer))
        return;

    // Targets and designs are set before any sample is touched, so this block already ramps toward
    // the new settings.
    setSmootherTargets (settings);
    updateDesigns (settings);

    // Fully wet and at rest, the blend would only give the shaped samples back.
    const auto blends = ! (allAtRest (mixSmoother) && juce::exactlyEqual (mixSmoother.getTargetValue(), 1.0f));
    if (blends)
        keepDryCopy (buffer);

    // Neighbouring filters run in one pass; each high-pass only when it is set above 0.
    FilterBank* const beforeSaturation[] { &preHighPass, &toneShelf };
    // last(1) skips the pre high-pass and keeps the tone shelf; last(2) runs both, high-pass
    // first.
    FilterBank::processInSeries (std::span (beforeSaturation).last (settings.preHighpassHz > 0.0f ? 2 : 1), buffer);
    // The curve is chosen once per block, so saturate runs one loop compiled for that curve.
    withGenerator (axGeneratorIndex (settings.generatorMode), [&] (auto curve) { saturate (curve, buffer); });
    FilterBank* const afterSaturation[] { &airShelf, &postLowCut };
    // first(1) keeps only the air shelf; first(2) adds the post low-cut after it.
    FilterBank::processInSeries (std::span (afterSaturation).first (settings.postLowcutHz > 0.0f ? 2 : 1), buffer);

    // The blend runs after the post filters, so it mixes the fully processed signal with the
    // stage's unfiltered input.
    if (blends)
        blendWithDryCopy (buffer);
}

const BiquadCoefficients& AxStage::getCoefficients (AxFilter filter) const noexcept
{
    switch (filter)
    {
        case AxFilter::preHighPass: return preHighPass.getCoefficients();
        case AxFilter::toneShelf: return toneShelf.getCoefficients();
        case AxFilter::airShelf: return airShelf.getCoefficients();
        case AxFilter::postLowCut:
        // Any value outside the enum returns the post low-cut's design.
        default: return postLowCut.getCoefficients();
    }
}

void AxStage::keepDryCopy (const juce::AudioBuffer<float>& buffer) noexcept
{
    // Only the block's channels and samples are copied; the rest of dryCopy keeps older data that
    // blending never reads.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        dryCopy.copyFrom (channel, 0, buffer, channel, 0, buffer.getNumSamples());
}

void AxStage::settleAt (const AxStageSettings& settings) noexcept
{
    setSmootherTargets (settings);
    // Snapping each smoother to its own target removes any pending ramp.
    for (auto* smoother : { &mixSmoother, &inputGainSmoother, &thresholdGainSmoother, &driveGainSmoother, &shapeSmoother, &outputGainSmoother })
        snapSmoother (*smoother, smoother->getTargetValue());
}

void AxStage::setSmootherTargets (const AxStageSettings& settings) noexcept
{
    setSmootherTarget (mixSmoother, settings.amount);
    // Gains are converted from dB before smoothing, so the ramps run linearly in gain rather than
    // in dB.
    setSmootherTarget (inputGainSmoother, inputGainFromDb.fromDecibels (settings.inputCalibrationDb));
    setSmootherTarget (thresholdGainSmoother, thresholdGainFromDb.fromDecibels (settings.limiterThresholdDb));
    setSmootherTarget (driveGainSmoother, driveGainFromDb.fromDecibels (settings.saturationDriveDb));
    setSmootherTarget (shapeSmoother, settings.saturationShape);
    setSmootherTarget (outputGainSmoother, outputGainFromDb.fromDecibels (settings.outputDb));
}

void AxStage::updateDesigns (const AxStageSettings& settings) noexcept
{
    updateHighPass (preHighPass, preHighPassDesign, settings.preHighpassHz);
    updateToneShelf (settings.tone);
    updateAirShelf (settings.airFreqHz, settings.airGainDb);
    updateHighPass (postLowCut, postLowCutDesign, settings.postLowcutHz);
}

void AxStage::updateHighPass (FilterBank& bank, DesignCache<1>& design, float requestedHz) noexcept
{
    const auto frequencyHz = highPassFrequency (requestedHz, sampleRate);
    if (frequencyHz <= 0.0f)
    {
        // Off: the bank does not run, so its old design can stay.
        design.remember ({ frequencyHz });
        return;
    }

    if (design.needsDesign ({ frequencyHz }))
    {
        bank.setCoefficients (BiquadDesign::highPass (sampleRate, frequencyHz, filterQ));
        design.remember ({ frequencyHz });
    }
}

void AxStage::updateToneShelf (float tone) noexcept
{
    // Clamping comes before the cache check, so tones beyond 0 to 1 share the design of the nearer
    // end.
    const auto position = std::clamp (tone, 0.0f, 1.0f);
    if (! toneShelfDesign.needsDesign ({ position }))
        return;

    // The sweep's top end lies above Nyquist at low sample rates.
    const auto frequencyHz = std::min (toneShelfLowestHz + toneShelfSpanHz * position, maximumDesignFrequency (sampleRate));
    const auto gainDb = toneShelfLowestGainDb + toneShelfSpanDb * position;
    toneShelf.setCoefficients (BiquadDesign::highShelf (sampleRate, frequencyHz, filterQ, decibelsToGain (gainDb)));
    toneShelfDesign.remember ({ position });
}

void AxStage::updateAirShelf (float frequencyHz, float gainDb) noexcept
{
    // If the design limit were below 20 Hz, the outer max would still give 20 Hz.
    const auto clampedHz = std::max (minimumAirFrequencyHz, std::min (frequencyHz, maximumDesignFrequency (sampleRate)));
    const auto clampedDb = std::clamp (gainDb, -maximumAirGainDb, maximumAirGainDb);
    if (! airShelfDesign.needsDesign ({ clampedHz, clampedDb }))
        return;

    airShelf.setCoefficients (BiquadDesign::highShelf (sampleRate, clampedHz, filterQ, decibelsToGain (clampedDb)));
    airShelfDesign.remember ({ clampedHz, clampedDb });
}

template <typename Curve>
void AxStage::saturate (Curve curve, juce::AudioBuffer<float>& buffer) noexcept
{
    // The per-sample parameters, built from the five smoothed values in the order they are passed.
    struct Shaping
    {
        float inputGain;
        float ceiling;
        float driveGain;
        AxShapeCoefficients coefficients;
        float outputGain;
    };

    auto* const* channels = buffer.getArrayOfWritePointers();
    forEachSmoothedSample (
        buffer.getNumChannels(),
        buffer.getNumSamples(),
        [] (float inputGain, float thresholdGain, float driveGain, float shape, float outputGain) noexcept
        { return Shaping { inputGain, axLimiterCeiling (thresholdGain), driveGain, axShapeCoefficients (shape), outputGain }; },
        [channels, curve] (int channel, int i, const Shaping& s) noexcept
        {
            auto& sample = channels[channel][i];
            // The chain runs input gain, soft limit, drive, curve, then output gain. With input
            // gain 1, ceiling 1 and drive 2, a sample of 1 enters the curve as 0.5 * 2 = 1.0.
            sample = curve (axSoftLimit (sample * s.inputGain, s.ceiling) * s.driveGain, s.coefficients) * s.outputGain;
        },
        inputGainSmoother,
        thresholdGainSmoother,
        driveGainSmoother,
        shapeSmoother,
        outputGainSmoother);
}

VYRE_DSP_HOT_LOOP void AxStage::blendWithDryCopy (juce::AudioBuffer<float>& buffer) noexcept
{
    auto* const* channels = buffer.getArrayOfWritePointers();
    const auto* const* dry = dryCopy.getArrayOfReadPointers();
    forEachSmoothedSample (
        buffer.getNumChannels(),
        buffer.getNumSamples(),
        [] (float mix) noexcept { return mix; },
        [channels, dry] (int channel, int i, float mix) noexcept
        { channels[channel][i] = channels[channel][i] * mix + dry[channel][i] * (1.0f - mix); },
        mixSmoother);
}
} // namespace vyre::dsp
