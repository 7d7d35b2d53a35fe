#pragma once

#include "dsp/FilterBank.h"
#include "dsp/StereoDouble.h"

#include <cstddef>
#include <utility>

/** Four doubles side by side, two stereo pairs: one AVX register in the hot loops built for AVX2,
    two SSE2 registers in the plain build, with the same arithmetic in every lane either way. Built
    on the compiler's vector types, so only where SSE2 and GCC's or Clang's extensions are. */
#if VYRE_DSP_IN_SSE2 && defined (__GNUC__)
 #define VYRE_DSP_QUAD_LANES 1
 // Four-double vectors pass only between inlined functions of the chain, so the calling convention
 // of a build without AVX never meets that of one with it. The warning comes where templates are
 // built, at the end of a file, so it stays off from here on.
 #pragma GCC diagnostic ignored "-Wpsabi"
#else
 #define VYRE_DSP_QUAD_LANES 0
#endif

#if VYRE_DSP_QUAD_LANES
namespace vyre::dsp
{
/** A first stereo pair's left and right, then a second's. */
using QuadLanes = double __attribute__ ((vector_size (32)));
/** Per lane, all bits set or none. */
using QuadMask = long long __attribute__ ((vector_size (32)));

inline QuadLanes joinLanes (StereoDouble first, StereoDouble second) noexcept
{
    return __builtin_shufflevector (first.lanes, second.lanes, 0, 1, 2, 3);
}

inline StereoDouble firstPair (QuadLanes lanes) noexcept { return { __builtin_shufflevector (lanes, lanes, 0, 1) }; }
inline StereoDouble secondPair (QuadLanes lanes) noexcept { return { __builtin_shufflevector (lanes, lanes, 2, 3) }; }
/** The two pairs swapped. */
inline QuadLanes swappedPairs (QuadLanes lanes) noexcept { return __builtin_shufflevector (lanes, lanes, 2, 3, 0, 1); }

/** Two banks' designs, each on the same two channels of its own memories, with Biquad's
    arithmetic in every lane: the first bank's left and right, then the second's. */
class QuadBiquad
{
public:
    QuadBiquad() noexcept = default;
    /** The banks' designs with the memories of firstChannel and the one after it. */
    QuadBiquad (const FilterBank& first, const FilterBank& second, int firstChannel) noexcept
    {
        const auto& f = first.getCoefficients();
        const auto& s = second.getCoefficients();
        for (auto [lanes, index] : { std::pair { &b0, std::size_t { 0 } }, { &b1, 1 }, { &b2, 2 }, { &a1, 3 }, { &a2, 4 } })
            *lanes = QuadLanes { f[index], f[index], s[index], s[index] };
        for (auto [lanes, index] : { std::pair { &z1, std::size_t { 0 } }, { &z2, 1 } })
            *lanes = QuadLanes { first.getMemory (firstChannel)[index], first.getMemory (firstChannel + 1)[index],
                                 second.getMemory (firstChannel)[index], second.getMemory (firstChannel + 1)[index] };
    }

    /** Filters one sample in every lane. */
    QuadLanes process (QuadLanes input) noexcept
    {
        const auto output = input * b0 + z1;
        z1 = input * b1 + z2 - output * a1;
        z2 = input * b2 - output * a2;
        return output;
    }

    /** Filters one sample; only the lanes set in active move on, the others keep their memory. */
    QuadLanes process (QuadLanes input, QuadMask active) noexcept
    {
        const auto keptZ1 = z1, keptZ2 = z2;
        const auto output = process (input);
        z1 = active ? z1 : keptZ1;
        z2 = active ? z2 : keptZ2;
        return output;
    }

    /** Hands the memories back to the banks' two channels, snapped as the banks do. */
    void keepMemory (FilterBank& first, FilterBank& second, int firstChannel) const noexcept
    {
        const auto keep = [firstChannel] (FilterBank& bank, BiquadMemory left, BiquadMemory right)
        {
            bank.keepMemory (firstChannel, Biquad { bank.getCoefficients(), left });
            bank.keepMemory (firstChannel + 1, Biquad { bank.getCoefficients(), right });
        };
        keep (first, { z1[0], z2[0] }, { z1[1], z2[1] });
        keep (second, { z1[2], z2[2] }, { z1[3], z2[3] });
    }

private:
    QuadLanes b0 {}, b1 {}, b2 {}, a1 {}, a2 {}, z1 {}, z2 {};
};
} // namespace vyre::dsp
#endif
