// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace vyre::dsp
{
/** Levels at or below this are silence: they convert to a gain of 0 and are the floor of every published level. */
inline constexpr float minusInfinityDb = -100.0f;

/**
    10^(dB/20) above -100 dB, 0 at and below it. juce::Decibels::decibelsToGain multiplies by 0.05
    instead of dividing by 20, which rounds differently for about one value in five; gain to
    decibels has no such difference and is juce::Decibels::gainToDecibels throughout.
*/
inline float decibelsToGain (float decibels) noexcept
{
    return decibels > minusInfinityDb ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

/**
    decibelsToGain of the last level asked for, worked out again only when that level changes, so
    that a setting at rest costs no pow per block. Levels count as the same only bit for bit.
*/
class CachedGain
{
public:
    /** decibelsToGain (decibels). */
    float fromDecibels (float decibels) noexcept
    {
        if (std::bit_cast<std::uint32_t> (decibels) != std::bit_cast<std::uint32_t> (lastDecibels))
        {
            lastDecibels = decibels;
            gain = decibelsToGain (decibels);
        }
        return gain;
    }

private:
    float lastDecibels = minusInfinityDb;
    float gain = 0.0f;
};

/** A power (mean square) at or below this reads as silenceDb, below every threshold compared with it. */
inline constexpr float silencePower = 1.0e-12f;
/** The level of silence in the power domain. */
inline constexpr float silenceDb = -120.0f;

/** 10 log10 of a power (mean square); silenceDb at and below silencePower. */
inline float powerToDecibels (float power) noexcept
{
    return power > silencePower ? 10.0f * std::log10 (power) : silenceDb;
}
} // namespace vyre::dsp
