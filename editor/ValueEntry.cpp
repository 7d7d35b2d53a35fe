#include "editor/ValueEntry.h"

namespace vyre
{
namespace
{
constexpr juce::uint8 selectionAlpha = 0x33;
}

std::unique_ptr<juce::TextEditor> createValueEditor (const ValueEntryStyle& style, const juce::String& initialText)
{
    auto editor = std::make_unique<juce::TextEditor>();
    const auto clear = juce::Colours::transparentBlack;

    editor->setJustification (style.justification);
    editor->setInputRestrictions (style.maximumLength, style.allowedCharacters);
    editor->setColour (juce::TextEditor::textColourId, style.textColour);
    editor->setColour (juce::TextEditor::backgroundColourId, clear);
    editor->setColour (juce::TextEditor::outlineColourId, clear);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, clear);
    editor->setColour (juce::TextEditor::highlightColourId, style.textColour.withAlpha (selectionAlpha));
    editor->setColour (juce::TextEditor::highlightedTextColourId, style.textColour);
    editor->setBorder (juce::BorderSize<int> (0));
    editor->setFont (style.font);
    editor->setText (initialText, juce::dontSendNotification);
    editor->selectAll();
    return editor;
}

double parseTypedNumber (const juce::String& text)
{
    return text.trimStart().getDoubleValue();
}
} // namespace vyre
