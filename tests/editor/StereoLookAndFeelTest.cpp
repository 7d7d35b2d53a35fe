// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/StereoLookAndFeel.h"
#include "visuals/Palette.h"

#include "support/ComponentImages.h"

#include <gtest/gtest.h>

namespace vyre
{
namespace
{
struct StereoSlider
{
    StereoSlider (double value, int width, int height)
    {
        slider.setRange (0.0, 100.0, 0.1);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setBounds (0, 0, width, height);
        slider.setValue (value, juce::dontSendNotification);
    }

    ~StereoSlider() { slider.setLookAndFeel (nullptr); }

    float thumbX() const { return slider.getPositionOfValue (slider.getValue()); }

    StereoLookAndFeel lookAndFeel;
    juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
};

// How many pixels of a column are covered, counting partly covered pixels by their alpha.
float coveredHeight (const juce::Image& image, int x)
{
    float covered = 0.0f;

    for (int y = 0; y < image.getHeight(); ++y)
        covered += image.getPixelAt (x, y).getFloatAlpha();

    return covered;
}

// The thumb's diameter: the tallest column around its centre.
float thumbHeight (const juce::Image& image, int thumbX)
{
    float tallest = 0.0f;

    for (int x = thumbX - 2; x <= thumbX + 2; ++x)
        tallest = std::max (tallest, coveredHeight (image, x));

    return tallest;
}

// Antialiased edges cover a little more or less than their exact share.
constexpr float edgeTolerance = 0.25f;

TEST (StereoLookAndFeel, TrackAndThumbScaleWithTheHeight)
{
    struct Case { int height; float track; float thumb; };

    for (const auto& [height, track, thumb] : { Case { 38, 4.18f, 8.36f }, Case { 10, 2.0f, 4.0f } })
    {
        EXPECT_FLOAT_EQ (StereoLookAndFeel::trackThickness (static_cast<float> (height)), track);
        EXPECT_FLOAT_EQ (StereoLookAndFeel::thumbRadius (static_cast<float> (height)), thumb);

        StereoSlider fixture (40.0, 411, height);
        const auto image = test::renderComponent (fixture.slider);
        const auto thumbX = juce::roundToInt (fixture.thumbX());
        EXPECT_NEAR (thumbHeight (image, thumbX), 2.0f * thumb, edgeTolerance) << height;
        EXPECT_NEAR (coveredHeight (image, thumbX + 40), track, edgeTolerance) << height;
        EXPECT_NEAR (coveredHeight (image, thumbX - 40), track, edgeTolerance) << height;
    }
}

TEST (StereoLookAndFeel, FillsTheTrackUpToTheThumb)
{
    StereoSlider fixture (40.0, 411, 38);
    const auto image = test::renderComponent (fixture.slider);
    const auto& palette = Palette::shared();
    const auto thumbX = juce::roundToInt (fixture.thumbX());

    EXPECT_TRUE (test::pixelIs (image, thumbX - 40, 19, palette.accent));
    EXPECT_TRUE (test::pixelIs (image, thumbX + 40, 19, palette.base300));
    EXPECT_TRUE (test::matchesFixture (image, "stereo/stereo-411x38-value-40.png"));

    // 220 x 20 is the slider's size in the editor's default window.
    StereoSlider atDefaultWindow (0.0, 220, 20);
    EXPECT_TRUE (test::matchesFixture (test::renderComponent (atDefaultWindow.slider), "stereo/stereo-220x20-value-0.png"));
}
} // namespace
} // namespace vyre
