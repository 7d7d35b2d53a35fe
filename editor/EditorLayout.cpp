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

// Update button: padding around its text, gap to the menu button, height and lift.
constexpr float updateTextPadding = 20.0f;
constexpr float updateGapToMenu = 20.0f;
constexpr float updateHeight = 30.0f;
constexpr float updateLift = 3.5f;

// Menu: the panel's size in menu units, the margin for its shadow and where it hangs.
constexpr double menuUnitsPerDesignUnit = 2.0 * 0.82758623;
constexpr double smallestMenuUnit = 0.01;
constexpr double menuPanelWidth = 218.0;
constexpr double menuItemPitch = 45.0;
constexpr double menuFixedHeight = 8.0 + 12.0 + 20.0 + 18.0 + 22.0;
constexpr double menuShadowMargin = 36.0;
constexpr double menuRightInset = 12.0;
constexpr double menuDrop = 48.0;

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

int EditorLayout::roundToEven (double value) noexcept
{
    return static_cast<int> (std::nearbyint (value));
}

EditorLayout EditorLayout::forWindow (int width, int height) noexcept
{
    EditorLayout layout;
    const auto s = designScale (width, height);
    layout.scale = s;

    const auto contentWidth = roundToEven (designWidth * s);
    const auto contentHeight = roundToEven (designHeight * s);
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

juce::Rectangle<int> EditorLayout::updateButtonBounds (float textWidth) const noexcept
{
    const auto s = scale;
    const auto origin = content.getPosition().toFloat();
    const auto width = updateTextPadding * s + textWidth;
    const auto left = origin.x + menuButtonDesign.x * s - updateGapToMenu * s - width;
    const auto top = origin.y + menuButtonDesign.y * s - updateLift * s;
    const auto right = left + width;
    const auto bottom = top + updateHeight * s;

    const auto x = static_cast<int> (std::floor (left));
    const auto y = static_cast<int> (std::floor (top));
    return { x, y, static_cast<int> (std::ceil (right)) - x, static_cast<int> (std::ceil (bottom)) - y };
}

juce::Rectangle<int> EditorLayout::menuBounds (juce::Rectangle<int> contentBounds, juce::Rectangle<int> menuButtonBounds, int numItems) noexcept
{
    const auto m = contentBounds.getHeight() / static_cast<double> (designHeight);
    const auto k = std::max (m * menuUnitsPerDesignUnit, smallestMenuUnit);
    const auto panelWidth = menuPanelWidth * k;
    const auto panelHeight = (menuItemPitch * numItems + menuFixedHeight) * k;
    const auto margin = menuShadowMargin * k;

    return { roundToEven (menuButtonBounds.getRight() - menuRightInset * m - panelWidth - margin),
             roundToEven (menuButtonBounds.getY() + menuDrop * m - margin),
             roundToEven (panelWidth + 2.0 * margin),
             roundToEven (panelHeight + 2.0 * margin) };
}
