#pragma once

#include <algorithm>
#include <cstdint>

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

/** The framework's premultiplied "over" on one 8-bit channel, for the pixels the vector loops leave. */
inline std::uint8_t premultipliedOverChannel (int source, int destination, int sourceAlpha) noexcept
{
    return static_cast<std::uint8_t> (std::min (source + ((destination * (fixedOne - sourceAlpha)) >> fixedBits), 255));
}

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

#if VYRE_PIXELS_IN_AVX2
constexpr int wideBytes = 32;

/** True where the processor runs AVX2, so that the wide forms below may be called. */
inline bool processorHasAvx2() noexcept
{
    static const bool hasAvx2 = [] { __builtin_cpu_init(); return __builtin_cpu_supports ("avx2") != 0; }();
    return hasAvx2;
}

[[gnu::target ("avx2")]] inline __m256i loadWide (const unsigned char* bytes) noexcept
{
    return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (bytes));
}

/** The low (half 0) or high (half 1) bytes of each 128-bit half as 16-bit channels; packing
    the two back with saturation restores the order. */
[[gnu::target ("avx2")]] inline __m256i spreadWide (__m256i bytes, int half) noexcept
{
    return half == 0 ? _mm256_unpacklo_epi8 (bytes, _mm256_setzero_si256()) : _mm256_unpackhi_epi8 (bytes, _mm256_setzero_si256());
}

/** premultipliedOver on four pixels. */
[[gnu::target ("avx2")]] inline __m256i premultipliedOverWide (__m256i source, __m256i destination) noexcept
{
    constexpr int everyLaneFromThree = 0xFF;
    const auto alpha = _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (source, everyLaneFromThree), everyLaneFromThree);
    const auto keep = _mm256_sub_epi16 (_mm256_set1_epi16 (fixedOne), alpha);
    return _mm256_add_epi16 (source, _mm256_srli_epi16 (_mm256_mullo_epi16 (destination, keep), fixedBits));
}
#endif
} // namespace vyre::pixels
