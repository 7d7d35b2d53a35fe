#include "dsp/InputAutoGain.h"

#include "dsp/Decibels.h"
#include "dsp/FastMath.h"
#include "dsp/OnePole.h"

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

    // powerToDecibels and decibelsToGain, per sample, by polynomials within 1e-9 of the exact values.
    double powerLevelDb (double power) noexcept
    {
        return power > static_cast<double> (silencePower) ? decibelsPerOctaveOfPower * fastLog2 (power) : static_cast<double> (silenceDb);
    }

    float gainOf (double decibels) noexcept
    {
        return decibels > static_cast<double> (minusInfinityDb) ? static_cast<float> (fastExp2 (octavesPerDecibelOfGain * decibels)) : 0.0f;
    }

    // In double precision: in float, 1 - exp (-1 / (fs t)) keeps only a few digits at high rates.
    double coefficientForMs (double sampleRate, float timeMs) noexcept
    {
        return onePoleCoefficient (sampleRate, static_cast<double> (std::max (timeMs * secondsPerMillisecond, shortestTimeSeconds)));
    }

    // Below the freeze threshold the gain holds; above it, it heads for the target within the limits.
    double desiredGainDb (const InputAutoGainSettings& settings, double levelDb, double currentGainDb) noexcept
    {
        if (levelDb < settings.freezeThresholdDb)
            return currentGainDb;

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
    reset();
}

void InputAutoGain::reset() noexcept
{
    std::fill (gainCurve.begin(), gainCurve.end(), 1.0f);
    powerEnvelope = 0.0;
    currentGainDb = 0.0;
    windowCoefficient = 0.0;
    windowCache.forget();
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
    const auto attack = coefficientForMs (sampleRate, settings.attackMs);
    const auto release = coefficientForMs (sampleRate, settings.releaseMs);
    const auto channelCount = static_cast<double> (channels);
    auto* const* data = buffer.getArrayOfWritePointers();
    auto* curve = gainCurve.data();

    // The running state in locals, so that the stores into the buffer cannot make it wait on memory.
    // It is double: in float, the gain's tiny steps at high rates round away.
    auto envelope = powerEnvelope;
    auto gainDb = currentGainDb;
    auto convertedGainDb = std::numeric_limits<double>::quiet_NaN();
    auto convertedGain = 1.0f;

    for (int i = 0; i < samples; ++i)
    {
        double sumOfSquares = 0.0;
        for (int channel = 0; channel < channels; ++channel)
            sumOfSquares += static_cast<double> (data[channel][i]) * static_cast<double> (data[channel][i]);

        envelope += (sumOfSquares / channelCount - envelope) * windowCoefficient;

        const auto desired = desiredGainDb (settings, powerLevelDb (envelope), gainDb);
        gainDb += (desired - gainDb) * (gainDb > desired ? attack : release);

        // A frozen or settled gain repeats the last one, and so does its conversion.
        if (! juce::exactlyEqual (gainDb, convertedGainDb))
        {
            convertedGainDb = gainDb;
            convertedGain = gainOf (gainDb);
        }
        curve[i] = convertedGain;
        for (int channel = 0; channel < channels; ++channel)
            data[channel][i] *= convertedGain;
    }

    powerEnvelope = envelope;
    currentGainDb = gainDb;
}

void InputAutoGain::undo (juce::AudioBuffer<float>& buffer) const noexcept
{
    if (! active || ! fits (buffer))
        return;

    const auto channels = buffer.getNumChannels();
    const auto samples = buffer.getNumSamples();
    auto* const* data = buffer.getArrayOfWritePointers();

    for (int i = 0; i < samples; ++i)
    {
        const auto inverse = 1.0f / std::max (gainCurve[static_cast<size_t> (i)], smallestUndoGain);
        for (int channel = 0; channel < channels; ++channel)
            data[channel][i] *= inverse;
    }
}

void InputAutoGain::updateWindowCoefficient (float windowMs) noexcept
{
    if (! windowCache.needsDesign ({ windowMs }))
        return;

    windowCoefficient = coefficientForMs (sampleRate, windowMs);
    windowCache.remember ({ windowMs });
}

void InputAutoGain::resetCurve (int numSamples) noexcept
{
    std::fill_n (gainCurve.begin(), numSamples, 1.0f);
}
} // namespace vyre::dsp
