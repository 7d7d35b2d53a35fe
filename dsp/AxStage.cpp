#include "dsp/AxStage.h"

#include "dsp/Decibels.h"

#include <cmath>

namespace vyre::dsp
{
namespace
{
    constexpr float filterQ = 0.707f;
    constexpr float frequencyToleranceHz = 0.1f;

    // The tone control sweeps a high shelf from 2200 Hz, -4 dB to 9000 Hz, +7 dB.
    constexpr float toneShelfLowestHz = 2200.0f;
    constexpr float toneShelfSpanHz = 6800.0f;
    constexpr float toneShelfLowestGainDb = -4.0f;
    constexpr float toneShelfSpanDb = 11.0f;
    constexpr float toneTolerance = 0.0001f;

    constexpr float minimumAirFrequencyHz = 20.0f;
    constexpr float maximumAirGainDb = 12.0f;
    constexpr float airGainToleranceDb = 0.01f;

    constexpr float limiterCeilingFloor = 0.001f;

    constexpr int numGenerators = 5;

    // A shape coefficient's values at shape 0 and shape 1.
    struct ShapeRange
    {
        float atZero;
        float atOne;

        float at (float shape) const noexcept { return atZero + (atOne - atZero) * shape; }
    };

    constexpr ShapeRange rectifierNegativeRatio { 0.08f, 0.38f };
    constexpr ShapeRange tubeGain { 1.15f, 1.85f };
    constexpr ShapeRange asymmetry { 0.18f, 0.72f };
    constexpr ShapeRange diodeSteepness { 1.8f, 4.4f };
    constexpr ShapeRange triodeCurve { 0.25f, 0.85f };
    constexpr ShapeRange triodeLeak { 0.12f, 0.32f };
    constexpr ShapeRange legacyOffset { 0.0f, 0.85f };

    // Saturating curve with slope 1 at 0 that approaches +-1.
    float shaper (float u) noexcept
    {
        return u / (1.0f + std::abs (u));
    }

    // Each curve is its own type, so that a loop over a block is compiled once per curve.
    constexpr auto softRectifier = [] (float x, const AxShapeCoefficients& c) noexcept
    {
        return shaper (std::max (x, 0.0f)) - c.rectifierNegativeRatio * shaper (std::max (-x, 0.0f));
    };

    constexpr auto biasedTube = [] (float x, const AxShapeCoefficients& c) noexcept
    {
        return shaper (c.tubeGain * x + c.tubeBias) - c.tubeBiasShaped;
    };

    // Anything that is not >= 0, NaN included, takes the negative branch.
    constexpr auto diodePair = [] (float x, const AxShapeCoefficients& c) noexcept
    {
        const auto rise = 1.0f - std::exp (-c.diodeSteepness * std::abs (x));
        return x >= 0.0f ? rise : -c.diodeNegativeRatio * rise;
    };

    constexpr auto triodeBend = [] (float x, const AxShapeCoefficients& c) noexcept
    {
        const auto bent = x + c.triodeCurve * x * x;
        return shaper (bent) - c.triodeLeak * x;
    };

    constexpr auto legacyAsym = [] (float x, const AxShapeCoefficients& c) noexcept
    {
        return shaper (x) + c.shape * (shaper (x + c.legacyOffset) - c.legacyOffsetShaped - shaper (x));
    };

    // Calls visit with the curve of a generator index; indexes outside 1 to 4 select the soft rectifier.
    template <typename Visitor>
    decltype (auto) withGenerator (int generatorIndex, Visitor&& visit) noexcept
    {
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
        return requestedHz < 0.0f ? 0.0f : std::min (requestedHz, maximumDesignFrequency (sampleRate));
    }
} // namespace

int axGeneratorIndex (float choiceValue) noexcept
{
    // Every value outside the table, NaN included, selects the fallback, so only values inside it need truncating.
    constexpr auto tableEnd = static_cast<float> (numGenerators);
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
    return withGenerator (generatorIndex, [&] (auto curve) { return curve (x, coefficients); });
}

float axLimiterCeiling (float thresholdGain) noexcept
{
    return std::max (thresholdGain, limiterCeilingFloor);
}

float axSoftLimit (float x, float ceiling) noexcept
{
    return ceiling * shaper (x / ceiling);
}

void AxStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    for (auto* bank : { &preHighPass, &toneShelf, &airShelf, &postLowCut })
        bank->prepare (spec);

