// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/EditorLayout.h"

#include <algorithm>

namespace vyre
{
namespace
{
using vyre::roundHalfEven;

// Each of the four values is scaled and rounded on its own, so a width is not recomputed from
// rounded edges; at scale 0.5 the knob's 660-unit side becomes 330 pixels, offset from the
// content's top-left corner.
juce::Rectangle<int> place (const EditorLayout::DesignRect& rect, juce::Point<int> origin, float scale) noexcept
{
    return { origin.x + roundHalfEven (rect.x * scale), origin.y + roundHalfEven (rect.y * scale),
             roundHalfEven (rect.width * scale), roundHalfEven (rect.height * scale) };
}
} // namespace

float EditorLayout::designScale (int width, int height) noexcept
{
    // The smaller ratio wins so that the whole design fits: for 800 x 572, 800 / 1493 ≈ 0.5358 and
    // 572 / 1068 ≈ 0.5356, so the height gives the scale.
    return std::min (static_cast<float> (width) / static_cast<float> (designWidth),
                     static_cast<float> (height) / static_cast<float> (designHeight));
}

bool EditorLayout::hasDesignProportions (int width, int height) noexcept
{
    // Both directions are tested because either side may be the one a host derived by rounding:
    // 572 × 1.39794 ≈ 799.6, which rounds to 800, so 800 x 572 qualifies.
    return roundHalfEven (height * aspectRatio) == width || roundHalfEven (width / aspectRatio) == height;
}

EditorLayout EditorLayout::forWindow (int width, int height) noexcept
{
    EditorLayout layout;
    const auto s = designScale (width, height);
    layout.scale = s;

    // The side that the scale was not taken from can round one pixel short of the window.
    const auto fills = hasDesignProportions (width, height);
    // A window with the design's proportions is filled exactly; any other window gets the design
    // scaled and rounded. For 1000 x 572 that is about 800 x 572.
    const auto contentWidth = fills ? width : roundHalfEven (designWidth * s);
    const auto contentHeight = fills ? height : roundHalfEven (designHeight * s);
    // Integer halves centre the content; an odd leftover pixel lands on the right or bottom. With
    // a 801-pixel width and an 800-pixel content width, x is 400 - 400 = 0.
    layout.content = { width / 2 - contentWidth / 2, height / 2 - contentHeight / 2, contentWidth, contentHeight };

    const auto origin = layout.content.getPosition();
    layout.amountKnob = place (amountKnobDesign, origin, s);
    layout.outputMeter = place (outputMeterDesign, origin, s);
    layout.outputSlider = place (outputSliderDesign, origin, s);
    layout.stereoRow = place (stereoRowDesign, origin, s);
    layout.stereoSlider = place (stereoSliderDesign, origin, s);
    layout.menuButton = place (menuButtonDesign, origin, s);

    const auto valueWidth = roundHalfEven (stereoValueWidth * s);
    const auto& row = layout.stereoRow;
    // The value label is flush with the row's right edge and takes the row's full height.
    layout.stereoValueLabel = { row.getRight() - valueWidth, row.getY(), std::max (valueWidth, 0), row.getHeight() };
    return layout;
}
} // namespace vyre
