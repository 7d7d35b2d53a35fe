// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/FrameClock.h"

#include <gtest/gtest.h>

namespace vyre
{
namespace
{
// A clock over a component, with whether anything moves set by the test.
struct ClockedComponent
{
    ClockedComponent()
        : clock (component, { [this] (double) { ++blanks; }, [this] { return moving; }, [this] { ++sleeps; } })
    {
    }

    juce::Component component;
    bool moving = true;
    int blanks = 0;
    int sleeps = 0;
    FrameClock clock;
};

TEST (FrameClock, SleepsAfterABlankWithNothingMovingAndWakesWhenSomethingDoes)
{
    ClockedComponent clocked;
    EXPECT_TRUE (clocked.clock.isAwake());

    clocked.clock.verticalBlank (1.0);
    EXPECT_TRUE (clocked.clock.isAwake());
    EXPECT_EQ (clocked.sleeps, 0);

    clocked.moving = false;
    clocked.clock.verticalBlank (1.1);
    EXPECT_EQ (clocked.blanks, 2);
    EXPECT_FALSE (clocked.clock.isAwake());
    EXPECT_EQ (clocked.sleeps, 1);

    // The sleeping clock's check finds nothing, then something.
    clocked.clock.checkForChange();
    EXPECT_FALSE (clocked.clock.isAwake());
    clocked.moving = true;
    clocked.clock.checkForChange();
    EXPECT_TRUE (clocked.clock.isAwake());
    EXPECT_EQ (clocked.sleeps, 1);
}

TEST (FrameClock, AWakeAskedForAttachesWhateverMoves)
{
    ClockedComponent clocked;
    clocked.moving = false;
    clocked.clock.verticalBlank (1.0);
    ASSERT_FALSE (clocked.clock.isAwake());

    clocked.clock.wake();
    EXPECT_TRUE (clocked.clock.isAwake());
    clocked.clock.stop();
    EXPECT_FALSE (clocked.clock.isAwake());
}
} // namespace
} // namespace vyre