    dryCopy.setSize (static_cast<int> (std::max<juce::uint32> (1, spec.numChannels)), static_cast<int> (spec.maximumBlockSize));

    for (auto* smoother : { &mixSmoother, &inputGainSmoother, &thresholdGainSmoother, &driveGainSmoother, &shapeSmoother, &outputGainSmoother })
        prepareSmoother (*smoother, sampleRate);

    // Designs made for another sample rate are wrong at this one.
    designCache = {};
}

void AxStage::reset() noexcept
{
    for (auto* bank : { &preHighPass, &toneShelf, &airShelf, &postLowCut })
        bank->reset();
}

void AxStage::process (const AxStageSettings& settings, juce::AudioBuffer<float>& buffer) noexcept
{
    if (! settings.enabled)
        return;

    keepDryCopy (buffer);
    setSmootherTargets (settings);
    updateDesigns (settings);

    // Neighbouring filters run in one pass; each high-pass only when it is set above 0.
    FilterBank* const beforeSaturation[] { &preHighPass, &toneShelf };
    FilterBank::processInSeries (std::span (beforeSaturation).last (settings.preHighpassHz > 0.0f ? 2 : 1), buffer);
    withGenerator (axGeneratorIndex (settings.generatorMode), [&] (auto curve) { saturate (curve, buffer); });
    FilterBank* const afterSaturation[] { &airShelf, &postLowCut };
    FilterBank::processInSeries (std::span (afterSaturation).first (settings.postLowcutHz > 0.0f ? 2 : 1), buffer);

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
        default: return postLowCut.getCoefficients();
    }
}

void AxStage::keepDryCopy (const juce::AudioBuffer<float>& buffer) noexcept
{
    // Reallocates only for a block longer or wider than any before.
    dryCopy.makeCopyOf (buffer, true);
}

void AxStage::setSmootherTargets (const AxStageSettings& settings) noexcept
{
    mixSmoother.setTargetValue (settings.amount);
    inputGainSmoother.setTargetValue (decibelsToGain (settings.inputCalibrationDb));
    thresholdGainSmoother.setTargetValue (decibelsToGain (settings.limiterThresholdDb));
    driveGainSmoother.setTargetValue (decibelsToGain (settings.saturationDriveDb));
    shapeSmoother.setTargetValue (settings.saturationShape);
    outputGainSmoother.setTargetValue (decibelsToGain (settings.outputDb));
}

void AxStage::updateDesigns (const AxStageSettings& settings) noexcept
{
    updateHighPass (preHighPass, designCache.preHighpassHz, settings.preHighpassHz);
    updateToneShelf (settings.tone);
    updateAirShelf (settings.airFreqHz, settings.airGainDb);
    updateHighPass (postLowCut, designCache.postLowcutHz, settings.postLowcutHz);
}

void AxStage::updateHighPass (FilterBank& bank, float& cachedHz, float requestedHz) noexcept
{
    const auto frequencyHz = highPassFrequency (requestedHz, sampleRate);
    if (frequencyHz <= 0.0f)
    {
        // Off: the bank does not run, so its old design can stay.
        cachedHz = frequencyHz;
        return;
    }

    if (std::abs (frequencyHz - cachedHz) > frequencyToleranceHz)
    {
        bank.setCoefficients (BiquadDesign::highPass (sampleRate, frequencyHz, filterQ));
        cachedHz = frequencyHz;
    }
}

void AxStage::updateToneShelf (float tone) noexcept
{
    const auto position = std::clamp (tone, 0.0f, 1.0f);
    if (std::abs (position - designCache.tone) <= toneTolerance)
        return;

    // The sweep's top end lies above Nyquist at low sample rates.
    const auto frequencyHz = std::min (toneShelfLowestHz + toneShelfSpanHz * position, maximumDesignFrequency (sampleRate));
    const auto gainDb = toneShelfLowestGainDb + toneShelfSpanDb * position;
    toneShelf.setCoefficients (BiquadDesign::highShelf (sampleRate, frequencyHz, filterQ, decibelsToGain (gainDb)));
    designCache.tone = position;
}

