#include "dsp/InputAutoGain.h"

#include "dsp/Decibels.h"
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

    // The stage's times and coefficients are defined in single precision.
    float coefficientForMs (double sampleRate, float timeMs) noexcept
    {
        return onePoleCoefficient (static_cast<float> (sampleRate), std::max (timeMs * secondsPerMillisecond, shortestTimeSeconds));
    }

    // Below the freeze threshold the gain holds; above it, it heads for the target within the limits.
    float desiredGainDb (const InputAutoGainSettings& settings, float levelDb, float currentGainDb) noexcept
    {
        if (levelDb < settings.freezeThresholdDb)
            return currentGainDb;

        const auto towardsTarget = settings.targetDb - levelDb;
        if (towardsTarget < -settings.maxAttenuationDb)
            return -settings.maxAttenuationDb;
        return std::min (settings.maxBoostDb, towardsTarget);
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
    powerEnvelope = 0.0f;
    currentGainDb = 0.0f;
    windowCoefficient = 0.0f;
    windowCache.forget();
    active = false;
}

void InputAutoGain::makeRoomFor (int numSamples)
{
    if (numSamples > static_cast<int> (gainCurve.size()))
        gainCurve.resize (static_cast<size_t> (numSamples), 1.0f);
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
        powerEnvelope = 0.0f;
        currentGainDb = 0.0f;
        resetCurve (samples);
        return;
    }

    if (channels == 0)
        return;

    updateWindowCoefficient (settings.windowMs);
    const auto attack = coefficientForMs (sampleRate, settings.attackMs);
    const auto release = coefficientForMs (sampleRate, settings.releaseMs);
    const auto channelCount = static_cast<float> (channels);
    auto* const* data = buffer.getArrayOfWritePointers();
    auto* curve = gainCurve.data();

    // The running state in locals, so that the stores into the buffer cannot make it wait on memory.
    auto envelope = powerEnvelope;
    auto gainDb = currentGainDb;
    auto convertedGainDb = std::numeric_limits<float>::quiet_NaN();
    auto convertedGain = 1.0f;

    for (int i = 0; i < samples; ++i)
    {
        float sumOfSquares = 0.0f;
        for (int channel = 0; channel < channels; ++channel)
            sumOfSquares += data[channel][i] * data[channel][i];

        envelope += (sumOfSquares / channelCount - envelope) * windowCoefficient;

        const auto desired = desiredGainDb (settings, powerToDecibels (envelope), gainDb);
        gainDb += (desired - gainDb) * (gainDb > desired ? attack : release);

        // A frozen or settled gain repeats the last one, and so does its conversion.
        if (! juce::exactlyEqual (gainDb, convertedGainDb))
        {
            convertedGainDb = gainDb;
            convertedGain = decibelsToGain (gainDb);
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
