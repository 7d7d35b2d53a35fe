#pragma once

#include <algorithm>
#include <cstdint>

namespace vyre::pixels
{
/** Blend weights are fixed-point with 8 fractional bits. */
constexpr int fixedBits = 8;
constexpr int fixedOne = 1 << fixedBits;

/** The framework's premultiplied "over" on one 8-bit channel: the source plus the destination's
    times (256 - source alpha) / 256, at most 255. */
inline std::uint8_t premultipliedOverChannel (int source, int destination, int sourceAlpha) noexcept
{
    return static_cast<std::uint8_t> (std::min (source + ((destination * (fixedOne - sourceAlpha)) >> fixedBits), 255));
}
} // namespace vyre::pixels
