// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace vyre::test
{
/** b0, b1, b2, a1, a2 of a second-order section, normalised by a0, in long double. */
using ExactBiquad = std::array<long double, 5>;

/** The cookbook high-pass, worked out in long double. */
inline ExactBiquad exactHighPass (long double sampleRate, long double frequencyHz, long double q)
{
    const auto n = std::tan (std::numbers::pi_v<long double> * frequencyHz / sampleRate);
    const auto c = 1.0L / (1.0L + n / q + n * n);
    return { c, -2.0L * c, c, 2.0L * c * (n * n - 1.0L), c * (1.0L - n / q + n * n) };
}

/** The cookbook peaking bell with a linear gain factor, worked out in long double. */
inline ExactBiquad exactPeak (long double sampleRate, long double frequencyHz, long double q, long double gainFactor)
{
    const auto a = std::sqrt (gainFactor);
    const auto omega = 2.0L * std::numbers::pi_v<long double> * frequencyHz / sampleRate;
    const auto alpha = std::sin (omega) / (2.0L * q);
    const auto a0 = 1.0L + alpha / a;
    return { (1.0L + alpha * a) / a0, -2.0L * std::cos (omega) / a0, (1.0L - alpha * a) / a0, -2.0L * std::cos (omega) / a0, (1.0L - alpha / a) / a0 };
}

/** The cookbook high shelf with a linear gain factor, worked out in long double. */
inline ExactBiquad exactHighShelf (long double sampleRate, long double frequencyHz, long double q, long double gainFactor)
{
    const auto a = std::sqrt (gainFactor);
    const auto omega = 2.0L * std::numbers::pi_v<long double> * frequencyHz / sampleRate;
    const auto beta = std::sin (omega) * std::sqrt (a) / q;
    const auto c = std::cos (omega);
    const auto a0 = a + 1.0L - (a - 1.0L) * c + beta;
    return { a * (a + 1.0L + (a - 1.0L) * c + beta) / a0, -2.0L * a * (a - 1.0L + (a + 1.0L) * c) / a0,
             a * (a + 1.0L + (a - 1.0L) * c - beta) / a0, 2.0L * (a - 1.0L - (a + 1.0L) * c) / a0,
             (a + 1.0L - (a - 1.0L) * c - beta) / a0 };
}

/** |H(e^jw)| in dB of sections in series, evaluated in long double. */
inline double exactMagnitudeDb (const std::vector<ExactBiquad>& sections, double sampleRate, double frequencyHz)
{
    const auto omega = 2.0L * std::numbers::pi_v<long double> * frequencyHz / sampleRate;
    const auto z1 = std::polar (1.0L, -omega), z2 = std::polar (1.0L, -2.0L * omega);
    long double magnitude = 1.0L;
    for (const auto& s : sections)
        magnitude *= std::abs ((s[0] + s[1] * z1 + s[2] * z2) / (1.0L + s[3] * z1 + s[4] * z2));
    return static_cast<double> (20.0L * std::log10 (magnitude));
}

/** The magnitude in dB of a measured impulse response's transform at one frequency. */
inline double measuredMagnitudeDb (const float* impulseResponse, int length, double sampleRate, double frequencyHz)
{
    const auto omega = 2.0L * std::numbers::pi_v<long double> * frequencyHz / sampleRate;
    const auto step = std::polar (1.0L, -omega);
    std::complex<long double> rotation = 1.0L, sum = 0.0L;
    for (int n = 0; n < length; ++n)
    {
        sum += static_cast<long double> (impulseResponse[n]) * rotation;
        rotation *= step;
    }
    return static_cast<double> (20.0L * std::log10 (std::abs (sum)));
}

/** Frequencies spaced evenly on a log scale, both ends included. */
inline std::vector<double> logSpacedFrequencies (double lowestHz, double highestHz, int count)
{
    std::vector<double> frequencies;
    for (int k = 0; k < count; ++k)
        frequencies.push_back (lowestHz * std::pow (highestHz / lowestHz, static_cast<double> (k) / (count - 1)));
    return frequencies;
}
} // namespace vyre::test
