#include "dsp/LevelMeter.h"

#include "dsp/Decibels.h"
#include "dsp/Simd.h"

#include <algorithm>
#include <cmath>

#if VYRE_DSP_IN_SSE2
 #include <emmintrin.h>
#endif

namespace vyre::dsp
{
namespace
{
    constexpr float attackSeconds = 0.005f;
    constexpr float releaseSeconds = 0.4f;

    // The largest magnitude, NaN passed over: a maximum whose new value is NaN keeps the old one.
    float largestMagnitude (const float* samples, int numSamples) noexcept
    {
        float peak = 0.0f;
        int i = 0;
#if VYRE_DSP_IN_SSE2
        // Two running maxima, so that each waits on every other load only.
        const auto magnitudeBits = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        auto peaks = _mm_setzero_ps(), morePeaks = _mm_setzero_ps();
        for (; i + 8 <= numSamples; i += 8)
        {
            peaks = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (samples + i), magnitudeBits), peaks);
            morePeaks = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (samples + i + 4), magnitudeBits), morePeaks);
        }

        alignas (16) float lanes[4];
        _mm_store_ps (lanes, _mm_max_ps (peaks, morePeaks));
        peak = std::max ({ lanes[0], lanes[1], lanes[2], lanes[3] });
#endif
        for (; i < numSamples; ++i)
        {
            const auto magnitude = std::abs (samples[i]);
            peak = magnitude > peak ? magnitude : peak;
        }
        return peak;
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
