#pragma once

#include "dsp/FilterBank.h"
#include "dsp/Simd.h"

#if VYRE_DSP_IN_SSE2
 #include <emmintrin.h>
#endif

namespace vyre::dsp
{
/** Two channels' samples in double precision side by side: one SSE2 register, or two plain doubles. */
#if VYRE_DSP_IN_SSE2
struct StereoDouble
{
    __m128d lanes;
};

inline StereoDouble operator+ (StereoDouble a, StereoDouble b) noexcept { return { _mm_add_pd (a.lanes, b.lanes) }; }
inline StereoDouble operator- (StereoDouble a, StereoDouble b) noexcept { return { _mm_sub_pd (a.lanes, b.lanes) }; }
inline StereoDouble operator* (StereoDouble a, StereoDouble b) noexcept { return { _mm_mul_pd (a.lanes, b.lanes) }; }
/** The same value in both lanes. */
inline StereoDouble bothLanes (double value) noexcept { return { _mm_set1_pd (value) }; }
/** Left and right lanes. */
inline StereoDouble stereoDouble (double left, double right) noexcept { return { _mm_setr_pd (left, right) }; }
/** One sample index of two float channels. */
inline StereoDouble loadStereo (const float* left, const float* right, int i) noexcept
{
    return { _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i))) };
}
/** Rounds both lanes to float into one sample index of two channels. */
inline void storeStereo (StereoDouble samples, float* left, float* right, int i) noexcept
{
    const auto rounded = _mm_cvtpd_ps (samples.lanes);
    _mm_store_ss (left + i, rounded);
    _mm_store_ss (right + i, _mm_shuffle_ps (rounded, rounded, _MM_SHUFFLE (1, 1, 1, 1)));
}
inline double leftLane (StereoDouble samples) noexcept { return _mm_cvtsd_f64 (samples.lanes); }
inline double rightLane (StereoDouble samples) noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (samples.lanes, samples.lanes)); }
#else
struct StereoDouble
{
    double left, right;
};

inline StereoDouble operator+ (StereoDouble a, StereoDouble b) noexcept { return { a.left + b.left, a.right + b.right }; }
inline StereoDouble operator- (StereoDouble a, StereoDouble b) noexcept { return { a.left - b.left, a.right - b.right }; }
inline StereoDouble operator* (StereoDouble a, StereoDouble b) noexcept { return { a.left * b.left, a.right * b.right }; }
inline StereoDouble bothLanes (double value) noexcept { return { value, value }; }
inline StereoDouble stereoDouble (double left, double right) noexcept { return { left, right }; }
inline StereoDouble loadStereo (const float* left, const float* right, int i) noexcept
{
    return { static_cast<double> (left[i]), static_cast<double> (right[i]) };
}
inline void storeStereo (StereoDouble samples, float* left, float* right, int i) noexcept
{
    left[i] = static_cast<float> (samples.left);
    right[i] = static_cast<float> (samples.right);
}
inline double leftLane (StereoDouble samples) noexcept { return samples.left; }
inline double rightLane (StereoDouble samples) noexcept { return samples.right; }
#endif

// A constant with both lanes, so that a series written for doubles runs on pairs as it stands.
inline StereoDouble operator+ (double a, StereoDouble b) noexcept { return bothLanes (a) + b; }
inline StereoDouble operator* (StereoDouble a, double b) noexcept { return a * bothLanes (b); }

/** One bank's design run on two of its channels at once, with Biquad's arithmetic in each lane. */
class StereoBiquad
{
public:
    StereoBiquad() noexcept = default;
    /** The bank's design with the memories of firstChannel and the one after it. */
    StereoBiquad (const FilterBank& bank, int firstChannel) noexcept
        : b0 (bothLanes (bank.getCoefficients()[0])), b1 (bothLanes (bank.getCoefficients()[1])), b2 (bothLanes (bank.getCoefficients()[2])),
          a1 (bothLanes (bank.getCoefficients()[3])), a2 (bothLanes (bank.getCoefficients()[4])),
          z1 (stereoDouble (bank.getMemory (firstChannel)[0], bank.getMemory (firstChannel + 1)[0])),
          z2 (stereoDouble (bank.getMemory (firstChannel)[1], bank.getMemory (firstChannel + 1)[1]))
    {
    }

    /** Filters one sample of both channels. */
    StereoDouble process (StereoDouble input) noexcept
    {
        const auto output = input * b0 + z1;
        z1 = input * b1 + z2 - output * a1;
        z2 = input * b2 - output * a2;
        return output;
    }

    /** Hands both lanes' memories back to the bank's two channels, snapped as the bank does. */
    void keepMemory (FilterBank& bank, int firstChannel) const noexcept
    {
        const auto& c = bank.getCoefficients();
        bank.keepMemory (firstChannel, Biquad { c, { leftLane (z1), leftLane (z2) } });
        bank.keepMemory (firstChannel + 1, Biquad { c, { rightLane (z1), rightLane (z2) } });
    }

private:
    StereoDouble b0 {}, b1 {}, b2 {}, a1 {}, a2 {}, z1 {}, z2 {};
};
} // namespace vyre::dsp
