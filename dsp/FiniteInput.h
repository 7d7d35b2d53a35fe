// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <cmath>

namespace vyre::dsp
{
/**
    Copies a channel of host input into two working channels, reading every NaN or
    infinity as 0. One bad sample would otherwise stay in the chain's filter memories,
    envelopes and delay lines long after the input is finite again.
*/
inline void copyFiniteOrZero (const float* source, float* first, float* second, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto sample = std::isfinite (source[i]) ? source[i] : 0.0f;
        first[i] = sample;
        second[i] = sample;
    }
}
} // namespace vyre::dsp
