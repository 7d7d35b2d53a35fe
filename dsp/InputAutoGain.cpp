// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/InputAutoGain.h"

#include "dsp/Decibels.h"
#include "dsp/FastMath.h"
#include "dsp/OnePole.h"
#include "dsp/Simd.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vyre::dsp
{
namespace
{
    constexpr float secondsPerMillisecond = 0.001f;
    // Keeps the exponents finite when a time is set to its minimum.
    constexpr float shortestTimeSeconds = 0.0001f;

    // Guards the undo's division; the gain itself never gets near it.
    constexpr float smallestUndoGain = 1.0e-6f;

    // 10 log10 (p) = 10 log10 (2) x log2 (p); 10^(dB / 20) = 2^(dB x log2 (10) / 20).
    constexpr double decibelsPerOctaveOfPower = 3.0102999566398120;
    constexpr double octavesPerDecibelOfGain = 0.16609640474436813;

    // powerToDecibels, per sample, by a polynomial within 1e-9 of the exact value.
    VYRE_DSP_HOT_LOOP void powerLevelsDb (const double* powers, double* levelsDb, int numSamples) noexcept
    {
        fastLog2 (powers, levelsDb, numSamples);
        for (int i = 0; i < numSamples; ++i)
            levelsDb[i] = powers[i] > static_cast<double> (silencePower) ? decibelsPerOctaveOfPower * levelsDb[i] : static_cast<double> (silenceDb);
    }

    // decibelsToGain, per sample, by a polynomial within 1e-9 of the exact value; octaves is scratch.
    VYRE_DSP_HOT_LOOP void gainsOf (const double* decibels, double* octaves, float* gains, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            octaves[i] = octavesPerDecibelOfGain * decibels[i];
        fastExp2 (octaves, octaves, numSamples);
        for (int i = 0; i < numSamples; ++i)
            gains[i] = decibels[i] > static_cast<double> (minusInfinityDb) ? static_cast<float> (octaves[i]) : 0.0f;
    }

    // In double precision: in float, 1 - exp (-1 / (fs t)) keeps only a few digits at high rates.
    double coefficientForMs (double sampleRate, float timeMs) noexcept
    {
        return onePoleCoefficient (sampleRate, static_cast<double> (std::max (timeMs * secondsPerMillisecond, shortestTimeSeconds)));
    }

    // Below the freeze threshold the gain holds.
    bool freezes (const InputAutoGainSettings& settings, double levelDb) noexcept
    {
        return levelDb < settings.freezeThresholdDb;
    }

    // Above the freeze threshold the gain heads for the target within the limits.
    double desiredGainDb (const InputAutoGainSettings& settings, double levelDb) noexcept
    {
        const auto towardsTarget = settings.targetDb - levelDb;
        if (towardsTarget < -settings.maxAttenuationDb)
            return -settings.maxAttenuationDb;
        return std::min (static_cast<double> (settings.maxBoostDb), towardsTarget);
    }
} // namespace

void InputAutoGain::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    gainCurve.assign (spec.maximumBlockSize, 1.0f);
    inverseGainCurve.assign (spec.maximumBlockSize, 1.0f);
    firstSteps.assign (spec.maximumBlockSize, 0.0);
    secondSteps.assign (spec.maximumBlockSize, 0.0);
    reset();
}

void InputAutoGain::reset() noexcept
{
    std::fill (gainCurve.begin(), gainCurve.end(), 1.0f);
    std::fill (inverseGainCurve.begin(), inverseGainCurve.end(), 1.0f);
    powerEnvelope = 0.0;
    currentGainDb = 0.0;
    windowCoefficient = 0.0;
    windowCache.forget();
    gainCoefficientsCache.forget();
    active = false;
}

bool InputAutoGain::fits (const juce::AudioBuffer<float>& buffer) const noexcept
{
    return buffer.getNumSamples() <= static_cast<int> (gainCurve.size());
}

void InputAutoGain::process (const InputAutoGainSettings& settings, juce::AudioBuffer<float>& buffer) noexcept
{
    if (! fits (buffer))
    {
        active = false;
        return;
    }

    const auto channels = buffer.getNumChannels();
    const auto samples = buffer.getNumSamples();
    active = settings.enabled;

    if (! active)
    {
        powerEnvelope = 0.0;
        currentGainDb = 0.0;
        resetCurve (samples);
        return;
    }

    if (channels == 0)
        return;

    updateWindowCoefficient (settings.windowMs);
    updateGainCoefficients (settings.attackMs, settings.releaseMs);
    auto* powers = firstSteps.data();
    auto* levelsDb = secondSteps.data();
    followPower (buffer, powers);
    powerLevelsDb (powers, levelsDb, samples);
    followTarget (settings, levelsDb, samples);
    applyGains (levelsDb, powers, buffer);
}

