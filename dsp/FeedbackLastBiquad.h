#pragma once

#include "dsp/FilterBank.h"
#include "dsp/StereoDouble.h"

#include <type_traits>

namespace vyre::dsp
{
/**
    A bank's design run on one lane (double) or a stereo pair (StereoDouble) with the feedback
    terms added last: each output waits on one multiply and one add after the one before, where
    Biquad's form makes it wait on two of each. That wait is what the loop of a lone filter runs
    at; in a series the filters' steps overlap anyway, and Biquad's form costs fewer instructions.
    It starts from a bank's memory and hands back the memory Biquad's form would have reached, so
    the two forms meet at block boundaries; in between they differ only in rounding.
*/
template <typename Lanes>
class FeedbackLastBiquad
{
public:
    static_assert (std::is_same_v<Lanes, double> || std::is_same_v<Lanes, StereoDouble>);

    /** The bank's design with the memory of channel, and for a pair of the channel after it. */
    FeedbackLastBiquad (const FilterBank& bank, int channel) noexcept
        : FeedbackLastBiquad (bank.getCoefficients(), memoryLanes (bank, channel, 0), memoryLanes (bank, channel, 1))
    {
    }

    /** Filters one sample. */
    Lanes process (Lanes input) noexcept
    {
        // The memory handed in enters as input terms, with no outputs before it.
        const auto output = (input * b0 + inputTerms - outputBefore * a2) - lastOutput * a1;
        inputTerms = input * b1 + laterInputTerm;
        laterInputTerm = input * b2;
        outputBefore = lastOutput;
        lastOutput = output;
        return output;
    }

    /** Hands Biquad's memory after the last sample back to the bank's channel (or pair), snapped as the bank does. */
    void keepMemory (FilterBank& bank, int channel) const noexcept
    {
        const auto z1 = inputTerms - outputBefore * a2 - lastOutput * a1;
        const auto z2 = laterInputTerm - lastOutput * a2;
        const auto& c = bank.getCoefficients();
        if constexpr (std::is_same_v<Lanes, double>)
        {
            bank.keepMemory (channel, Biquad { c, { z1, z2 } });
        }
        else
        {
            bank.keepMemory (channel, Biquad { c, { leftLane (z1), leftLane (z2) } });
            bank.keepMemory (channel + 1, Biquad { c, { rightLane (z1), rightLane (z2) } });
        }
    }

private:
    FeedbackLastBiquad (const BiquadCoefficients& c, Lanes z1, Lanes z2) noexcept
        : b0 (c[0]), b1 (c[1]), b2 (c[2]), a1 (c[3]), a2 (c[4]), inputTerms (z1), laterInputTerm (z2)
    {
    }

    // One of Biquad's two memory values of the channel, or of the pair from it.
    static Lanes memoryLanes (const FilterBank& bank, int channel, size_t which) noexcept
    {
        if constexpr (std::is_same_v<Lanes, double>)
            return bank.getMemory (channel)[which];
        else
            return stereoDouble (bank.getMemory (channel)[which], bank.getMemory (channel + 1)[which]);
    }

    double b0, b1, b2, a1, a2;
    // b1 x[n-1] + b2 x[n-2], and b2 x[n-1], as the next sample needs them.
    Lanes inputTerms, laterInputTerm;
    Lanes lastOutput {}, outputBefore {};
};
} // namespace vyre::dsp
