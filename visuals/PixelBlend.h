#pragma once

// The pixel loops run four pixels at a time in SSE2 registers, unless the build asks for the
// plain scalar loops (VYRE_SCALAR_DSP, as for the filter bank) or the processor has no SSE2.
// Every output bit is the same either way.
#if ! defined (VYRE_SCALAR_DSP) && (defined (__SSE2__) || defined (_M_X64))
 #include <emmintrin.h>
 #define VYRE_PIXELS_IN_SSE2 1
#else
 #define VYRE_PIXELS_IN_SSE2 0
#endif

// The busiest loops also have a form eight pixels wide, compiled for AVX2 and chosen at run time
// where the processor has it.
#if VYRE_PIXELS_IN_SSE2 && defined (__GNUC__) && (defined (__x86_64__) || defined (__i386__))
 #include <immintrin.h>
 #define VYRE_PIXELS_IN_AVX2 1
#else
 #define VYRE_PIXELS_IN_AVX2 0
#endif

namespace vyre::pixels
{
/** Blend weights are fixed-point with 8 fractional bits. */
constexpr int fixedBits = 8;
constexpr int fixedOne = 1 << fixedBits;

#if VYRE_PIXELS_IN_SSE2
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
