// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/LevelMeter.h"

#include "dsp/Decibels.h"
#include "dsp/Simd.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace vyre::dsp
{
namespace
{
    constexpr float attackSeconds = 0.005f;
    constexpr float releaseSeconds = 0.4f;

    // The largest magnitude, or a value that is not finite if any sample is not. A float's bits
    // without the sign, read as an integer, order as its magnitude does, and integers compare in
    // vectors the compiler builds.
    VYRE_DSP_HOT_LOOP float largestMagnitude (const float* samples, int numSamples) noexcept
    {
        constexpr std::int32_t magnitudeBits = 0x7fffffff;
        std::int32_t peak = 0;
        for (int i = 0; i < numSamples; ++i)
            peak = std::max (peak, std::bit_cast<std::int32_t> (samples[i]) & magnitudeBits);
        return std::bit_cast<float> (peak);
    }

    // The largest finite magnitude: one infinite or NaN sample must not hold the level for good.
    float finitePeak (const float* samples, int numSamples) noexcept
    {
        const auto peak = largestMagnitude (samples, numSamples);
        if (std::isfinite (peak))
            return peak;

        float finiteMaximum = 0.0f;
        for (int i = 0; i < numSamples; ++i)
            if (std::isfinite (samples[i]))
                finiteMaximum = std::max (finiteMaximum, std::abs (samples[i]));
        return finiteMaximum;
    }
} // namespace

void LevelMeter::prepare (double sampleRate, int maximumBlockSize) noexcept
{
    const auto blockRate = static_cast<float> (sampleRate) / static_cast<float> (std::max (1, maximumBlockSize));
    attack = std::exp (-1.0f / (blockRate * attackSeconds));
    release = std::exp (-1.0f / (blockRate * releaseSeconds));
}

void LevelMeter::reset() noexcept
{
    level = 0.0f;
    publishedLevel.store (level, std::memory_order_relaxed);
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

    publishedLevel.store (level, std::memory_order_relaxed);
}

float LevelMeter::getLevelDb() const noexcept
{
    return juce::Decibels::gainToDecibels (publishedLevel.load (std::memory_order_relaxed), minusInfinityDb);
}
} // namespace vyre::dsp
