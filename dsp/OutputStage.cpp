#include "dsp/OutputStage.h"

#include "dsp/Decibels.h"
#include "dsp/KWeighting.h"

#include <cmath>

namespace vyre::dsp
{
namespace
{
    constexpr float wetLowCutMinimumHz = 20.0f;
    constexpr float wetLowCutQ = 0.707f;

    constexpr double dryEnergyFloorPerSample = 1.0e-10;
    constexpr double predictedEnergyFloor = 1.0e-20;
    constexpr float maximumCompensationLimitDb = 24.0f;
    constexpr float percent = 0.01f;

    // The first numChannels x numSamples of a buffer, without touching its allocation.
    juce::AudioBuffer<float> regionOf (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
    {
        return { buffer.getArrayOfWritePointers(), numChannels, numSamples };
    }

    void copyOrClear (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination) noexcept
    {
        for (int channel = 0; channel < destination.getNumChannels(); ++channel)
        {
            if (source.hasBeenCleared())
                juce::FloatVectorOperations::clear (destination.getWritePointer (channel), destination.getNumSamples());
            else
                juce::FloatVectorOperations::copy (destination.getWritePointer (channel), source.getReadPointer (channel), destination.getNumSamples());
        }
    }
} // namespace

void OutputStage::prepare (const juce::dsp::ProcessSpec& spec, const OutputStageSettings& current)
{
    sampleRate = spec.sampleRate;
    const auto maximumBlockSize = static_cast<int> (spec.maximumBlockSize);
    const auto channels = static_cast<int> (std::max<juce::uint32> (1, spec.numChannels));

    wetLowCut.prepare (spec);

    const auto [highPass, shelf] = KWeighting::compensation (sampleRate);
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
    reset (current);
}

void OutputStage::reset (const OutputStageSettings& current) noexcept
{
    wetLowCut.reset();
    wetLowCutDesign.forget();
    for (auto* loudness : { &dryLoudness, &wetLoudness })
    {
        loudness->highPass.reset();
        loudness->shelf.reset();
    }
    snapSmoother (amountSmoother, current.amount);
    snapSmoother (trimSmoother, decibelsToGain (current.trimDb));
}

bool OutputStage::fits (const juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry) const noexcept
{
    const auto& room = dryLoudness.buffer;
    return std::min (dry.getNumChannels(), wet.getNumChannels()) <= room.getNumChannels()
        && std::min (dry.getNumSamples(), wet.getNumSamples()) <= room.getNumSamples();
}

void OutputStage::process (const OutputStageSettings& settings,
                           juce::AudioBuffer<float>& wet,
                           const juce::AudioBuffer<float>& dry,
                           juce::AudioBuffer<float>& output,
                           int numOutputChannels) noexcept
{
    if (! fits (wet, dry))
        return;

    runWetLowCut (settings.wetLowcutHz, wet);
    mix (settings, wet, dry, output, numOutputChannels);
}

void OutputStage::runWetLowCut (float frequencyHz, juce::AudioBuffer<float>& wet) noexcept
{
    const auto designHz = std::clamp (frequencyHz, wetLowCutMinimumHz, maximumDesignFrequency (sampleRate));
    if (wetLowCutDesign.needsDesign ({ designHz }))
    {
        wetLowCut.setCoefficients (BiquadDesign::highPass (sampleRate, designHz, wetLowCutQ));
        wetLowCutDesign.remember ({ designHz });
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

    struct Levels
    {
        float amount;
        float trim;
    };

    forEachSmoothedSample (
        channels,
        samples,
        [] (float amount, float trim) noexcept { return Levels { amount, trim }; },
        [=] (int channel, int i, const Levels& levels) noexcept
        { outputChannels[channel][i] = (wetChannels[channel][i] * levels.amount + dryChannels[channel][i] * dryFactor) * levels.trim; },
        amountSmoother,
        trimSmoother);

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
    return decibelsToGain (compensationDb);
}

void OutputStage::measureCompensation (float amount, const juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry) noexcept
{
    const auto channels = std::min (dry.getNumChannels(), wet.getNumChannels());
    const auto samples = std::min (dry.getNumSamples(), wet.getNumSamples());

    auto dryWeighted = regionOf (dryLoudness.buffer, channels, samples);
    auto wetWeighted = regionOf (wetLoudness.buffer, channels, samples);
    copyOrClear (dry, dryWeighted);
    copyOrClear (wet, wetWeighted);
    FilterBank* const dryKWeighting[] { &dryLoudness.highPass, &dryLoudness.shelf };
    FilterBank* const wetKWeighting[] { &wetLoudness.highPass, &wetLoudness.shelf };
    FilterBank::processInSeriesTogether (dryKWeighting, dryWeighted, wetKWeighting, wetWeighted);

    double dryEnergy = 0.0, wetEnergy = 0.0, crossEnergy = 0.0;
    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* d = dryWeighted.getReadPointer (channel);
        const auto* w = wetWeighted.getReadPointer (channel);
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
    compensationEstimateDb = juce::Decibels::gainToDecibels (ratio, minusInfinityDb);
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
