// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/SliderComponent.h"

#include "support/ComponentImages.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

namespace vyre
{
namespace
{
using test::renderComponent;

struct OutputSlider
{
    // 391 x 571 is the slider's size in the editor at design scale 1.
    explicit OutputSlider (double value, int width = 391, int height = 571)
    {
        slider.setBounds (0, 0, width, height);
        slider.setValue (value, juce::dontSendNotification);
    }

    juce::Point<float> onTrack (double value) const
    {
        return { slider.getTrackCentreX(), slider.getTrackY (value) };
    }

    juce::Point<float> onBadge() const
    {
        return slider.getBadgeClickArea().getCentre();
    }

    SliderComponent slider { SliderComponent::Configuration::outputGain(), Palette::shared() };
};

const auto shift = juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier;

// Values land on the step grid from the minimum, up to the rounding of decimal steps.
constexpr double gridTolerance = 1.0e-9;

TEST (SliderComponent, TrackLeavesRoomForTheCaptionAndCentresInItsUnits)
{
    const OutputSlider fixture (0.0);
    const auto& slider = fixture.slider;

    // Track from y = round(16 x 571 / 578) = 16 to 571 - round(82 x 571 / 578) = 490.
    EXPECT_FLOAT_EQ (slider.getTrackY (12.0), 16.0f);
    EXPECT_FLOAT_EQ (slider.getTrackY (-12.0), 490.0f);
    EXPECT_FLOAT_EQ (slider.getTrackLength(), 474.0f);
    EXPECT_FLOAT_EQ (slider.getTrackCentreX(), 229.075f);
    EXPECT_FLOAT_EQ (slider.getThumbRadius(), 15.8f);
}

TEST (SliderComponent, BadgeShowsTheRoundedValueInDecibels)
{
    struct Case { double value; const char* text; };

    for (const auto& [value, text] : { Case { 0.4, "0 dB" }, Case { 0.6, "+1 dB" }, Case { -0.6, "-1 dB" },
                                       Case { 6.0, "+6 dB" }, Case { -3.0, "-3 dB" }, Case { 12.0, "+12 dB" } })
        EXPECT_EQ (OutputSlider (value).slider.getBadgeText(), text) << value;
}

TEST (SliderComponent, PressesMoveTheThumbExceptOnTheBadge)
{
    OutputSlider fixture (3.0);
    auto& slider = fixture.slider;

    test::click (slider, fixture.onTrack (0.0), shift);
    EXPECT_NEAR (slider.getValue(), 0.0, gridTolerance) << "Shift-click returns to the default";

    test::drag (slider, fixture.onBadge(), fixture.onBadge().translated (0.0f, -150.0f));
    EXPECT_NEAR (slider.getValue(), 0.0, gridTolerance) << "pressing and dragging on the badge leaves the value";

    test::drag (slider, fixture.onTrack (0.0), fixture.onTrack (6.0));
    EXPECT_NEAR (slider.getValue(), 6.0, gridTolerance);

    test::doubleClick (slider, fixture.onTrack (-9.0));
    EXPECT_NEAR (slider.getValue(), 0.0, gridTolerance) << "a double-click on the track returns to the default";
    EXPECT_EQ (slider.getValueEditor(), nullptr);
}

TEST (SliderComponent, TypedValuesAreClampedToTheRange)
{
    struct Case { const char* typed; double committed; };

    for (const auto& [typed, committed] : { Case { "-20", -12.0 }, Case { "7.5", 7.5 }, Case { "-", 0.0 },
                                            Case { "x3", 3.0 }, Case { "1234567", 12.0 }, Case { "3.3", 3.3 } })
    {
        OutputSlider fixture (-4.0);
        auto& slider = fixture.slider;
        test::doubleClick (slider, fixture.onBadge());

        auto* editor = slider.getValueEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getText(), "-4");
        EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, 2));

        test::type (*editor, typed);
        test::press (*editor, juce::KeyPress::returnKey);
        EXPECT_EQ (slider.getValueEditor(), nullptr);
        EXPECT_NEAR (slider.getValue(), committed, gridTolerance) << typed;
    }
}

TEST (SliderComponent, EscapeFocusLossAndAPressCloseTheEditor)
{
    OutputSlider escape (5.0);
    escape.slider.openValueEditor();
    test::type (*escape.slider.getValueEditor(), "-8");
    test::press (*escape.slider.getValueEditor(), juce::KeyPress::escapeKey);
    EXPECT_EQ (escape.slider.getValueEditor(), nullptr);
    EXPECT_NEAR (escape.slider.getValue(), 5.0, gridTolerance);

    OutputSlider focusLoss (5.0);
    focusLoss.slider.openValueEditor();
    test::type (*focusLoss.slider.getValueEditor(), "-8");
    focusLoss.slider.getValueEditor()->focusLost (juce::Component::focusChangedDirectly);
    test::deliverPendingMessages();
    EXPECT_NEAR (focusLoss.slider.getValue(), -8.0, gridTolerance);

    OutputSlider press (5.0);
    press.slider.openValueEditor();
    test::type (*press.slider.getValueEditor(), "2");
    test::click (press.slider, press.onTrack (-10.0));
    EXPECT_EQ (press.slider.getValueEditor(), nullptr);
    EXPECT_NEAR (press.slider.getValue(), 2.0, gridTolerance) << "the press commits and does not move the thumb";
}

TEST (SliderComponent, DrawsTrackThumbScaleBadgeAndCaption)
{
    struct Case { double value; const char* name; };

    for (const auto& [value, name] : { Case { 0.0, "slider-391x571-value-0.png" },
                                       Case { 6.0, "slider-391x571-value-plus6.png" },
                                       Case { -7.3, "slider-391x571-value-minus7.png" } })
    {
        OutputSlider fixture (value);
        EXPECT_TRUE (test::matchesFixture (renderComponent (fixture.slider), juce::String ("slider/") + name));
    }

    OutputSlider atDefaultWindow (-3.0, 209, 306);
    EXPECT_TRUE (test::matchesFixture (renderComponent (atDefaultWindow.slider), "slider/slider-209x306-value-minus3.png"));

    OutputSlider editing (6.0);
    editing.slider.openValueEditor();
    EXPECT_TRUE (test::matchesFixture (renderComponent (editing.slider), "slider/slider-391x571-editing.png"));
}

TEST (SliderComponent, FilledBarGrowsFromTheBottomAlsoForCuts)
{
    OutputSlider fixture (-6.0);
    const auto image = renderComponent (fixture.slider);
    const auto x = juce::roundToInt (fixture.slider.getTrackCentreX());
    const auto& palette = Palette::shared();

    // Between the thumb and the bottom of the track the bar shows; above the thumb only the groove.
    EXPECT_TRUE (test::pixelIs (image, x, juce::roundToInt (fixture.slider.getTrackY (-10.0)), palette.accent));
    EXPECT_TRUE (test::pixelIs (image, x, juce::roundToInt (fixture.slider.getTrackY (6.0)), palette.base300));
}
} // namespace
} // namespace vyre
