// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/KWeighting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;

TEST (KWeighting, StandardDesignAt48kHzIsThePublishedFilter)
{
    const auto [shelf, highPass] = vyre::dsp::KWeighting::standard (sampleRate);
    constexpr double tolerance = 1.0e-9;
    EXPECT_NEAR (shelf[0], 1.53512485958697, tolerance);
    EXPECT_NEAR (shelf[1], -2.69169618940638, tolerance);
    EXPECT_NEAR (shelf[2], 1.19839281085285, tolerance);
    EXPECT_NEAR (shelf[3], -1.69065929318241, tolerance);
    EXPECT_NEAR (shelf[4], 0.73248077421585, tolerance);
    EXPECT_EQ (highPass[0], 1.0);
    EXPECT_EQ (highPass[1], -2.0);
    EXPECT_EQ (highPass[2], 1.0);
    EXPECT_NEAR (highPass[3], -1.99004745483398, tolerance);
    EXPECT_NEAR (highPass[4], 0.99007225036621, tolerance);
}

// High-pass at 38 Hz, Q 0.5, and the cookbook high shelf at 1682 Hz, Q 0.707, +4 dB, written out in double.
TEST (KWeighting, CompensationDesignAt48kHzIsTheRoundedCookbookFilter)
{
    const auto [highPass, shelf] = vyre::dsp::KWeighting::compensation (sampleRate);

    const auto n = std::tan (juce::MathConstants<double>::pi * 38.0 / sampleRate);
    const auto c = 1.0 / (1.0 + 2.0 * n + n * n);
    const double expectedHighPass[] { c, -2.0 * c, c, 2.0 * c * (n * n - 1.0), c * (1.0 - 2.0 * n + n * n) };

    const auto a = std::pow (10.0, 4.0 / 40.0);
    const auto omega = juce::MathConstants<double>::twoPi * 1682.0 / sampleRate;
    const auto beta = std::sin (omega) * std::sqrt (a) / 0.707;
    const auto cosine = std::cos (omega);
    const auto a0 = a + 1.0 - (a - 1.0) * cosine + beta;
    const double expectedShelf[] { a * (a + 1.0 + (a - 1.0) * cosine + beta) / a0,
                                   -2.0 * a * (a - 1.0 + (a + 1.0) * cosine) / a0,
                                   a * (a + 1.0 + (a - 1.0) * cosine - beta) / a0,
                                   2.0 * (a - 1.0 - (a + 1.0) * cosine) / a0,
                                   (a + 1.0 - (a - 1.0) * cosine - beta) / a0 };

    for (size_t i = 0; i < highPass.size(); ++i)
    {
        EXPECT_NEAR (highPass[i], expectedHighPass[i], 2.0e-6) << "high-pass coefficient " << i;
        EXPECT_NEAR (shelf[i], expectedShelf[i], 2.0e-6) << "shelf coefficient " << i;
    }
}
} // namespace
