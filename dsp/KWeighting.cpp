// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/KWeighting.h"

#include "dsp/Decibels.h"

#include <cmath>
#include <numbers>

namespace vyre::dsp
{
namespace
{
    // Analogue prototype of the standard's K-weighting, fitted so that at 48 kHz it gives
    // the published coefficients, and at other rates the same response.
    constexpr double shelfFrequencyHz = 1681.974450955533;
    constexpr double shelfGainDb = 3.999843853973347;
    constexpr double shelfQ = 0.7071752369554196;
    constexpr double shelfBandGainExponent = 0.4996667741545416;
    constexpr double highPassFrequencyHz = 38.13547087602444;
    constexpr double highPassQ = 0.5003270373238773;

    // The compensation's rounded design values.
    constexpr float compensationHighPassHz = 38.0f;
    constexpr float compensationHighPassQ = 0.5f;
    constexpr float compensationShelfHz = 1682.0f;
    constexpr float compensationShelfQ = 0.707f;
    constexpr float compensationShelfGainDb = 4.0f;

    BiquadCoefficients standardShelf (double sampleRate) noexcept
    {
        const auto k = std::tan (std::numbers::pi * shelfFrequencyHz / sampleRate);
        const auto highGain = std::pow (10.0, shelfGainDb / 20.0);
        const auto bandGain = std::pow (highGain, shelfBandGainExponent);
        const auto a0 = 1.0 + k / shelfQ + k * k;
        return { (highGain + bandGain * k / shelfQ + k * k) / a0,
                 2.0 * (k * k - highGain) / a0,
                 (highGain - bandGain * k / shelfQ + k * k) / a0,
                 2.0 * (k * k - 1.0) / a0,
                 (1.0 - k / shelfQ + k * k) / a0 };
    }

    BiquadCoefficients standardHighPass (double sampleRate) noexcept
    {
        const auto k = std::tan (std::numbers::pi * highPassFrequencyHz / sampleRate);
        const auto a0 = 1.0 + k / highPassQ + k * k;
        return { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / highPassQ + k * k) / a0 };
    }
} // namespace

std::array<BiquadCoefficients, 2> KWeighting::standard (double sampleRate) noexcept
{
    return { standardShelf (sampleRate), standardHighPass (sampleRate) };
}

std::array<BiquadCoefficients, 2> KWeighting::compensation (double sampleRate) noexcept
{
    return { BiquadDesign::highPass (sampleRate, compensationHighPassHz, compensationHighPassQ),
             BiquadDesign::highShelf (sampleRate, compensationShelfHz, compensationShelfQ, decibelsToGain (compensationShelfGainDb)) };
}
} // namespace vyre::dsp
