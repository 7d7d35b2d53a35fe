// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/WindowShowing.h"

#include <gtest/gtest.h>

namespace vyre
{
namespace
{
// Asks the window system only when the last answer may be stale, and says what it found.
struct CountingWindow
{
    bool minimised = false;
    int asked = 0;

    auto ask()
    {
        return [this]
        {
            ++asked;
            return minimised;
        };
    }
};

TEST (WindowShowing, AShownWindowIsAskedAgainOnlyAfterTheRecheckTime)
{
    WindowShowing showing;
    CountingWindow window;
    for (int step = 0; step < 60; ++step)
        EXPECT_FALSE (showing.isMinimised (10.0 + step / 30.0, window.ask()));
    // Two seconds of steps: asked at 10 s and again once at least a second later.
    EXPECT_EQ (window.asked, 2);

    // Minimised: counted as shown for at most the recheck time, then asked on every step, so
    // that showing again is seen at the first step after it.
    window.minimised = true;
    auto lastShownAt = 12.0;
    for (auto t = 12.0; t < 14.0; t += 1.0 / 30.0)
        if (! showing.isMinimised (t, window.ask()))
            lastShownAt = t;
    EXPECT_LT (lastShownAt, 11.0 + 2 * WindowShowing::recheckSeconds);

    window.minimised = false;
    const auto askedBefore = window.asked;
    EXPECT_FALSE (showing.isMinimised (14.0, window.ask()));
    EXPECT_EQ (window.asked, askedBefore + 1);
}

TEST (WindowShowing, AComponentWithoutAWindowOrHiddenDoesNotShow)
{
    WindowShowing showing;
    juce::Component parent;
    juce::Component child;
    parent.addAndMakeVisible (child);
    parent.setVisible (true);
    EXPECT_FALSE (showing.isShowing (child, 1.0)); // no window

    parent.setVisible (false);
    EXPECT_FALSE (showing.isShowing (child, 2.0));
}
} // namespace
} // namespace vyre
