#include "editor/EditorLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
// Design-unit rectangles of the children, relative to the design's origin.
struct DesignRect
{
    float x, y, width, height;
};

constexpr DesignRect amountKnobDesign { 416.5f, 180.0f, 660.0f, 660.0f };
constexpr DesignRect outputMeterDesign { 0.0f, 256.0f, 298.0f, 594.0f };
constexpr DesignRect outputSliderDesign { 1102.0f, 268.0f, 391.0f, 571.0f };
constexpr DesignRect stereoRowDesign { 551.0f, 848.0f, 391.0f, 38.0f };
constexpr DesignRect stereoSliderDesign { 541.0f, 894.0f, 411.0f, 38.0f };
constexpr DesignRect menuButtonDesign { 1450.0f, 22.0f, 40.0f, 40.0f };
constexpr float stereoValueWidth = 110.0f;

juce::Rectangle<int> place (const DesignRect& rect, juce::Point<int> origin, float scale) noexcept
{
    return { origin.x + EditorLayout::roundToEven (rect.x * scale), origin.y + EditorLayout::roundToEven (rect.y * scale),
             EditorLayout::roundToEven (rect.width * scale), EditorLayout::roundToEven (rect.height * scale) };
}
} // namespace

float EditorLayout::designScale (int width, int height) noexcept
{
    return std::min (static_cast<float> (width) / static_cast<float> (designWidth),
                     static_cast<float> (height) / static_cast<float> (designHeight));
}

bool EditorLayout::hasDesignProportions (int width, int height) noexcept
{
    return roundToEven (height * aspectRatio) == width || roundToEven (width / aspectRatio) == height;
}

int EditorLayout::roundToEven (double value) noexcept
{
    return static_cast<int> (std::nearbyint (value));
}

EditorLayout EditorLayout::forWindow (int width, int height) noexcept
{
    EditorLayout layout;
    const auto s = designScale (width, height);
    layout.scale = s;

    // The side that the scale was not taken from can round one pixel short of the window.
    const auto fills = hasDesignProportions (width, height);
    const auto contentWidth = fills ? width : roundToEven (designWidth * s);
    const auto contentHeight = fills ? height : roundToEven (designHeight * s);
    layout.content = { width / 2 - contentWidth / 2, height / 2 - contentHeight / 2, contentWidth, contentHeight };

    const auto origin = layout.content.getPosition();
    layout.amountKnob = place (amountKnobDesign, origin, s);
    layout.outputMeter = place (outputMeterDesign, origin, s);
    layout.outputSlider = place (outputSliderDesign, origin, s);
    layout.stereoRow = place (stereoRowDesign, origin, s);
    layout.stereoSlider = place (stereoSliderDesign, origin, s);
    layout.menuButton = place (menuButtonDesign, origin, s);

    const auto valueWidth = roundToEven (stereoValueWidth * s);
    const auto& row = layout.stereoRow;
    layout.stereoValueLabel = { row.getRight() - valueWidth, row.getY(), std::max (valueWidth, 0), row.getHeight() };
    return layout;
}
