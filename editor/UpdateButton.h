// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "editor/FontRegistry.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vyre
{
/**
    The button that offers a newer version: hidden until showVersion, then a rounded outline with
    "Update to version x.y.z"; a click opens the download page. It takes its colours from the
    button colour (background) and the text colour (outline, text) that the editor sets, and its
    sizes from the design scale it was last placed at.
*/
class UpdateButton : public juce::TextButton
{
public:
    /** Hidden, titled "Available update", with a pointing-hand cursor. */
    UpdateButton();

    /** Shows the button with the text "Update to version " and the version. */
    void showVersion (const juce::String& version);

    /** Sizes the button to its text and puts its right edge 20 design units left of the menu button,
        for a design area at contentOrigin drawn at scale pixels per unit; paints at that scale. */
    void placeLeftOfMenuButton (juce::Point<int> contentOrigin, float scale);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Font textFont() const;

    FontRegistry::Handle fonts = FontRegistry::getInstance();
    float designScale = 1.0f;
};
} // namespace vyre
