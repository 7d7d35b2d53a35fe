#include "dsp/OutputStage.h"

#include "dsp/Decibels.h"

#include <cmath>

namespace vyre::dsp
{
namespace
{
    constexpr float meterAttackSeconds = 0.005f;
    constexpr float meterReleaseSeconds = 0.4f;

    constexpr float wetLowCutMinimumHz = 20.0f;
    constexpr float wetLowCutQ = 0.707f;
    constexpr float designToleranceHz = 0.1f;

    // K-weighting of ITU-R BS.1770 with rounded design values.
    constexpr float kWeightingHighPassHz = 38.0f;
    constexpr float kWeightingHighPassQ = 0.5f;
    constexpr float kWeightingShelfHz = 1682.0f;
    constexpr float kWeightingShelfQ = 0.707f;
    constexpr float kWeightingShelfGainDb = 4.0f;

    constexpr double dryEnergyFloorPerSample = 1.0e-10;
    constexpr double predictedEnergyFloor = 1.0e-20;
    constexpr float maximumCompensationLimitDb = 24.0f;
    constexpr float percent = 0.01f;

    // The largest finite magnitude: one infinite or NaN sample must not hold the meter's level for good.
    float finitePeak (const float* samples, int numSamples) noexcept
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (samples, numSamples);
        const auto peak = std::max (-range.getStart(), range.getEnd());
        if (std::isfinite (peak))
            return peak;

        float finiteMaximum = 0.0f;
        for (int i = 0; i < numSamples; ++i)
            if (std::isfinite (samples[i]))
                finiteMaximum = std::max (finiteMaximum, std::abs (samples[i]));
        return finiteMaximum;
    }

    void copyOrClear (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, int channels, int samples) noexcept
    {
        destination.setSize (channels, samples, false, false, true);
        for (int channel = 0; channel < channels; ++channel)
        {
            if (source.hasBeenCleared())
                juce::FloatVectorOperations::clear (destination.getWritePointer (channel), samples);
            else
                juce::FloatVectorOperations::copy (destination.getWritePointer (channel), source.getReadPointer (channel), samples);
        }
    }
} // namespace

void LevelMeter::prepare (double sampleRate, int maximumBlockSize) noexcept
{
    const auto blockRate = static_cast<float> (sampleRate) / static_cast<float> (std::max (1, maximumBlockSize));
    attack = std::exp (-1.0f / (blockRate * meterAttackSeconds));
    release = std::exp (-1.0f / (blockRate * meterReleaseSeconds));
}

void LevelMeter::reset() noexcept
{
    level = 0.0f;
    levelDb.store (minusInfinityDb, std::memory_order_relaxed);
}

void LevelMeter::update (const juce::AudioBuffer<float>& buffer) noexcept
{
    float peak = 0.0f;
    if (! buffer.hasBeenCleared())
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            peak = std::max (peak, finitePeak (buffer.getReadPointer (channel), buffer.getNumSamples()));

    if (peak >= level)
        level = peak + (level - peak) * attack;
    else
        level = level * release;

    levelDb.store (gainToDecibels (level), std::memory_order_relaxed);
}

void OutputStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    const auto maximumBlockSize = static_cast<int> (spec.maximumBlockSize);
    const auto channels = static_cast<int> (std::max<juce::uint32> (1, spec.numChannels));

    inputMeter.prepare (sampleRate, maximumBlockSize);
    outputMeter.prepare (sampleRate, maximumBlockSize);

    wetLowCut.prepare (spec);

    const auto highPass = BiquadDesign::highPass (sampleRate, kWeightingHighPassHz, kWeightingHighPassQ);
    const auto shelf = BiquadDesign::highShelf (sampleRate, kWeightingShelfHz, kWeightingShelfQ, decibelsToGain (kWeightingShelfGainDb));
    for (auto* loudness : { &dryLoudness, &wetLoudness })
    {
        loudness->highPass.prepare (spec);
        loudness->shelf.prepare (spec);
        loudness->highPass.setCoefficients (highPass);
        loudness->shelf.setCoefficients (shelf);
        loudness->buffer.setSize (channels, maximumBlockSize);
    }

    prepareSmoother (amountSmoother, sampleRate);
    prepareSmoother (trimSmoother, sampleRate);
}

void OutputStage::reset() noexcept
{
    inputMeter.reset();
    outputMeter.reset();
    wetLowCut.reset();
    wetLowCutDesignHz = -1.0f;
    for (auto* loudness : { &dryLoudness, &wetLoudness })
    {
        loudness->highPass.reset();
        loudness->shelf.reset();
    }
}

void OutputStage::snapSmoothers (float amount, float trimDb) noexcept
{
    snapSmoother (amountSmoother, amount);
    snapSmoother (trimSmoother, decibelsToGain (trimDb));
}

void OutputStage::process (const OutputStageSettings& settings,
                           juce::AudioBuffer<float>& wet,
                           const juce::AudioBuffer<float>& dry,
                           juce::AudioBuffer<float>& output,
                           int numOutputChannels) noexcept
{
    runWetLowCut (settings.wetLowcutHz, wet);
    mix (settings, wet, dry, output, numOutputChannels);
}

void OutputStage::runWetLowCut (float frequencyHz, juce::AudioBuffer<float>& wet) noexcept
{
    const auto designHz = std::clamp (frequencyHz, wetLowCutMinimumHz, maximumDesignFrequency (sampleRate));
    if (std::abs (designHz - wetLowCutDesignHz) > designToleranceHz)
    {
        wetLowCut.setCoefficients (BiquadDesign::highPass (sampleRate, designHz, wetLowCutQ));
        wetLowCutDesignHz = designHz;
    }
    wetLowCut.process (wet);
}

