// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vyre
{
/** Draws the menu button as three vertical dots in the palette's accentDarker, with no background. */
class MenuButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Draws nothing. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    /** The three dots instead of the button's text. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
};
} // namespace vyre
