// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/ScaleMark.h"

namespace vyre
{
namespace
{
// The label's box is this many em sizes high.
constexpr float labelBoxHeightOfSize = 1.2f;
} // namespace

void drawScaleMark (juce::Graphics& g, const ScaleMark& mark, float y, const ScaleMarkGeometry& geometry,
                    const FontRegistry& fonts, const Palette& palette)
{
    const auto size = mark.major ? geometry.majorTextSize : geometry.minorTextSize;
    const auto boxHeight = labelBoxHeightOfSize * size;
    g.setFont (fonts.getFont ("Rubik-Regular", "Rubik", size));
    g.setColour (mark.major ? palette.base600 : palette.base500);
    g.drawText (mark.text, juce::Rectangle<float> (0.0f, y - boxHeight / 2.0f, geometry.textRight, boxHeight),
                juce::Justification::centredRight, false);

    g.setColour (palette.base600);
    g.drawLine (geometry.tickLeft, y, geometry.tickRight, y, geometry.tickThickness);
}
} // namespace vyre