void OutputStage::mix (const OutputStageSettings& settings,
                       const juce::AudioBuffer<float>& wet,
                       const juce::AudioBuffer<float>& dry,
                       juce::AudioBuffer<float>& output,
                       int numOutputChannels) noexcept
{
    amountSmoother.setTargetValue (settings.amount);
    trimSmoother.setTargetValue (decibelsToGain (settings.trimDb));
    const auto dryFactor = settings.wetOnly ? 0.0f : 1.0f;
    const auto targetGain = targetCompensationGain (settings, wet, dry);

    const auto channels = std::min ({ numOutputChannels, output.getNumChannels(), wet.getNumChannels(), dry.getNumChannels() });
    const auto samples = std::min ({ output.getNumSamples(), wet.getNumSamples(), dry.getNumSamples() });
    const auto* const* wetChannels = wet.getArrayOfReadPointers();
    const auto* const* dryChannels = dry.getArrayOfReadPointers();
    // Asked for only when something is written, so that an untouched buffer keeps its silence flag.
    auto* const* outputChannels = channels > 0 && samples > 0 ? output.getArrayOfWritePointers() : nullptr;
    const auto mixSample = [dryFactor] (float wetSample, float drySample, float amount, float trim) noexcept
    {
        return (wetSample * amount + drySample * dryFactor) * trim;
    };

    if (! (amountSmoother.isSmoothing() || trimSmoother.isSmoothing()))
    {
        // Both smoothers at rest yield their targets for every sample: the block mixes with constants, channel by channel.
        const auto amount = amountSmoother.getTargetValue();
        const auto trim = trimSmoother.getTargetValue();
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < samples; ++i)
                outputChannels[channel][i] = mixSample (wetChannels[channel][i], dryChannels[channel][i], amount, trim);
    }
    else
    {
        for (int i = 0; i < samples; ++i)
        {
            const auto amount = amountSmoother.getNextValue();
            const auto trim = trimSmoother.getNextValue();
            for (int channel = 0; channel < channels; ++channel)
                outputChannels[channel][i] = mixSample (wetChannels[channel][i], dryChannels[channel][i], amount, trim);
        }
    }

    applyCompensationRamp (targetGain, output);
}

float OutputStage::targetCompensationGain (const OutputStageSettings& settings,
                                           const juce::AudioBuffer<float>& wet,
                                           const juce::AudioBuffer<float>& dry) noexcept
{
    const auto hasAudio = [] (const juce::AudioBuffer<float>& b) { return b.getNumChannels() > 0 && b.getNumSamples() > 0; };
    if (hasAudio (dry) && hasAudio (wet))
        measureCompensation (std::clamp (settings.amount, 0.0f, 1.0f), wet, dry);

    const auto strength = std::clamp (settings.autoGainStrength * percent, 0.0f, 1.0f);
    const auto limitDb = std::clamp (settings.autoGainMaxCompensationDb, 0.0f, maximumCompensationLimitDb);
    const auto compensationDb = std::clamp (strength * compensationEstimateDb, -limitDb, limitDb);
    return std::pow (10.0f, compensationDb / 20.0f);
}

void OutputStage::measureCompensation (float amount, const juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry) noexcept
{
    const auto channels = std::min (dry.getNumChannels(), wet.getNumChannels());
    const auto samples = std::min (dry.getNumSamples(), wet.getNumSamples());

    copyOrClear (dry, dryLoudness.buffer, channels, samples);
    copyOrClear (wet, wetLoudness.buffer, channels, samples);
    for (auto* loudness : { &dryLoudness, &wetLoudness })
    {
        FilterBank* const kWeighting[] { &loudness->highPass, &loudness->shelf };
        FilterBank::processInSeries (kWeighting, loudness->buffer);
    }

    double dryEnergy = 0.0, wetEnergy = 0.0, crossEnergy = 0.0;
    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* d = dryLoudness.buffer.getReadPointer (channel);
        const auto* w = wetLoudness.buffer.getReadPointer (channel);
        for (int i = 0; i < samples; ++i)
        {
            const auto dd = static_cast<double> (d[i]);
            const auto ww = static_cast<double> (w[i]);
            dryEnergy += dd * dd;
            wetEnergy += ww * ww;
            crossEnergy += dd * ww;
        }
    }

    if (dryEnergy <= static_cast<double> (channels) * static_cast<double> (samples) * dryEnergyFloorPerSample)
        return;

    const auto a = static_cast<double> (amount);
    const auto predictedEnergy = dryEnergy + 2.0 * a * crossEnergy + a * a * wetEnergy;
    if (! std::isfinite (predictedEnergy) || predictedEnergy <= predictedEnergyFloor)
        return;

    const auto ratio = static_cast<float> (std::sqrt (dryEnergy / predictedEnergy));
    compensationEstimateDb = gainToDecibels (ratio);
}

void OutputStage::applyCompensationRamp (float targetGain, juce::AudioBuffer<float>& output) noexcept
{
    const auto startGain = appliedCompensationGain;
    appliedCompensationGain = targetGain;

    const auto samples = output.getNumSamples();
    if (output.getNumChannels() == 0 || samples <= 0 || output.hasBeenCleared())
        return;

    const auto step = (targetGain - startGain) / static_cast<float> (samples);
    for (int channel = 0; channel < output.getNumChannels(); ++channel)
    {
        auto* samplesOut = output.getWritePointer (channel);
        for (int k = 0; k < samples; ++k)
            samplesOut[k] *= startGain + static_cast<float> (k) * step;
    }
}
} // namespace vyre::dsp
