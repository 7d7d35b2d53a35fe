#pragma once

#include "dsp/FilterBank.h"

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
    /** The design, with the memory (z1, z2) of Biquad's form. */
    FeedbackLastBiquad (const BiquadCoefficients& c, Lanes z1, Lanes z2) noexcept
        : b0 (c[0]), b1 (c[1]), b2 (c[2]), a1 (c[3]), a2 (c[4]), inputTerms (z1), laterInputTerm (z2)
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

    /** Biquad's z1 after the last sample. */
    Lanes firstMemory() const noexcept { return inputTerms - outputBefore * a2 - lastOutput * a1; }
    /** Biquad's z2 after the last sample. */
    Lanes secondMemory() const noexcept { return laterInputTerm - lastOutput * a2; }

private:
    double b0, b1, b2, a1, a2;
    // b1 x[n-1] + b2 x[n-2], and b2 x[n-1], as the next sample needs them.
    Lanes inputTerms, laterInputTerm;
    Lanes lastOutput {}, outputBefore {};
};
} // namespace vyre::dsp