VYRE_DSP_HOT_LOOP void InputAutoGain::followPower (const juce::AudioBuffer<float>& buffer, double* envelopeOut) noexcept
{
    const auto channels = buffer.getNumChannels();
    const auto channelCount = static_cast<double> (channels);
    const auto* const* data = buffer.getArrayOfReadPointers();

    // The running state in a local, so that the stores cannot make it wait on memory.
    // It is double: in float, the envelope's tiny steps at high rates round away.
    auto envelope = powerEnvelope;
    const auto windowKeep = 1.0 - windowCoefficient;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        double sumOfSquares = 0.0;
        for (int channel = 0; channel < channels; ++channel)
            sumOfSquares += static_cast<double> (data[channel][i]) * static_cast<double> (data[channel][i]);

        // envelope x (1 - c) + mean x c: one multiply and one add between samples.
        envelope = envelope * windowKeep + sumOfSquares / channelCount * windowCoefficient;
        envelopeOut[i] = envelope;
    }
    powerEnvelope = envelope;
}

VYRE_DSP_HOT_LOOP void InputAutoGain::followTarget (const InputAutoGainSettings& settings, double* levelsInGainsOutDb, int numSamples) noexcept
{
    const auto attack = attackCoefficient, release = releaseCoefficient;
    const auto attackKeep = 1.0 - attack, releaseKeep = 1.0 - release;

    auto gainDb = currentGainDb;
    for (int i = 0; i < numSamples; ++i)
    {
        // A held gain stays exactly as it is, which the sum below would not promise. Both ways are
        // worked out before one is picked, and each is desired x c + gain x (1 - c), the order in
        // which GCC fuses the multiply by the gain: between samples, one multiply-add and the pick.
        const auto levelDb = levelsInGainsOutDb[i];
        if (! freezes (settings, levelDb))
        {
            const auto desired = desiredGainDb (settings, levelDb);
            if (! juce::exactlyEqual (desired, gainDb))
            {
                const auto attacked = desired * attack + gainDb * attackKeep;
                const auto released = desired * release + gainDb * releaseKeep;
                gainDb = gainDb > desired ? attacked : released;
            }
        }
        levelsInGainsOutDb[i] = gainDb;
    }
    currentGainDb = gainDb;
}

VYRE_DSP_HOT_LOOP void InputAutoGain::applyGains (const double* gainsDb, double* scratch, juce::AudioBuffer<float>& buffer) noexcept
{
    const auto samples = buffer.getNumSamples();
    auto* curve = gainCurve.data();
    gainsOf (gainsDb, scratch, curve, samples);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel), curve, samples);

    // The undo's factors now, while the curve is at hand, several divisions at a time.
    auto* inverse = inverseGainCurve.data();
    for (int i = 0; i < samples; ++i)
        inverse[i] = 1.0f / std::max (curve[i], smallestUndoGain);
}

void InputAutoGain::undo (juce::AudioBuffer<float>& buffer) const noexcept
{
    if (! active || ! fits (buffer))
        return;

    const auto channels = buffer.getNumChannels();
    const auto samples = buffer.getNumSamples();
    auto* const* data = buffer.getArrayOfWritePointers();

    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::multiply (data[channel], inverseGainCurve.data(), samples);
}

void InputAutoGain::updateWindowCoefficient (float windowMs) noexcept
{
    if (! windowCache.needsDesign ({ windowMs }))
        return;

    windowCoefficient = coefficientForMs (sampleRate, windowMs);
    windowCache.remember ({ windowMs });
}

void InputAutoGain::updateGainCoefficients (float attackMs, float releaseMs) noexcept
{
    if (! gainCoefficientsCache.needsDesign ({ attackMs, releaseMs }))
        return;

    attackCoefficient = coefficientForMs (sampleRate, attackMs);
    releaseCoefficient = coefficientForMs (sampleRate, releaseMs);
    gainCoefficientsCache.remember ({ attackMs, releaseMs });
}

void InputAutoGain::resetCurve (int numSamples) noexcept
{
    std::fill_n (gainCurve.begin(), numSamples, 1.0f);
}
} // namespace vyre::dsp
