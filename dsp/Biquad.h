// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "dsp/FilterBank.h"
#include "dsp/Lanes.h"

#include <array>
#include <span>

namespace vyre::dsp
{
/** The order in which a biquad adds its terms; both run the framework's filter. */
enum class BiquadForm
{
    /** The framework's transposed direct form II, with z2 added before the feedback term: the
        fewest instructions, for filters whose recursions overlap with others' in one loop. */
    transposed,
    /** The input terms first and the feedback terms last, so that each output waits on one
        multiply and one add after the one before: for a filter alone in its loop. */
    feedbackLast
};

/**
    N lanes of biquads held by value, so that a loop running them keeps their coefficients and
    memory in registers; in double precision, the audio between runs float. The lanes are shared
    out equally over the banks given: lane k runs channel firstChannel + k % (lanes per bank) of
    bank k / (lanes per bank). A filter starts from the banks' memory and hands back the memory
    the framework's form would have reached, so the two forms meet at block boundaries and differ
    in between only in rounding.
*/
template <std::size_t N, BiquadForm form = BiquadForm::transposed>
class Biquad
{
public:
    Biquad() noexcept = default;

    /** The same filter in every lane, at rest. */
    explicit Biquad (const BiquadCoefficients& coefficients) noexcept
        : b0 (Lanes<N>::all (coefficients[0])), b1 (Lanes<N>::all (coefficients[1])), b2 (Lanes<N>::all (coefficients[2])),
          a1 (Lanes<N>::all (coefficients[3])), a2 (Lanes<N>::all (coefficients[4]))
    {
    }

    Biquad (std::span<FilterBank* const> banks, int firstChannel) noexcept
    {
        const auto coefficient = [&] (std::size_t index)
        { return gather (banks, firstChannel, [index] (const FilterBank& bank, int) { return bank.getCoefficients()[index]; }); };
        const auto memory = [&] (std::size_t index)
        { return gather (banks, firstChannel, [index] (const FilterBank& bank, int channel) { return bank.getMemory (channel)[index]; }); };
        b0 = coefficient (0);
        b1 = coefficient (1);
        b2 = coefficient (2);
        a1 = coefficient (3);
        a2 = coefficient (4);
        z1 = memory (0);
        z2 = memory (1);
    }

    /** Filters one sample in every lane. */
    Lanes<N> process (Lanes<N> input) noexcept
    {
        if constexpr (form == BiquadForm::transposed)
        {
            const auto output = input * b0 + z1;
            // z2 joins before the feedback term, so that the next sample waits on one multiply and two adds, not three adds.
            z1 = input * b1 + z2 - output * a1;
            z2 = input * b2 - output * a2;
            return output;
        }
        else
        {
            // Here z1 and z2 hold the input terms b1 x[n-1] + b2 x[n-2] and b2 x[n-1]: the memory
            // handed in enters as input terms, with no outputs before it.
            const auto output = (input * b0 + z1 - outputBefore * a2) - lastOutput * a1;
            z1 = input * b1 + z2;
            z2 = input * b2;
            outputBefore = lastOutput;
            lastOutput = output;
            return output;
        }
    }

    /** Filters one sample; the lanes not set in moves keep their memory. */
    Lanes<N> process (Lanes<N> input, const std::array<bool, N>& moves) noexcept
    {
        static_assert (form == BiquadForm::transposed);
        const auto kept = *this;
        const auto output = process (input);
        for (std::size_t k = 0; k < moves.size(); ++k)
        {
            if (! moves[k])
            {
                z1.set (k, kept.z1[k]);
                z2.set (k, kept.z2[k]);
            }
        }
        return output;
    }

    /** Hands the memory in the framework's form back to the banks' channels, snapped as the banks do. */
    void keepMemory (std::span<FilterBank* const> banks, int firstChannel) const noexcept
    {
        auto m1 = z1, m2 = z2;
        if constexpr (form == BiquadForm::feedbackLast)
        {
            m1 = z1 - outputBefore * a2 - lastOutput * a1;
            m2 = z2 - lastOutput * a2;
        }
        const auto lanesPerBank = m1.size / banks.size();
        for (std::size_t k = 0; k < m1.size; ++k)
            banks[k / lanesPerBank]->keepMemory (firstChannel + static_cast<int> (k % lanesPerBank), { m1[k], m2[k] });
    }

private:
    // Each lane's value of its bank and channel.
    template <typename Value>
    static Lanes<N> gather (std::span<FilterBank* const> banks, int firstChannel, Value value) noexcept
    {
        const auto lanesPerBank = Lanes<N>::size / banks.size();
        return Lanes<N>::generate ([&] (std::size_t k)
                                   { return value (*banks[k / lanesPerBank], firstChannel + static_cast<int> (k % lanesPerBank)); });
    }

    Lanes<N> b0, b1, b2, a1, a2, z1, z2;
    Lanes<N> lastOutput, outputBefore;
};
} // namespace vyre::dsp
