// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/Lanes.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using vyre::dsp::Lanes;

// Left out of line, as an unoptimised or instrumented build leaves helpers: the wide build of a
// hot loop calls the plain build of these.
[[gnu::noinline]] Lanes<4> joined (Lanes<2> low, Lanes<2> high) noexcept
{
    return join (low, high);
}

[[gnu::noinline]] Lanes<4> doubledAndSwapped (Lanes<4> lanes) noexcept
{
    return swappedHalves (lanes + lanes);
}

VYRE_DSP_HOT_LOOP std::array<double, 4> sumThroughHelpers (const double* values, int numValues) noexcept
{
    Lanes<4> total;
    for (int i = 0; i < numValues; ++i)
    {
        const auto value = values[i];
        const auto rising = Lanes<2>::generate ([value] (std::size_t k) { return value * static_cast<double> (k + 1); });
        total = total + doubledAndSwapped (joined (rising, Lanes<2>::all (value)));
    }
    return { total[0], total[1], total[2], total[3] };
}

TEST (Lanes, ArriveWholeInHelpersThatTheWideBuildLeavesOutOfLine)
{
    constexpr std::array values { 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0 };
    // Each value v enters as (v, 2v, v, v) and leaves doubled with its halves swapped, (2v, 2v, 2v, 4v).
    const std::array expected { 110.0, 110.0, 110.0, 220.0 };
    EXPECT_EQ (sumThroughHelpers (values.data(), static_cast<int> (values.size())), expected);
}
} // namespace
