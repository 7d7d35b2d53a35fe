// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/OutputStage.h"

#include "dsp/Biquad.h"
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
} // namespace

void OutputStage::prepare (const juce::dsp::ProcessSpec& spec, const OutputStageSettings& current)
{
    sampleRate = spec.sampleRate;

    wetLowCut.prepare (spec);

    const auto [highPass, shelf] = KWeighting::compensation (sampleRate);
    for (auto* loudness : { &dryLoudness, &wetLoudness })
    {
        loudness->highPass.prepare (spec);
        loudness->shelf.prepare (spec);
        loudness->highPass.setCoefficients (highPass);
        loudness->shelf.setCoefficients (shelf);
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

void OutputStage::process (const OutputStageSettings& settings,
                           juce::AudioBuffer<float>& wet,
                           const juce::AudioBuffer<float>& dry,
                           juce::AudioBuffer<float>& output,
                           int numOutputChannels) noexcept
{
    designWetLowCut (settings.wetLowcutHz);

    // The dry is measured beside the wet where it has the wet's samples, as it always has in the chain.
    const auto samples = wet.getNumSamples();
    const auto measurable = samples > 0 && dry.getNumSamples() >= samples;
    const auto measuredChannels = measurable ? std::min ({ dry.getNumChannels(), wet.getNumChannels(), wetLowCut.getNumChannels() }) : 0;
    const auto energies = lowCutAndMeasure (wet, dry, measuredChannels);
    if (measuredChannels > 0)
        updateCompensationEstimate (std::clamp (settings.amount, 0.0f, 1.0f), energies, measuredChannels, samples);

    mix (settings, wet, dry, output, numOutputChannels);
}

void OutputStage::designWetLowCut (float frequencyHz) noexcept
{
    const auto designHz = std::clamp (frequencyHz, wetLowCutMinimumHz, maximumDesignFrequency (sampleRate));
    if (wetLowCutDesign.needsDesign ({ designHz }))
    {
        wetLowCut.setCoefficients (BiquadDesign::highPass (sampleRate, designHz, wetLowCutQ));
        wetLowCutDesign.remember ({ designHz });
    }
}

OutputStage::Energies OutputStage::lowCutAndMeasure (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry, int numMeasuredChannels) noexcept
{
    // The wet low-cut, both K-weightings and the energy sums in one pass per channel pair, so that
    // the filters' recursions overlap; the samples stay in double from the low-cut to the sums.
    // The wet's channels beyond the measured ones are only low-cut.
    const auto channels = std::min (wet.getNumChannels(), wetLowCut.getNumChannels());
    const auto samples = wet.getNumSamples();
    if (channels == 0 || samples == 0)
        return {};

    auto* const* wetChannels = wet.getArrayOfWritePointers();
    const auto* const* dryChannels = numMeasuredChannels > 0 ? dry.getArrayOfReadPointers() : nullptr;
    const auto isMeasured = [&] (int channel) { return channel < numMeasuredChannels; };

    Energies energies;
    const auto add = [&energies] (const Energies& more)
    {
        energies.dry += more.dry;
        energies.wet += more.wet;
        energies.cross += more.cross;
    };

    int channel = 0;
    for (; channel + 1 < channels && isMeasured (channel) == isMeasured (channel + 1); channel += 2)
        add (lowCutAndMeasureLanes<2> (wetChannels, dryChannels, channel, samples, isMeasured (channel)));
    for (; channel < channels; ++channel)
        add (lowCutAndMeasureLanes<1> (wetChannels, dryChannels, channel, samples, isMeasured (channel)));

    return energies;
}

template <std::size_t C>
OutputStage::Energies OutputStage::lowCutAndMeasureLanes (float* const* wet, const float* const* dry, int firstChannel, int numSamples, bool measured) noexcept
{
    wet += firstChannel;
    FilterBank* const lowCutBank[] { &wetLowCut };
    Biquad<C> lowCut (lowCutBank, firstChannel);
    if (! measured)
    {
        for (int i = 0; i < numSamples; ++i)
            lowCut.process (Lanes<C>::load (wet, i)).store (wet, i);
        lowCut.keepMemory (lowCutBank, firstChannel);
        return {};
    }

    // The dry and the wet side by side through their K-weightings: the dry's lanes, then the wet's.
    dry += firstChannel;
    FilterBank* const highPassBanks[] { &dryLoudness.highPass, &wetLoudness.highPass };
    FilterBank* const shelfBanks[] { &dryLoudness.shelf, &wetLoudness.shelf };
    Biquad<2 * C> highPass (highPassBanks, firstChannel), shelf (shelfBanks, firstChannel);
    Lanes<2 * C> squares, crosses;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto wetSample = lowCut.process (Lanes<C>::load (wet, i));
        wetSample.store (wet, i);

        const auto weighted = shelf.process (highPass.process (join (Lanes<C>::load (dry, i), wetSample)));
        squares = squares + weighted * weighted;
        crosses = crosses + weighted * swappedHalves (weighted);
    }

    lowCut.keepMemory (lowCutBank, firstChannel);
    highPass.keepMemory (highPassBanks, firstChannel);
    shelf.keepMemory (shelfBanks, firstChannel);
    // Each channel's sum on its own, then the channels in order.
    return { half (squares, 0).sum(), half (squares, 1).sum(), half (crosses, 0).sum() };
}

VYRE_DSP_HOT_LOOP void OutputStage::mix (const OutputStageSettings& settings,
                                         const juce::AudioBuffer<float>& wet,
                                         const juce::AudioBuffer<float>& dry,
                                         juce::AudioBuffer<float>& output,
                                         int numOutputChannels) noexcept
{
    setSmootherTarget (amountSmoother, settings.amount);
    setSmootherTarget (trimSmoother, trimGain.fromDecibels (settings.trimDb));
    const auto dryFactor = settings.wetOnly ? 0.0f : 1.0f;
    const auto targetGain = targetCompensationGain (settings);

    const auto channels = std::min ({ numOutputChannels, output.getNumChannels(), wet.getNumChannels(), dry.getNumChannels() });
    const auto samples = std::min ({ output.getNumSamples(), wet.getNumSamples(), dry.getNumSamples() });
    const auto* const* wetChannels = wet.getArrayOfReadPointers();
    const auto* const* dryChannels = dry.getArrayOfReadPointers();
    // Asked for only when something is written, so that an untouched buffer keeps its silence flag.
    auto* const* outputChannels = channels > 0 && samples > 0 ? output.getArrayOfWritePointers() : nullptr;

    // The compensation ramps linearly from the last block's gain to this block's.
    const auto startGain = appliedCompensationGain;
    appliedCompensationGain = targetGain;
    const auto gainStep = samples > 0 ? (targetGain - startGain) / static_cast<float> (samples) : 0.0f;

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
        {
            const auto mixed = (wetChannels[channel][i] * levels.amount + dryChannels[channel][i] * dryFactor) * levels.trim;
            outputChannels[channel][i] = mixed * (startGain + static_cast<float> (i) * gainStep);
        },
        amountSmoother,
        trimSmoother);
}

float OutputStage::targetCompensationGain (const OutputStageSettings& settings) noexcept
{
    const auto strength = std::clamp (settings.autoGainStrength * percent, 0.0f, 1.0f);
    const auto limitDb = std::clamp (settings.autoGainMaxCompensationDb, 0.0f, maximumCompensationLimitDb);
    const auto compensationDb = std::clamp (strength * compensationEstimateDb, -limitDb, limitDb);
    return decibelsToGain (compensationDb);
}

void OutputStage::updateCompensationEstimate (float amount, const Energies& energies, int numChannels, int numSamples) noexcept
{
    if (energies.dry <= static_cast<double> (numChannels) * static_cast<double> (numSamples) * dryEnergyFloorPerSample)
        return;

    const auto a = static_cast<double> (amount);
    const auto predictedEnergy = energies.dry + 2.0 * a * energies.cross + a * a * energies.wet;
    if (! std::isfinite (predictedEnergy) || predictedEnergy <= predictedEnergyFloor)
        return;

    const auto ratio = static_cast<float> (std::sqrt (energies.dry / predictedEnergy));
    compensationEstimateDb = juce::Decibels::gainToDecibels (ratio, minusInfinityDb);
}
} // namespace vyre::dsp
