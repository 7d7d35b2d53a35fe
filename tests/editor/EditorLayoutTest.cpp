#include "editor/EditorLayout.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
TEST (EditorLayout, DefaultWindowFillsWithTheDesignAndPlacesTheKnob)
{
    const auto layout = EditorLayout::forWindow (800, 572);

    EXPECT_NEAR (layout.scale, 0.5356, 1.0e-4);
    EXPECT_EQ (layout.content, juce::Rectangle<int> (0, 0, 800, 572));
    EXPECT_EQ (layout.amountKnob, juce::Rectangle<int> (223, 96, 353, 353));
}

TEST (EditorLayout, FullDesignSizeIsTheDesignTable)
{
    const auto layout = EditorLayout::forWindow (EditorLayout::designWidth, EditorLayout::designHeight);

    EXPECT_EQ (layout.content, juce::Rectangle<int> (0, 0, 1493, 1068));
    // Halves round to even: 416.5 becomes 416.
    EXPECT_EQ (layout.amountKnob, juce::Rectangle<int> (416, 180, 660, 660));
    EXPECT_EQ (layout.outputMeter, juce::Rectangle<int> (0, 256, 298, 594));
    EXPECT_EQ (layout.outputSlider, juce::Rectangle<int> (1102, 268, 391, 571));
    EXPECT_EQ (layout.stereoRow, juce::Rectangle<int> (551, 848, 391, 38));
    EXPECT_EQ (layout.stereoSlider, juce::Rectangle<int> (541, 894, 411, 38));
    EXPECT_EQ (layout.stereoValueLabel, juce::Rectangle<int> (832, 848, 110, 38));
    EXPECT_EQ (layout.menuButton, juce::Rectangle<int> (1450, 22, 40, 40));
}

TEST (EditorLayout, WideWindowCentresTheDesignBetweenEqualMargins)
{
    const auto layout = EditorLayout::forWindow (1400, 700);

    EXPECT_EQ (layout.content.getHeight(), 700);
    EXPECT_EQ (layout.content.getY(), 0);
    const auto leftMargin = layout.content.getX();
    const auto rightMargin = 1400 - layout.content.getRight();
    EXPECT_GT (leftMargin, 200);
    EXPECT_LE (std::abs (leftMargin - rightMargin), 1);
    EXPECT_LE (std::abs (layout.amountKnob.getCentreX() - 700), 1);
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
    for (const auto& [width, height] : { std::pair { 1401, 1001 }, { 1400, 1002 }, { 1400, 675 } })
        EXPECT_FALSE (EditorLayout::hasDesignProportions (width, height)) << width << " x " << height;
}

TEST (EditorLayout, RoundingIsToTheNearestEvenInteger)
{
    EXPECT_EQ (EditorLayout::roundToEven (222.5), 222);
    EXPECT_EQ (EditorLayout::roundToEven (223.5), 224);
    EXPECT_EQ (EditorLayout::roundToEven (-0.5), 0);
    EXPECT_EQ (EditorLayout::roundToEven (7.5), 8);
}
} // namespace
