// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/OutputStage.h"

#include "dsp/Biquad.h"
#include "dsp/Decibels.h"
#include "dsp/KWeighting.h"

#include <cmath>
#include <utility>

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
    holdCompensationGain();
    decisions.prepare (sampleRate);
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
    holdCompensationGain();
    decisions.reset();
    intervalEnergies = {};
    windowEnergies.fill ({});
    oldestInterval = 0;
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
    setSmootherTarget (amountSmoother, settings.amount);
    setSmootherTarget (trimSmoother, trimGain.fromDecibels (settings.trimDb));

    // The dry is measured beside the wet where it has the wet's samples, as it always has in the chain.
    const auto samples = wet.getNumSamples();
    const auto measurable = samples > 0 && dry.getNumSamples() >= samples;
    const auto measuredChannels = measurable ? std::min ({ dry.getNumChannels(), wet.getNumChannels(), wetLowCut.getNumChannels() }) : 0;
    decisions.forEachPiece (samples, [&] (int start, int length, bool decides)
    {
        intervalEnergies += lowCutAndMeasure (wet, dry, measuredChannels, { start, length });
        mix (settings, wet, dry, output, numOutputChannels, { start, length });
        if (decides)
            decide (settings, measuredChannels);
    });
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

OutputStage::Energies OutputStage::lowCutAndMeasure (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry, int numMeasuredChannels, Piece piece) noexcept
{
    // The wet low-cut, both K-weightings and the energy sums in one pass per channel pair, so that
    // the filters' recursions overlap; the samples stay in double from the low-cut to the sums.
    // The wet's channels beyond the measured ones are only low-cut.
    const auto channels = std::min (wet.getNumChannels(), wetLowCut.getNumChannels());
    if (channels == 0 || piece.numSamples == 0)
        return {};

    auto* const* wetChannels = wet.getArrayOfWritePointers();
    const auto* const* dryChannels = numMeasuredChannels > 0 ? dry.getArrayOfReadPointers() : nullptr;
    const auto isMeasured = [&] (int channel) { return channel < numMeasuredChannels; };

    Energies energies;
    int channel = 0;
    for (; channel + 1 < channels && isMeasured (channel) == isMeasured (channel + 1); channel += 2)
        energies += lowCutAndMeasureLanes<2> (wetChannels, dryChannels, channel, piece, isMeasured (channel));
    for (; channel < channels; ++channel)
        energies += lowCutAndMeasureLanes<1> (wetChannels, dryChannels, channel, piece, isMeasured (channel));

    return energies;
}

template <std::size_t C>
OutputStage::Energies OutputStage::lowCutAndMeasureLanes (float* const* wet, const float* const* dry, int firstChannel, Piece piece, bool measured) noexcept
{
    const auto end = piece.start + piece.numSamples;
    wet += firstChannel;
    FilterBank* const lowCutBank[] { &wetLowCut };
    Biquad<C> lowCut (lowCutBank, firstChannel);
    if (! measured)
    {
        for (int i = piece.start; i < end; ++i)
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
    for (int i = piece.start; i < end; ++i)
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
                                         int numOutputChannels,
                                         Piece piece) noexcept
{
    const auto dryFactor = settings.wetOnly ? 0.0f : 1.0f;
    const auto channels = std::min ({ numOutputChannels, output.getNumChannels(), wet.getNumChannels(), dry.getNumChannels() });
    const auto samples = std::min ({ output.getNumSamples(), wet.getNumSamples(), dry.getNumSamples() });
    const auto length = std::clamp (samples - piece.start, 0, piece.numSamples);
    const auto* const* wetChannels = wet.getArrayOfReadPointers();
    const auto* const* dryChannels = dry.getArrayOfReadPointers();
    // Asked for only when something is written, so that an untouched buffer keeps its silence flag.
    auto* const* outputChannels = channels > 0 && length > 0 ? output.getArrayOfWritePointers() : nullptr;

    // The compensation ramps linearly across the interval; each sample's gain follows from its place in it alone.
    const auto startGain = rampStartGain;
    const auto gainStep = compensationStepPerSample();
    const auto firstPosition = decisions.getPosition();
    const auto start = piece.start;

    struct Levels
    {
        float amount;
        float trim;
    };

    forEachSmoothedSample (
        channels,
        length,
        [] (float amount, float trim) noexcept { return Levels { amount, trim }; },
        [=] (int channel, int i, const Levels& levels) noexcept
        {
            const auto k = start + i;
            const auto mixed = (wetChannels[channel][k] * levels.amount + dryChannels[channel][k] * dryFactor) * levels.trim;
            outputChannels[channel][k] = mixed * (startGain + static_cast<float> (firstPosition + i) * gainStep);
        },
        amountSmoother,
        trimSmoother);
}

void OutputStage::decide (const OutputStageSettings& settings, int numMeasuredChannels) noexcept
{
    windowEnergies[oldestInterval] = std::exchange (intervalEnergies, {});
    oldestInterval = (oldestInterval + 1) % windowIntervals;
    if (numMeasuredChannels > 0)
    {
        Energies window;
        for (const auto& energies : windowEnergies)
            window += energies;
        const auto windowSamples = static_cast<int> (windowIntervals) * decisions.getIntervalSamples();
        updateCompensationEstimate (std::clamp (settings.amount, 0.0f, 1.0f), window, numMeasuredChannels, windowSamples);
    }

    rampStartGain = rampTargetGain;
    rampTargetGain = targetCompensationGain (settings);
}

float OutputStage::compensationStepPerSample() const noexcept
{
    return (rampTargetGain - rampStartGain) / static_cast<float> (decisions.getIntervalSamples());
}

float OutputStage::compensationGainAt (int position) const noexcept
{
    return rampStartGain + static_cast<float> (position) * compensationStepPerSample();
}

void OutputStage::holdCompensationGain() noexcept
{
    rampStartGain = rampTargetGain = getAppliedCompensationGain();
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
