// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace vyre
{
/** How a control's typed-value editor looks and what it accepts. */
struct ValueEntryStyle
{
    juce::Justification justification = juce::Justification::centred;
    int maximumLength = 0;
    juce::String allowedCharacters;
    juce::Font font { juce::FontOptions {} };
    juce::Colour textColour;
};

/**
    A control's typed-value editor: a borderless text editor on a transparent background, added to
    the control while open. Return, loss of focus or commit() hand the typed number to the control;
    Escape closes it without a value.
*/
class ValueEntry
{
public:
    /** An entry for the control it is shown on; onCommit receives the typed number after the editor closed. */
    ValueEntry (juce::Component& control, std::function<void (double typedValue)> onCommit);
    ~ValueEntry();

    /** Replaces any open editor with a new one holding initialText, all of it selected and focused. */
    void open (const ValueEntryStyle& style, const juce::String& initialText, juce::Rectangle<int> bounds);
    /** Moves an open editor, with its text in the given font. */
    void place (juce::Rectangle<int> bounds, const juce::Font& font);
    /** Closes an open editor and hands over the number its text starts with (0 when none or no digit). */
    void commit();
    /** Closes an open editor without a value. */
    void cancel();

    /** True between open and commit or cancel. */
    bool isOpen() const noexcept { return editor != nullptr; }
    /** The open text editor, or nullptr. */
    juce::TextEditor* getEditor() const noexcept { return editor.get(); }

private:
    void close();

    juce::Component& control;
    std::function<void (double)> onCommit;
    std::unique_ptr<juce::TextEditor> editor;

    JUCE_DECLARE_NON_COPYABLE (ValueEntry)
};

/** The number at the start of typed text (0 when it starts with none), or nothing when the text holds no digit. */
std::optional<double> parseTypedNumber (const juce::String& text);
} // namespace vyre
