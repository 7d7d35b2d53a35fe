#include "dsp/FastMath.h"

#include "dsp/Simd.h"
#include "dsp/StereoDouble.h"

namespace vyre::dsp
{
#if VYRE_DSP_IN_SSE2
namespace
{
    __m128d selectPd (__m128d mask, __m128d ifTrue, __m128d ifFalse) noexcept
    {
        return _mm_or_pd (_mm_and_pd (mask, ifTrue), _mm_andnot_pd (mask, ifFalse));
    }

    __m128d log2Pair (__m128d x) noexcept
    {
        using namespace fastMath;
        const auto bits = _mm_castpd_si128 (x);

        // Each lane's biased exponent, in the low half of its 64 bits, then both as two doubles.
        const auto biased = _mm_srli_epi64 (bits, mantissaWidth);
        const auto exponents = _mm_sub_epi32 (_mm_shuffle_epi32 (biased, _MM_SHUFFLE (3, 3, 2, 0)), _mm_set1_epi32 (exponentBias));
        auto exponent = _mm_cvtepi32_pd (exponents);

        const auto mantissa = _mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi64x (static_cast<long long> (mantissaBits))),
                                            _mm_set1_epi64x (static_cast<long long> (exponentOfOne)));
        auto m = _mm_castsi128_pd (mantissa);
        const auto high = _mm_cmpge_pd (m, _mm_set1_pd (sqrtTwo));
        m = selectPd (high, _mm_mul_pd (m, _mm_set1_pd (0.5)), m);
        exponent = _mm_add_pd (exponent, _mm_and_pd (high, _mm_set1_pd (1.0)));

        const auto s = _mm_div_pd (_mm_sub_pd (m, _mm_set1_pd (1.0)), _mm_add_pd (m, _mm_set1_pd (1.0)));
        // The series runs on both lanes with the scalar version's operations in its order.
        const auto series = log2Series (StereoDouble { _mm_mul_pd (s, s) }).lanes;
        return _mm_add_pd (exponent, _mm_mul_pd (_mm_mul_pd (_mm_set1_pd (twoOverLn2), s), series));
    }

    __m128d exp2Pair (__m128d x) noexcept
    {
        using namespace fastMath;

        // The nearest integer, halves away from zero, as the scalar version rounds.
        const auto negative = _mm_cmplt_pd (x, _mm_setzero_pd());
        const auto half = selectPd (negative, _mm_set1_pd (-0.5), _mm_set1_pd (0.5));
        const auto n = _mm_cvttpd_epi32 (_mm_add_pd (x, half));
        const auto f = _mm_mul_pd (_mm_sub_pd (x, _mm_cvtepi32_pd (n)), _mm_set1_pd (ln2));

        const auto biased = _mm_add_epi32 (n, _mm_set1_epi32 (exponentBias));
        const auto powerOfTwo = _mm_castsi128_pd (_mm_slli_epi64 (_mm_unpacklo_epi32 (biased, _mm_setzero_si128()), mantissaWidth));
        return _mm_mul_pd (expSeries (StereoDouble { f }).lanes, powerOfTwo);
    }

    // Always inlined, so that it is built for the processor its caller is built for.
    template <typename PairFunction, typename ScalarFunction>
    [[gnu::always_inline]] inline void inPairs (const double* x, double* out, int n, PairFunction pair, ScalarFunction scalar) noexcept
    {
        int i = 0;
        for (; i + 1 < n; i += 2)
            _mm_storeu_pd (out + i, pair (_mm_loadu_pd (x + i)));
        for (; i < n; ++i)
            out[i] = scalar (x[i]);
    }
} // namespace

VYRE_DSP_HOT_LOOP void fastLog2 (const double* x, double* log2Out, int n) noexcept
{
    inPairs (x, log2Out, n, log2Pair, [] (double value) noexcept { return fastLog2 (value); });
}

VYRE_DSP_HOT_LOOP void fastExp2 (const double* x, double* out, int n) noexcept
{
    inPairs (x, out, n, exp2Pair, [] (double value) noexcept { return fastExp2 (value); });
}
#else
void fastLog2 (const double* x, double* log2Out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        log2Out[i] = fastLog2 (x[i]);
}

void fastExp2 (const double* x, double* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = fastExp2 (x[i]);
}
#endif
} // namespace vyre::dsp
