// SPDX-License-Identifier: AGPL-3.0-or-later
#include "visuals/FramePacer.h"

#include <gtest/gtest.h>

namespace vyre
{
namespace
{
constexpr float frameSeconds = 1.0f / 30.0f;

class FramePacerAtDisplayRate : public testing::TestWithParam<double>
{
};

TEST_P (FramePacerAtDisplayRate, StepsAtMostThirtyTimesASecond)
{
    const auto refreshHz = GetParam();
    FramePacer pacer;
    auto steps = 0;
    auto stepSeconds = 0.0;
    for (int blank = 0; blank < static_cast<int> (4.0 * refreshHz); ++blank)
    {
        const auto dt = pacer.nextStep (100.0 + blank / refreshHz, true);
        if (dt.has_value())
        {
            ++steps;
            stepSeconds += *dt;
        }
    }

    // Below 30 Hz every blank is a step; above it the steps keep to the 30 Hz grid on average.
    const auto expectedSteps = refreshHz < 30.0 ? 4.0 * refreshHz : 4.0 * 30.0;
    EXPECT_NEAR (steps, expectedSteps, 1.0);
    EXPECT_NEAR (stepSeconds, 4.0, 2.0 / 30.0);
}

INSTANTIATE_TEST_SUITE_P (RefreshRates, FramePacerAtDisplayRate, testing::Values (24.0, 30.0, 60.0, 75.0, 144.0, 240.0));

TEST (FramePacer, FirstStepAfterShowingAssumesOneFrame)
{
    FramePacer pacer;
    EXPECT_EQ (pacer.nextStep (50.0, true), frameSeconds);
    EXPECT_FALSE (pacer.nextStep (50.02, true).has_value());
    EXPECT_EQ (pacer.nextStep (50.04, true), static_cast<float> (50.04 - 50.0));

    // Hidden: no step, and the timing starts afresh when shown again.
    EXPECT_FALSE (pacer.nextStep (50.1, false).has_value());
    EXPECT_EQ (pacer.nextStep (80.0, true), frameSeconds);
}

TEST (FramePacer, AStepIsDueExactlyWhenOneWouldBeHandedOut)
{
    FramePacer pacer;
    for (int blank = 0; blank < 240; ++blank)
    {
        const auto timeSeconds = 7.0 + blank / 144.0;
        const auto due = pacer.isStepDue (timeSeconds);
        EXPECT_EQ (due, pacer.nextStep (timeSeconds, true).has_value()) << "blank " << blank;
    }

    // Once hidden, the next blank is due, so that the pacer finds out and starts afresh.
    EXPECT_FALSE (pacer.nextStep (9.0, false).has_value());
    EXPECT_TRUE (pacer.isStepDue (9.001));
}

TEST (FramePacer, ALongPauseIsOneStepAndDropsTheCatchUp)
{
    FramePacer pacer;
    ASSERT_TRUE (pacer.nextStep (10.0, true).has_value());

    // The step after a pause spans the whole pause (the particles cap it at 50 ms); the frames
    // missed are not made up: the next step waits a full frame from the late one.
    EXPECT_EQ (pacer.nextStep (12.0, true), 2.0f);
    EXPECT_FALSE (pacer.nextStep (12.03, true).has_value());
    EXPECT_TRUE (pacer.nextStep (12.034, true).has_value());
}
} // namespace
} // namespace vyre
