// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/StereoValueEntry.h"
#include "editor/ValueEntry.h"

#include <gtest/gtest.h>

namespace vyre
{
namespace
{
class StereoValueEntryTest : public testing::Test
{
protected:
    StereoValueEntryTest()
    {
        slider.setRange (0.0, 100.0, 0.01);
        label.setEditable (false, true, false);
        slider.setValue (20.0, juce::sendNotificationSync);
    }

    // Double-click, type, Return: what the user does to the label.
    void type (const juce::String& text)
    {
        label.showEditor();
        auto* textEditor = label.getCurrentTextEditor();
        ASSERT_NE (textEditor, nullptr);
        textEditor->setText (text, false);
        label.hideEditor (false);
    }

    juce::Slider slider;
    juce::Label label;
    StereoValueEntry entry { slider, label };
};

TEST_F (StereoValueEntryTest, LabelShowsTheSliderAsAWholePercentage)
{
    EXPECT_EQ (label.getText(), "20%");
    slider.setValue (7.5, juce::sendNotificationSync);
    EXPECT_EQ (label.getText(), "8%");
    slider.setValue (42.49, juce::sendNotificationSync);
    EXPECT_EQ (label.getText(), "42%");
}

TEST_F (StereoValueEntryTest, EditorOpensWithOneDecimalAllSelectedAndFiltersInput)
{
    slider.setValue (33.27, juce::sendNotificationSync);
    label.showEditor();
    auto* textEditor = label.getCurrentTextEditor();
    ASSERT_NE (textEditor, nullptr);
    EXPECT_EQ (textEditor->getText(), "33.3");
    EXPECT_EQ (textEditor->getHighlightedRegion(), juce::Range<int> (0, 4));

    textEditor->insertTextAtCaret ("1a2b.5%x99");
    EXPECT_EQ (textEditor->getText(), "12.5%9");
    label.hideEditor (true);
}

TEST_F (StereoValueEntryTest, TypedTextSetsTheValueOrRestoresTheLabel)
{
    struct Typed
    {
        const char* text;
        double value;
        const char* shown;
    };
    const Typed cases[] = {
        { "35%", 35.0, "35%" },
        { "abc", 35.0, "35%" },
        { "7.5", 7.5, "8%" },
        { " 12 ", 12.0, "12%" },
        { "%", 12.0, "12%" },
        { "250", 100.0, "100%" },
    };

    for (const auto& typed : cases)
    {
        type (typed.text);
        EXPECT_DOUBLE_EQ (slider.getValue(), typed.value) << typed.text;
        EXPECT_EQ (label.getText(), typed.shown) << typed.text;
    }
}

// The stereo label and the controls' typed-value editors read typed text the same way.
TEST (TypedNumber, IsTheLeadingNumberOfTextWithADigit)
{
    EXPECT_EQ (vyre::parseTypedNumber ("35%"), 35.0);
    EXPECT_EQ (vyre::parseTypedNumber ("7.5"), 7.5);
    EXPECT_EQ (vyre::parseTypedNumber (".5"), 0.5);
    EXPECT_EQ (vyre::parseTypedNumber (" -20"), -20.0);
    EXPECT_EQ (vyre::parseTypedNumber ("a5"), 0.0);
    EXPECT_FALSE (vyre::parseTypedNumber ("abc").has_value());
    EXPECT_FALSE (vyre::parseTypedNumber ("").has_value());
}
} // namespace
} // namespace vyre
