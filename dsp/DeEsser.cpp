// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/DeEsser.h"

#include "dsp/Biquad.h"
#include "dsp/Decibels.h"
#include "dsp/OnePole.h"
#include "dsp/Simd.h"

#include <algorithm>
#include <cmath>

namespace vyre::dsp
{
namespace
{
    constexpr float envelopeAttackMs = 1.0f;
    constexpr float envelopeReleaseMs = 10.0f;
    constexpr double secondsPerMillisecond = 0.001;

    constexpr float minimumFrequencyHz = 20.0f;
    constexpr float minimumQ = 0.1f;
    constexpr float minimumRatio = 1.0f;

    // A full band below this power is a noise floor and asks for no reduction.
    constexpr float envelopeFloor = 1.0e-5f;
    constexpr float bandFloorDb = -100.0f;

    // Levels this far below the threshold are told apart by their power ratio alone, with no
    // logarithm; it is a thousand times the rounding of either way.
    constexpr float thresholdMarginDb = 0.01f;

    // Share of the remaining distance the reduction moves per tuned block of 512 samples at 48 kHz.
    constexpr double gainGlidePerTunedBlock = 0.1;

    // The followers' coefficients are worked out in double precision.
    float coefficientForMs (double sampleRate, float timeMs) noexcept
    {
        return static_cast<float> (onePoleCoefficient (sampleRate, timeMs * secondsPerMillisecond));
    }

    float clampedQ (float q) noexcept
    {
        return q > minimumQ ? q : minimumQ;
    }
} // namespace

void EnvelopeFollower::prepare (double sampleRate, float attackMs, float releaseMs) noexcept
{
    if (sampleRate <= 0.0)
        return;

    attackCoefficient = coefficientForMs (sampleRate, attackMs);
    releaseCoefficient = coefficientForMs (sampleRate, releaseMs);
    attackKeep = 1.0f - attackCoefficient;
    releaseKeep = 1.0f - releaseCoefficient;
}

void DeEsser::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    for (auto* envelope : { &bandEnvelope, &fullEnvelope })
        envelope->prepare (sampleRate, envelopeAttackMs, envelopeReleaseMs);

    decisions.prepare (sampleRate);
    glidePerDecision = static_cast<float> (decisions.glidePerInterval (gainGlidePerTunedBlock));
    bell.prepare (spec);
    band.prepare (spec);
    sidechain.assign (spec.maximumBlockSize, 0.0f);
    reset();
}

void DeEsser::reset() noexcept
{
    decisions.reset();
    bandDesign.forget();
    bellDesign.forget();
    bellShapeDesign.forget();
    bell.reset();
    band.reset();
    bandEnvelope.reset();
    fullEnvelope.reset();
    gainReductionDb = 0.0f;
}

void DeEsser::process (const DeEsserSettings& settings, juce::AudioBuffer<float>& buffer) noexcept
{
    processPieces (settings, buffer, [] (FilterBank& designed, juce::AudioBuffer<float>& piece) { designed.process (piece); });
}

bool DeEsser::fits (const juce::AudioBuffer<float>& buffer) const noexcept
{
    // Before prepare the sidechain is empty, so nothing fits.
    const auto samples = buffer.getNumSamples();
    return samples > 0 && samples <= static_cast<int> (sidechain.size());
}

void DeEsser::prepareBlock (const DeEsserSettings& settings, float frequencyHz, bool listens) noexcept
{
    const auto q = clampedQ (settings.q);
    if (listens && bandDesign.needsDesign ({ frequencyHz, q }))
    {
        band.setCoefficients (BiquadDesign::bandPass (sampleRate, frequencyHz, q));
        bandDesign.remember ({ frequencyHz, q });
    }
    designBell (frequencyHz, q);
}

void DeEsser::designBell (float frequencyHz, float q) noexcept
{
    if (! bellDesign.needsDesign ({ frequencyHz, q, gainReductionDb }))
        return;

    if (bellShapeDesign.needsDesign ({ frequencyHz, q }))
    {
        bellDesigner.setFrequency (sampleRate, frequencyHz, q);
        bellShapeDesign.remember ({ frequencyHz, q });
    }
    bell.setCoefficients (bellDesigner.design (decibelsToGain (gainReductionDb)));
    bellDesign.remember ({ frequencyHz, q, gainReductionDb });
}

void DeEsser::decide (const DeEsserSettings& settings, float frequencyHz, bool listens) noexcept
{
    const auto targetDb = listens ? reductionForPowers (settings, bandEnvelope.getValue(), fullEnvelope.getValue()) : 0.0f;
    gainReductionDb += (targetDb - gainReductionDb) * glidePerDecision;
    designBell (frequencyHz, clampedQ (settings.q));
}

float DeEsser::targetReductionDb (const DeEsserSettings& settings, float detectionDb) noexcept
{
    if (! (detectionDb > settings.thresholdDb))
        return 0.0f;

    const auto ratio = std::max (settings.ratio, minimumRatio);
    const auto amountDb = (1.0f - 1.0f / ratio) * (detectionDb - settings.thresholdDb);
    return amountDb > -settings.rangeDb ? settings.rangeDb : -amountDb;
}

float DeEsser::designFrequencyHz (float frequencyHz) const noexcept
{
    return frequencyHz < minimumFrequencyHz ? minimumFrequencyHz : std::min (frequencyHz, maximumDesignFrequency (sampleRate));
}

void DeEsser::fillSidechain (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto channels = buffer.getNumChannels();
    const auto scale = 1.0f / static_cast<float> (std::max (channels, 1));
    auto* sum = sidechain.data();

    // Each sample summed in channel order, then scaled; a pair in one pass.
    if (channels == 2)
    {
        const auto* left = buffer.getReadPointer (0);
        const auto* right = buffer.getReadPointer (1);
        for (int i = 0; i < numSamples; ++i)
            sum[i] = (left[i] + right[i]) * scale;
        return;
    }

    std::fill_n (sum, numSamples, 0.0f);
    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
            sum[i] += samples[i];
    }
    for (int i = 0; i < numSamples; ++i)
        sum[i] *= scale;
}

VYRE_DSP_HOT_LOOP void DeEsser::follow (const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    fillSidechain (buffer, numSamples);

    // The band filter and both followers in one pass, their states in locals, so that the three recursions overlap.
    FilterBank* const bandBank[] { &band };
    Biquad<1, BiquadForm::feedbackLast> bandFilter (bandBank, 0);
    auto bandFollower = bandEnvelope;
    auto fullFollower = fullEnvelope;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto fullSample = sidechain[static_cast<size_t> (i)];
        const auto bandSample = static_cast<float> (bandFilter.process (Lanes<1>::all (fullSample))[0]);
        bandFollower.step (bandSample * bandSample);
        fullFollower.step (fullSample * fullSample);
    }
    bandFilter.keepMemory (bandBank, 0);
    bandEnvelope = bandFollower;
    fullEnvelope = fullFollower;
}

float DeEsser::reductionForPowers (const DeEsserSettings& settings, float bandPower, float fullPower) noexcept
{
    if (fullPower < envelopeFloor)
        return 0.0f;

    if (bandPower < envelopeFloor)
        return targetReductionDb (settings, bandFloorDb - powerToDecibels (fullPower));

    // A power ratio of x dB is the gain of 2x dB.
    if (bandPower < fullPower * clearlyBelowThresholdRatio.fromDecibels (2.0f * (settings.thresholdDb - thresholdMarginDb)))
        return 0.0f;

    return targetReductionDb (settings, powerToDecibels (bandPower) - powerToDecibels (fullPower));
}

} // namespace vyre::dsp
