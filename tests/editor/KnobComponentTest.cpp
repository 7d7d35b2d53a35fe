// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/KnobComponent.h"

#include "support/ComponentImages.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace vyre
{
namespace
{
using test::renderComponent;

constexpr int knobSizeAtDefaultWindow = 353;
constexpr float trackRadiusOfKnob = 0.82919f;
constexpr float dotDistanceOfKnob = 0.53002f;

struct Knob
{
    explicit Knob (double value, int size = knobSizeAtDefaultWindow) : Knob (value, { size, size }) {}

    Knob (double value, juce::Rectangle<int> bounds)
    {
        knob.setBounds (bounds);
        knob.setValue (value, juce::dontSendNotification);
    }

    KnobComponent knob { Palette::shared() };
};

juce::Point<int> pixelOnCircle (const KnobComponent& knob, float distance, float angle)
{
    return knob.getKnobCentre().getPointOnCircumference (distance, angle).roundToInt();
}

// The scale angle where the brand-coloured value arc ends, walking the arc's centre line; nothing when no arc shows.
std::optional<float> valueArcEnd (KnobComponent& knob)
{
    const auto image = renderComponent (knob);
    const auto distance = trackRadiusOfKnob * knob.getKnobRadius();
    constexpr float step = 0.002f;
    std::optional<float> end;

    for (auto angle = KnobComponent::scaleStartRadians - 0.2f;
         angle < KnobComponent::scaleStartRadians + KnobComponent::scaleSweepRadians + 0.2f; angle += step)
    {
        const auto pixel = pixelOnCircle (knob, distance, angle);

        if (test::pixelIs (image, pixel.x, pixel.y, Palette::shared().brand, 12))
            end = angle;
    }

    return end;
}

TEST (KnobComponent, ValueArcEndsAtTheAngleOfTheValue)
{
    Knob atZero (0.0);
    EXPECT_FALSE (valueArcEnd (atZero.knob).has_value()) << "no arc at 0";

    // The rounded cap reaches half the arc's thickness beyond its end.
    constexpr float capAngle = 0.5f * 0.07148f / trackRadiusOfKnob;
    struct Case { double value; float endAngle; };

    for (const auto& [value, endAngle] : { Case { 50.0, juce::MathConstants<float>::twoPi },
                                           Case { 100.0, 9.1628964f } })
    {
        Knob fixture (value);
        const auto end = valueArcEnd (fixture.knob);
        ASSERT_TRUE (end.has_value()) << value;
        EXPECT_NEAR (*end, endAngle + capAngle, 0.02f) << value;
    }
}

TEST (KnobComponent, DotFollowsTheValueAndDarkensTowardsFullScale)
{
    const auto& palette = Palette::shared();

    struct Case { double value; float angle; juce::Colour colour; };
    for (const auto& [value, angle, colour] : { Case { 0.0, 3.4026964f, palette.brand },
                                                Case { 100.0, 9.1628964f, palette.brand.interpolatedWith (palette.brandDarker, 0.18f) } })
    {
        Knob fixture (value);
        const auto image = renderComponent (fixture.knob);
        const auto dotCentre = pixelOnCircle (fixture.knob, dotDistanceOfKnob * fixture.knob.getKnobRadius(), angle);
        EXPECT_TRUE (test::pixelIs (image, dotCentre.x, dotCentre.y, colour, 3))
            << value << ": " << image.getPixelAt (dotCentre.x, dotCentre.y).toDisplayString (true);
    }
}

TEST (KnobComponent, GeometryFollowsTheSmallerSide)
{
    Knob fixture (0.0);
    fixture.knob.setBounds (0, 0, 400, 300);
    EXPECT_FLOAT_EQ (fixture.knob.getKnobRadius(), 0.405f * 300.0f);
    EXPECT_EQ (fixture.knob.getKnobCentre(), juce::Point<float> (200.0f, 150.0f));
}

TEST (KnobComponent, ShiftClickSetsZeroAndDragsMoveTheValue)
{
    Knob fixture (40.0);
    auto& knob = fixture.knob;
    const auto centre = knob.getKnobCentre();

    test::click (knob, centre, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (knob.getValue(), 0.0);

    // Up and right both turn the knob up; the full scale takes 250 pixels.
    test::drag (knob, centre, centre + juce::Point<float> (25.0f, -25.0f));
    EXPECT_EQ (knob.getValue(), 20.0);

    // A Shift-click is not the start of a drag.
    knob.mouseDown (test::mouseAt (knob, centre, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    knob.mouseDrag (test::mouseAt (knob, centre.translated (0.0f, -100.0f), juce::ModifierKeys::leftButtonModifier, 1, centre));
    knob.mouseUp (test::mouseAt (knob, centre.translated (0.0f, -100.0f)));
    EXPECT_EQ (knob.getValue(), 0.0);
}

TEST (KnobComponent, TypedValuesAreClampedAndCommittedByReturnFocusLossOrAPress)
{
    struct Case { const char* typed; double committed; };

    for (const auto& [typed, committed] : { Case { "250", 100.0 }, Case { "7", 7.0 }, Case { "", 0.0 },
                                            Case { "12345", 100.0 }, Case { "4a2", 42.0 } })
    {
        Knob fixture (63.0);
        auto& knob = fixture.knob;
        test::doubleClick (knob, knob.getKnobCentre());

        auto* editor = knob.getValueEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getText(), "63");
        EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, 2));
        EXPECT_LE (editor->getBounds().toFloat().getCentre().getDistanceFrom (knob.getKnobCentre()), 1.0f);

        editor->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
        test::type (*editor, typed);
        test::press (*editor, juce::KeyPress::returnKey);

        EXPECT_EQ (knob.getValueEditor(), nullptr) << typed;
        EXPECT_EQ (knob.getValue(), committed) << typed;
    }

    Knob focusLoss (10.0);
    focusLoss.knob.openValueEditor();
    test::type (*focusLoss.knob.getValueEditor(), "55");
    focusLoss.knob.getValueEditor()->focusLost (juce::Component::focusChangedDirectly);
    test::deliverPendingMessages();
    EXPECT_EQ (focusLoss.knob.getValue(), 55.0);

    Knob press (10.0);
    press.knob.openValueEditor();
    test::type (*press.knob.getValueEditor(), "33");
    test::click (press.knob, { 5.0f, 5.0f });
    EXPECT_EQ (press.knob.getValueEditor(), nullptr);
    EXPECT_EQ (press.knob.getValue(), 33.0) << "the press commits and does not drag";
}

TEST (KnobComponent, EscapeLeavesTheValueAndShowsItsTextAgain)
{
    Knob fixture (30.0);
    auto& knob = fixture.knob;
    const auto withText = renderComponent (knob);

    knob.openValueEditor();
    test::type (*knob.getValueEditor(), "90");
    test::press (*knob.getValueEditor(), juce::KeyPress::escapeKey);

    EXPECT_EQ (knob.getValueEditor(), nullptr);
    EXPECT_EQ (knob.getValue(), 30.0);
    EXPECT_TRUE (test::matchesFixture (renderComponent (knob), "knob/knob-353-value-30.png"));
    EXPECT_TRUE (test::matchesFixture (withText, "knob/knob-353-value-30.png"));
}

TEST (KnobComponent, ItsOpaqueAreaIsOpaqueAtEveryValueAndSize)
{
    // What lies under these pixels never shows, so the particles are not drawn there.
    for (const auto size : { 40, 353, 849 })
    {
        for (const auto value : { 0.0, 37.0, 100.0 })
        {
            Knob fixture (value, size);
            const auto opaqueArea = fixture.knob.getOpaqueArea();
            const auto image = renderComponent (fixture.knob);
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
            auto transparentPixels = 0;
            for (const auto& area : opaqueArea)
                for (int y = area.getY(); y < area.getBottom(); ++y)
                    for (int x = area.getX(); x < area.getRight(); ++x)
                        transparentPixels += pixels.getPixelColour (x, y).getAlpha() != 255 ? 1 : 0;
            EXPECT_EQ (transparentPixels, 0) << "size " << size << ", value " << value;

            // Most of the disc within its rim: all but the bands' corners.
            const auto inner = fixture.knob.getKnobRadius() - 2.0f;
            EXPECT_GT (static_cast<float> (opaqueArea.getBounds().getWidth()), 2.0f * inner - 4.0f);
            auto opaquePixels = 0;
            for (const auto& area : opaqueArea)
                opaquePixels += area.getWidth() * area.getHeight();
            EXPECT_GT (static_cast<float> (opaquePixels), (size < 100 ? 0.75f : 0.95f) * juce::MathConstants<float>::pi * inner * inner);
        }
    }
}

TEST (KnobComponent, DrawsTheValueAsAWholeNumberUnlessTheEditorIsOpen)
{
    for (const auto value : { 0.0, 50.0, 100.0 })
    {
        Knob fixture (value);
        EXPECT_TRUE (test::matchesFixture (renderComponent (fixture.knob),
                                           "knob/knob-353-value-" + juce::String (static_cast<int> (value)) + ".png"));
    }

    Knob editing (50.0);
    editing.knob.openValueEditor();
    auto image = renderComponent (editing.knob);
    EXPECT_TRUE (test::matchesFixture (image, "knob/knob-353-editing-50.png"));
}
} // namespace
} // namespace vyre