void AxStage::updateAirShelf (float frequencyHz, float gainDb) noexcept
{
    const auto clampedHz = std::max (minimumAirFrequencyHz, std::min (frequencyHz, maximumDesignFrequency (sampleRate)));
    const auto clampedDb = std::clamp (gainDb, -maximumAirGainDb, maximumAirGainDb);
    if (std::abs (clampedHz - designCache.airFreqHz) <= frequencyToleranceHz
        && std::abs (clampedDb - designCache.airGainDb) <= airGainToleranceDb)
        return;

    airShelf.setCoefficients (BiquadDesign::highShelf (sampleRate, clampedHz, filterQ, decibelsToGain (clampedDb)));
    designCache.airFreqHz = clampedHz;
    designCache.airGainDb = clampedDb;
}

bool AxStage::saturationSmoothersAtRest() const noexcept
{
    return ! (inputGainSmoother.isSmoothing() || thresholdGainSmoother.isSmoothing() || driveGainSmoother.isSmoothing()
              || shapeSmoother.isSmoothing() || outputGainSmoother.isSmoothing());
}

template <typename Curve>
void AxStage::saturate (Curve curve, juce::AudioBuffer<float>& buffer) noexcept
{
    auto* const* channels = buffer.getArrayOfWritePointers();
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    const auto shapeSample = [curve] (float sample, float inputGain, float ceiling, float driveGain,
                                      const AxShapeCoefficients& coefficients, float outputGain) noexcept
    {
        return curve (axSoftLimit (sample * inputGain, ceiling) * driveGain, coefficients) * outputGain;
    };

    if (saturationSmoothersAtRest())
    {
        // A smoother at rest yields its target for every sample, so the block runs on constants, channel by channel.
        const auto inputGain = inputGainSmoother.getTargetValue();
        const auto ceiling = axLimiterCeiling (thresholdGainSmoother.getTargetValue());
        const auto driveGain = driveGainSmoother.getTargetValue();
        const auto coefficients = axShapeCoefficients (shapeSmoother.getTargetValue());
        const auto outputGain = outputGainSmoother.getTargetValue();

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* samples = channels[channel];
            for (int i = 0; i < numSamples; ++i)
                samples[i] = shapeSample (samples[i], inputGain, ceiling, driveGain, coefficients, outputGain);
        }
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto inputGain = inputGainSmoother.getNextValue();
        const auto ceiling = axLimiterCeiling (thresholdGainSmoother.getNextValue());
        const auto driveGain = driveGainSmoother.getNextValue();
        const auto coefficients = axShapeCoefficients (shapeSmoother.getNextValue());
        const auto outputGain = outputGainSmoother.getNextValue();

        for (int channel = 0; channel < numChannels; ++channel)
            channels[channel][i] = shapeSample (channels[channel][i], inputGain, ceiling, driveGain, coefficients, outputGain);
    }
}

void AxStage::blendWithDryCopy (juce::AudioBuffer<float>& buffer) noexcept
{
    auto* const* channels = buffer.getArrayOfWritePointers();
    const auto* const* dry = dryCopy.getArrayOfReadPointers();
    const auto numChannels = std::min (buffer.getNumChannels(), dryCopy.getNumChannels());
    const auto numSamples = buffer.getNumSamples();
    const auto blend = [] (float processed, float drySample, float mix) noexcept { return processed * mix + drySample * (1.0f - mix); };

    if (! mixSmoother.isSmoothing())
    {
        // At rest the mix is the same for every sample, so the block blends channel by channel.
        const auto mix = mixSmoother.getTargetValue();
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                channels[channel][i] = blend (channels[channel][i], dry[channel][i], mix);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto mix = mixSmoother.getNextValue();
        for (int channel = 0; channel < numChannels; ++channel)
            channels[channel][i] = blend (channels[channel][i], dry[channel][i], mix);
    }
}
} // namespace vyre::dsp
