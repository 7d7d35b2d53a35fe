// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace vyre::dsp
{
namespace fastMath
{
    constexpr std::uint64_t mantissaBits = 0x000fffffffffffffull, exponentOfOne = 0x3ff0000000000000ull;
    constexpr int exponentBias = 1023, mantissaWidth = 52;
    constexpr double sqrtTwo = 1.4142135623730951;
    constexpr double twoOverLn2 = 2.8853900817779268;
    constexpr double ln2 = 0.69314718055994531;

    // 2 / ln 2 x atanh (s) / s, by its series in s^2.
    inline double log2Series (double s2) noexcept
    {
        return 1.0 + s2 * (1.0 / 3.0 + s2 * (1.0 / 5.0 + s2 * (1.0 / 7.0 + s2 * (1.0 / 9.0 + s2 * (1.0 / 11.0)))));
    }

    // e^f by its Taylor series to the eighth power.
    inline double expSeries (double f) noexcept
    {
        return 1.0 + f * (1.0 + f * (1.0 / 2.0 + f * (1.0 / 6.0 + f * (1.0 / 24.0 + f * (1.0 / 120.0 + f * (1.0 / 720.0 + f * (1.0 / 5040.0 + f * (1.0 / 40320.0))))))));
    }
} // namespace fastMath

/**
    log2 of a positive normal double: its exponent plus a series of its mantissa, within 1e-9 of
    the exact value. A per-sample std::log10 costs more than everything else its loop does.
*/
inline double fastLog2 (double x) noexcept
{
    using namespace fastMath;

    const auto bits = std::bit_cast<std::uint64_t> (x);
    auto exponent = static_cast<int> (bits >> mantissaWidth) - exponentBias;
    auto m = std::bit_cast<double> ((bits & mantissaBits) | exponentOfOne);
    // The mantissa centred on 1, in [sqrt(1/2), sqrt(2)), where the series converges fastest.
    if (m >= sqrtTwo)
    {
        m *= 0.5;
        ++exponent;
    }

    // log2 m = 2 / ln 2 x atanh (s) with s = (m - 1) / (m + 1), |s| <= 0.172.
    const auto s = (m - 1.0) / (m + 1.0);
    return static_cast<double> (exponent) + twoOverLn2 * s * log2Series (s * s);
}

/** 2^x for |x| below 1000: a power of two times a polynomial of the rest, within 1e-9 relative. */
inline double fastExp2 (double x) noexcept
{
    using namespace fastMath;

    // x = n + f with n the nearest integer and |f| <= 1/2.
    const auto n = static_cast<int> (x >= 0.0 ? x + 0.5 : x - 0.5);
    const auto f = (x - static_cast<double> (n)) * ln2;

    const auto powerOfTwo = std::bit_cast<double> (static_cast<std::uint64_t> (n + exponentBias) << mantissaWidth);
    return expSeries (f) * powerOfTwo;
}

/** fastLog2 of each of n values, bit for bit, in the processor's vectors. */
void fastLog2 (const double* x, double* log2Out, int n) noexcept;
/** fastExp2 of each of n values, bit for bit, in the processor's vectors. */
void fastExp2 (const double* x, double* out, int n) noexcept;

/**
    cos (2 pi x) for x in [0, 1), within 2e-7 (two steps of a float near 1): folded onto a
    quarter turn, where a sine series to the eleventh power converges. A per-sample std::cos costs more than the rest of a doubler tap.
*/
inline float cosineOfTurns (float turns) noexcept
{
    // cos (2 pi x) = -sin (2 pi v) with v = 1/4 - |x - 1/2|, |v| <= 1/4.
    const auto fromHalf = turns - 0.5f;
    const auto v = 0.25f - std::abs (fromHalf);
    const auto x = 6.28318530717958648f * v;
    const auto x2 = x * x;
    const auto sine = x * (1.0f + x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f + x2 * (1.0f / 362880.0f + x2 * (-1.0f / 39916800.0f))))));
    return -sine;
}
} // namespace vyre::dsp
