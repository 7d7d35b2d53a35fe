// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "dsp/FilterBank.h"

#include <array>

namespace vyre::dsp
{
/**
    The K-weighting of ITU-R BS.1770, in the two designs its two uses need. They differ on
    purpose: the cookbook shelf of the compensation design lies up to 0.5 dB off the standard's
    shelf around 1.6 kHz, which no ratio of two signals through the same filter notices, but a
    loudness reading in LUFS would.
*/
namespace KWeighting
{
    /**
        The standard's filter in double precision, a high shelf then a high-pass: its published
        coefficients at 48 kHz and the same response at any other rate. Loudness readings use it.
    */
    std::array<BiquadCoefficients, 2> standard (double sampleRate) noexcept;

    /**
        The loudness compensation's filter, a high-pass then a high shelf, from rounded design values
        through the framework's factories: high-pass at 38 Hz, Q 0.5; shelf +4 dB at 1682 Hz, Q 0.707.
    */
    std::array<BiquadCoefficients, 2> compensation (double sampleRate) noexcept;
} // namespace KWeighting
} // namespace vyre::dsp
