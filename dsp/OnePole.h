// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <cmath>

namespace vyre::dsp
{
/**
    1 - exp(-1 / (fs x t)): the share of the remaining distance a one-pole follower with time
    constant t (in seconds) covers per sample. Float is the precision the whole formula runs in:
    single precision loses digits to the subtraction for long times, so a stage states which one
    it is defined with.
*/
template <typename Float>
Float onePoleCoefficient (Float sampleRate, Float timeSeconds) noexcept
{
    return Float (1) - std::exp (Float (-1) / (sampleRate * timeSeconds));
}
} // namespace vyre::dsp
