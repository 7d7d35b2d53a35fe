#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

namespace vyre
{
/** Round to the nearest integer, ties to even, as every displayed control value is rounded. */
inline int roundHalfEven (double value) noexcept
{
    return static_cast<int> (std::nearbyint (value));
}

/** How a control's typed-value editor looks and what it accepts. */
struct ValueEntryStyle
{
    juce::Justification justification = juce::Justification::centred;
    int maximumLength = 0;
    juce::String allowedCharacters;
    juce::Font font { juce::FontOptions {} };
    juce::Colour textColour;
};

/** A borderless text editor on a transparent background holding initialText, all of it selected. */
std::unique_ptr<juce::TextEditor> createValueEditor (const ValueEntryStyle& style, const juce::String& initialText);

/** The number at the start of typed text; 0 when the text does not start with one. */
double parseTypedNumber (const juce::String& text);
} // namespace vyre
