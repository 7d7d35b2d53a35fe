// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/EditorLayout.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

namespace vyre
{
namespace
{
TEST (EditorLayout, DefaultWindowFillsWithTheDesignAndPlacesTheKnob)
{
    // 800 x 572 has the design proportions, so the content fills the window.
    const auto layout = EditorLayout::forWindow (800, 572);

    // The scale is 572 / 1068 ≈ 0.5356, the window height over the design height.
    EXPECT_NEAR (layout.scale, 0.5356, 1.0e-4);
    EXPECT_EQ (layout.content, juce::Rectangle<int> (0, 0, 800, 572));
    // A 353-pixel square starting at 223 has its centre at 399.5, the middle of the 800-pixel
    // window.
    EXPECT_EQ (layout.amountKnob, juce::Rectangle<int> (223, 96, 353, 353));
}

TEST (EditorLayout, AtEverySizeTheChildrenLieInsideTheDesignApartFromEachOther)
{
    // The sizes cover the size limits, the default, the design size, and one window wider and one
    // taller than the design proportions.
    const juce::Point<int> windows[] = { { EditorLayout::minimumWidth, EditorLayout::minimumHeight },
                                         { 800, 572 },
                                         { EditorLayout::designWidth, EditorLayout::designHeight },
                                         { EditorLayout::maximumWidth, EditorLayout::maximumHeight },
                                         { 1400, 700 },
                                         { 600, 1000 } };

    for (const auto window : windows)
    {
        SCOPED_TRACE (window.toString());
        const auto layout = EditorLayout::forWindow (window.x, window.y);
        // These six must each be non-empty, lie inside the design, and not overlap one another.
        // The value label is checked separately because it sits inside the stereo row.
        const juce::Rectangle<int> apart[] = { layout.amountKnob, layout.outputMeter, layout.outputSlider,
                                               layout.stereoRow, layout.stereoSlider, layout.menuButton };

        // One pixel of rounding may reach past the design's edge.
        const auto design = layout.content.expanded (1);
        for (size_t i = 0; i < std::size (apart); ++i)
        {
            EXPECT_FALSE (apart[i].isEmpty()) << i;
            EXPECT_TRUE (design.contains (apart[i])) << i << ": " << apart[i].toString();
            // Starting j at i + 1 checks each of the 15 pairs once.
            for (size_t j = i + 1; j < std::size (apart); ++j)
                EXPECT_FALSE (apart[i].intersects (apart[j])) << i << " and " << j;
        }

        EXPECT_TRUE (layout.stereoRow.contains (layout.stereoValueLabel));
        // The value label is flush with the right edge of the stereo row.
        EXPECT_EQ (layout.stereoValueLabel.getRight(), layout.stereoRow.getRight());
    }
}

TEST (EditorLayout, WideWindowCentresTheDesignBetweenEqualMargins)
{
    // This window is wider than the design proportions, so the height limits the scale: the
    // content takes the full height and is centred across the width.
    const auto layout = EditorLayout::forWindow (1400, 700);

    EXPECT_EQ (layout.content.getHeight(), 700);
    EXPECT_EQ (layout.content.getY(), 0);
    const auto leftMargin = layout.content.getX();
    const auto rightMargin = 1400 - layout.content.getRight();
    EXPECT_GT (leftMargin, 200);
    EXPECT_LE (std::abs (leftMargin - rightMargin), 1);
    EXPECT_LE (std::abs (layout.amountKnob.getCentreX() - 700), 1);
    // The output meter sits on the content's left edge and the output slider on its right edge,
    // within a pixel, so both follow the centred design.
    EXPECT_EQ (layout.outputMeter.getX(), leftMargin);
    EXPECT_LE (std::abs (layout.outputSlider.getRight() - layout.content.getRight()), 1);
}

TEST (EditorLayout, WindowsAtTheDesignProportionsAreFilledToThePixel)
{
    // Either side may be the one rounded from the other: 1400 x 1001 is 1001 rounded from 1400,
    // though 1400 is not rounded from 1001 (1399.3).
    for (const auto& [width, height] : { std::pair { 1400, 1001 }, { 1399, 1001 }, { 800, 572 }, { 944, 675 }, { 349, 250 }, { 1920, 1373 } })
    {
        EXPECT_TRUE (EditorLayout::hasDesignProportions (width, height)) << width << " x " << height;
        EXPECT_EQ (EditorLayout::forWindow (width, height).content, juce::Rectangle<int> (0, 0, width, height)) << width << " x " << height;
    }
    // Windows one pixel too wide, one pixel too high, or far from the proportions are all
    // rejected.
    for (const auto& [width, height] : { std::pair { 1401, 1001 }, { 1400, 1002 }, { 1400, 675 } })
        EXPECT_FALSE (EditorLayout::hasDesignProportions (width, height)) << width << " x " << height;
}

TEST (EditorLayout, RoundingIsToTheNearestEvenInteger)
{
    // Only exact halves are affected; each one goes to the even neighbour, so 222.5 and 223.5
    // round in opposite directions and −0.5 goes to 0.
    EXPECT_EQ (vyre::roundHalfEven (222.5), 222);
    EXPECT_EQ (vyre::roundHalfEven (223.5), 224);
    EXPECT_EQ (vyre::roundHalfEven (-0.5), 0);
    EXPECT_EQ (vyre::roundHalfEven (7.5), 8);
}
} // namespace
} // namespace vyre
