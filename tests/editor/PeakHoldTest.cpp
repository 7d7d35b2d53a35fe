// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/PeakHold.h"

#include <gtest/gtest.h>

namespace vyre
{
namespace
{
constexpr double frameSeconds = 1.0 / 30.0;

TEST (PeakHold, HoldsTwoSecondsThenFallsFifteenDbPerSecondUntilItMeetsTheLevel)
{
    PeakHold hold;
    const auto dropTime = 10.0;
    EXPECT_FLOAT_EQ (hold.advance (-3.0f, dropTime), -3.0f);

    double t = dropTime;
    for (; t < dropTime + 2.0 - frameSeconds / 2; t += frameSeconds)
        EXPECT_FLOAT_EQ (hold.advance (-30.0f, t), -3.0f) << "at " << t - dropTime << " s";

    // One second of falling after the hold.
    const auto fallStart = hold.advance (-30.0f, dropTime + 2.5);
    const auto fallEnd = hold.advance (-30.0f, dropTime + 3.5);
    EXPECT_NEAR (fallStart - fallEnd, 15.0f, 1.0e-3f);

    for (t = dropTime + 3.5; t < dropTime + 5.0; t += frameSeconds)
        hold.advance (-30.0f, t);
    EXPECT_FLOAT_EQ (hold.getPeakDb(), -30.0f);
}

TEST (PeakHold, RisingLevelRestartsTheHold)
{
    PeakHold hold;
    hold.advance (-10.0f, 1.0);
    hold.advance (-20.0f, 2.5);
    EXPECT_FLOAT_EQ (hold.advance (-6.0f, 2.9), -6.0f);
    EXPECT_FLOAT_EQ (hold.advance (-20.0f, 4.8), -6.0f) << "held 1.9 s after the new peak";
}

TEST (PeakHold, ResetForgetsThePeakAndTheClock)
{
    PeakHold hold;
    hold.advance (-1.0f, 1.0);
    hold.reset();
    EXPECT_FLOAT_EQ (hold.getPeakDb(), -100.0f);

    // The first frame after a reset has no elapsed time, so nothing falls even long after the peak.
    EXPECT_FLOAT_EQ (hold.advance (-100.0f, 50.0), -100.0f);
    hold.advance (-12.0f, 60.0);
    EXPECT_FLOAT_EQ (hold.advance (-50.0f, 70.0), -50.0f);
}
} // namespace
} // namespace vyre
