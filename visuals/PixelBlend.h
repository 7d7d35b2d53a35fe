// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "dsp/Simd.h"

#include <algorithm>
#include <cstdint>

// The pixel loops run four pixels at a time in SSE2 registers where the chain's loops do (the
// VYRE_SCALAR_DSP switch); every output bit is the same either way.
#if VYRE_DSP_IN_SSE2
 #include <emmintrin.h>
#endif

namespace vyre::pixels
{
/** Blend weights are fixed-point with 8 fractional bits. */
constexpr int fixedBits = 8;
constexpr int fixedOne = 1 << fixedBits;

/** The framework's premultiplied "over" on one 8-bit channel, for the pixels the vector loops leave. */
inline std::uint8_t premultipliedOverChannel (int source, int destination, int sourceAlpha) noexcept
{
    return static_cast<std::uint8_t> (std::min (source + ((destination * (fixedOne - sourceAlpha)) >> fixedBits), 255));
}

#if VYRE_DSP_IN_SSE2
constexpr int vectorBytes = 16;

/** The framework's premultiplied "over" on two ARGB pixels of 16-bit channels: each channel of
    the source plus the destination's times (256 - source alpha) / 256. Saturating when packed
    back to 8 bits clamps at 255, as the framework does. */
inline __m128i premultipliedOver (__m128i source, __m128i destination) noexcept
{
    constexpr int everyLaneFromThree = 0xFF; // alpha is the last channel of each pixel
    const auto alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (source, everyLaneFromThree), everyLaneFromThree);
    const auto keep = _mm_sub_epi16 (_mm_set1_epi16 (fixedOne), alpha);
    return _mm_add_epi16 (source, _mm_srli_epi16 (_mm_mullo_epi16 (destination, keep), fixedBits));
}
#endif
} // namespace vyre::pixels
