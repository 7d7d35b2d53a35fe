#pragma once

#include <algorithm>
#include <cmath>

namespace vyre::dsp
{
/** Levels at or below this are silence: they convert to a gain of 0 and are the floor of every published level. */
inline constexpr float minusInfinityDb = -100.0f;

/** 10^(dB/20) above -100 dB, 0 at and below it. */
inline float decibelsToGain (float decibels) noexcept
{
    return decibels > minusInfinityDb ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

/** 20 log10(gain), floored at -100 dB; 0 and negative gains give -100 dB. */
inline float gainToDecibels (float gain) noexcept
{
    return gain > 0.0f ? std::max (20.0f * std::log10 (gain), minusInfinityDb) : minusInfinityDb;
}
} // namespace vyre::dsp
