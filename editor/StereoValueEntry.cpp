// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/StereoValueEntry.h"

#include "editor/ValueEntry.h"
#include "visuals/DesignSpace.h"

namespace vyre
{
StereoValueEntry::StereoValueEntry (juce::Slider& sliderToShow, juce::Label& labelToEdit)
    : slider (sliderToShow), label (labelToEdit)
{
    slider.onValueChange = [this] { showSliderValue(); };
    label.onEditorShow = [this] { prepareTextEditor(); };
    label.onTextChange = [this] { commitTypedText(); };
}

StereoValueEntry::~StereoValueEntry()
{
    slider.onValueChange = nullptr;
    label.onEditorShow = nullptr;
    label.onTextChange = nullptr;
}

juce::String StereoValueEntry::percentText (double value)
{
    return juce::String (vyre::roundHalfEven (value)) + "%";
}

void StereoValueEntry::showSliderValue()
{
    if (! label.isBeingEdited())
        label.setText (percentText (slider.getValue()), juce::dontSendNotification);
}

void StereoValueEntry::prepareTextEditor()
{
    auto* textEditor = label.getCurrentTextEditor();
    if (textEditor == nullptr)
        return;

    textEditor->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (maximumTypedLength, typedCharacters), true);
    textEditor->setText (juce::String (slider.getValue(), 1), false);
    textEditor->selectAll();
}

void StereoValueEntry::commitTypedText()
{
    if (const auto typed = vyre::parseTypedNumber (label.getText()))
        slider.setValue (*typed, juce::sendNotificationAsync);
    label.setText (percentText (slider.getValue()), juce::dontSendNotification);
}
} // namespace vyre
