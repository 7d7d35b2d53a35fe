// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/KnobComponent.h"
#include "editor/SliderComponent.h"

#include "support/ComponentImages.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

#include <memory>

namespace vyre
{
namespace
{
// Values land on the step grid, up to the rounding of decimal steps.
constexpr double gridTolerance = 1.0e-9;

// The framework's accessibility handler, as a screen reader gets it once the control is on screen.
template <typename Control>
struct Accessible : Control
{
    using Control::Control;
    using Control::createAccessibilityHandler;
};

// What differs between the two controls in the behaviour they share.
template <typename Control>
struct ControlCase;

template <>
struct ControlCase<KnobComponent>
{
    static std::unique_ptr<Accessible<KnobComponent>> make() { return std::make_unique<Accessible<KnobComponent>> (Palette::shared()); }
    static constexpr int width = 353, height = 353;
    static constexpr double startValue = 20.0;
    static juce::KeyPress key() { return juce::KeyPress (juce::KeyPress::upKey); }
    static constexpr double afterKey = 21.0;
    static constexpr double readerValue = 64.0;
    static constexpr const char* title = "Vyre amount";

    // The knob's body is opaque at its centre.
    static bool drawsItsBody (const KnobComponent& knob, const juce::Image& image)
    {
        const auto centre = knob.getKnobCentre().roundToInt();
        return image.getPixelAt (centre.x, centre.y).getAlpha() == 0xFF;
    }
};

template <>
struct ControlCase<SliderComponent>
{
    static std::unique_ptr<Accessible<SliderComponent>> make()
    {
        return std::make_unique<Accessible<SliderComponent>> (SliderComponent::Configuration::outputGain(), Palette::shared());
    }
    static constexpr int width = 391, height = 571;
    static constexpr double startValue = 2.0; // off the default, where a double-click would return
    static juce::KeyPress key() { return juce::KeyPress (juce::KeyPress::downKey); }
    static constexpr double afterKey = 1.9;
    static constexpr double readerValue = 4.5;
    static constexpr const char* title = "Output gain";

    // The slider has a track to draw.
    static bool drawsItsBody (const SliderComponent& slider, const juce::Image& image)
    {
        return slider.getTrackLength() > 0.0f && ! test::isBlank (image);
    }
};

template <typename Control>
class PressGatedSliderTest : public testing::Test
{
protected:
    using Case = ControlCase<Control>;

    PressGatedSliderTest()
    {
        made->setBounds (0, 0, Case::width, Case::height);
        made->setValue (Case::startValue, juce::dontSendNotification);
    }

    std::unique_ptr<Accessible<Control>> made = Case::make();
};

using Controls = testing::Types<KnobComponent, SliderComponent>;
TYPED_TEST_SUITE (PressGatedSliderTest, Controls);

TYPED_TEST (PressGatedSliderTest, DrawsAtAnySizeAndNothingAtZeroSize)
{
    auto& control = *this->made;
    for (const auto size : test::extremeSizes)
    {
        control.setBounds (size);
        EXPECT_TRUE (TestFixture::Case::drawsItsBody (control, test::renderComponent (control))) << size.toString();
    }

    control.setBounds ({});
    EXPECT_TRUE (test::isBlank (test::renderComponent (control)));
    test::doubleClick (control, {});
    EXPECT_NEAR (control.getValue(), TestFixture::Case::startValue, gridTolerance);
    EXPECT_EQ (control.getValueEditor(), nullptr);
}

TYPED_TEST (PressGatedSliderTest, KeepsTheFrameworksKeyboardAndAccessibility)
{
    using Expected = typename TestFixture::Case;
    auto& control = *this->made;
    control.setTitle (Expected::title);

    EXPECT_TRUE (control.keyPressed (Expected::key()));
    EXPECT_NEAR (control.getValue(), Expected::afterKey, gridTolerance);

    const auto handler = control.createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::slider);
    EXPECT_EQ (handler->getTitle(), Expected::title);
    ASSERT_NE (handler->getValueInterface(), nullptr);
    handler->getValueInterface()->setValue (Expected::readerValue);
    EXPECT_NEAR (control.getValue(), Expected::readerValue, gridTolerance);
}
} // namespace
} // namespace vyre
