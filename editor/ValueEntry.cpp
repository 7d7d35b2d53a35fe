// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/ValueEntry.h"

namespace vyre
{
namespace
{
constexpr juce::uint8 selectionAlpha = 0x33;

void applyStyle (juce::TextEditor& editor, const ValueEntryStyle& style)
{
    const auto clear = juce::Colours::transparentBlack;
    editor.setJustification (style.justification);
    editor.setInputRestrictions (style.maximumLength, style.allowedCharacters);
    editor.setColour (juce::TextEditor::textColourId, style.textColour);
    editor.setColour (juce::TextEditor::backgroundColourId, clear);
    editor.setColour (juce::TextEditor::outlineColourId, clear);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, clear);
    editor.setColour (juce::TextEditor::highlightColourId, style.textColour.withAlpha (selectionAlpha));
    editor.setColour (juce::TextEditor::highlightedTextColourId, style.textColour);
    editor.setBorder (juce::BorderSize<int> (0));
    editor.setFont (style.font);
}
} // namespace

ValueEntry::ValueEntry (juce::Component& controlToShowOn, std::function<void (double)> commitCallback)
    : control (controlToShowOn),
      onCommit (std::move (commitCallback))
{
}

ValueEntry::~ValueEntry()
{
    close();
}

void ValueEntry::open (const ValueEntryStyle& style, const juce::String& initialText, juce::Rectangle<int> bounds)
{
    close();
    editor = std::make_unique<juce::TextEditor>();
    applyStyle (*editor, style);
    editor->setText (initialText, juce::dontSendNotification);
    editor->selectAll();
    editor->setBounds (bounds);

    // The editor's own callbacks arrive as messages, after its key or focus handling has finished.
    editor->onReturnKey = [this] { commit(); };
    editor->onFocusLost = [this] { commit(); };
    editor->onEscapeKey = [this] { cancel(); };

    control.addAndMakeVisible (*editor);
    editor->grabKeyboardFocus();
    control.repaint();
}

void ValueEntry::place (juce::Rectangle<int> bounds, const juce::Font& font)
{
    if (editor == nullptr)
        return;

    editor->applyFontToAllText (font);
    editor->setBounds (bounds);
}

void ValueEntry::commit()
{
    if (editor == nullptr)
        return;

    const auto typed = parseTypedNumber (editor->getText()).value_or (0.0);
    close();
    onCommit (typed);
}

void ValueEntry::cancel()
{
    close();
    control.repaint();
}

void ValueEntry::close()
{
    // Handed over first, so that the focus loss of the closing editor finds nothing left to commit.
    if (auto closing = std::move (editor))
        control.removeChildComponent (closing.get());
}

std::optional<double> parseTypedNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (! trimmed.containsAnyOf ("0123456789"))
        return std::nullopt;
    return trimmed.getDoubleValue();
}
} // namespace vyre
