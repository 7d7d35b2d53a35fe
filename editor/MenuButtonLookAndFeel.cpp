// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/MenuButtonLookAndFeel.h"

#include "visuals/Palette.h"

namespace vyre
{
namespace
{
// In units of a fortieth of the button's height.
constexpr float designHeight = 40.0f;
constexpr float dotDiameter = 5.0f;
constexpr float dotTops[] = { -1.0f, 9.0f, 19.0f };
} // namespace

void MenuButtonLookAndFeel::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

void MenuButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto unit = static_cast<float> (button.getHeight()) / designHeight;
    const auto diameter = dotDiameter * unit;
    const auto left = static_cast<float> (button.getWidth()) / 2.0f - diameter / 2.0f;

    g.setColour (Palette::shared().accentDarker);
    for (const auto top : dotTops)
        g.fillEllipse (left, top * unit, diameter, diameter);
}
} // namespace vyre
