// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/KnobComponent.h"

#include "visuals/DesignSpace.h"

#include <algorithm>
#include <cmath>

namespace vyre
{
namespace
{
// Every length is a fraction of the outer disc's radius R.
constexpr float radiusOfSmallerSide = 0.405f;
constexpr float innerDiscRadius = 0.67195f;
constexpr float dotRadius = 0.06434f;
constexpr float dotDistance = 0.53002f;
constexpr float outlineThickness = 0.01615f;
constexpr float trackRadius = 0.82919f;
constexpr float trackThickness = 0.04289f;
constexpr float valueArcThickness = 0.07148f;
constexpr float discShadowSize = 0.0646f;
constexpr float dotShadowSize = 0.01615f;
constexpr float dotInnerShadowSize = 0.0143f;
constexpr float valueTextHeight = 0.52f;
constexpr float editorWidthOfInnerDisc = 1.4f;
constexpr float editorHeightOfText = 1.5f;

constexpr float maximumValue = 100.0f;
constexpr float dotDarkeningAtFullScale = 0.18f;
constexpr float smallestDrawnSweepRadians = 0.01f;

// Inside the outer disc's edge by this much, every pixel is covered whole; in bands of rows.
constexpr float opaqueRimPixels = 2.0f;
constexpr int opaqueBandRows = 4;

constexpr int valueEntryMaximumLength = 4;
const char* const valueEntryCharacters = "0123456789";

shadows::ShadowParameters downwardShadow (juce::Colour colour, float size)
{
    const auto pixels = shadows::wholeShadowPixels (size);
    return { colour, pixels, { 0, pixels }, 0 };
}

juce::Path circle (juce::Point<float> centre, float circleRadius)
{
    juce::Path path;
    path.addEllipse (centre.x - circleRadius, centre.y - circleRadius, 2.0f * circleRadius, 2.0f * circleRadius);
    return path;
}

juce::Path arc (juce::Point<float> centre, float arcRadius, float sweepRadians)
{
    juce::Path path;
    path.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f,
                        KnobComponent::scaleStartRadians, KnobComponent::scaleStartRadians + sweepRadians, true);
    return path;
}
} // namespace

KnobComponent::KnobComponent (const Palette& colours)
    : PressGatedSlider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
      palette (colours),
      fonts (FontRegistry::getInstance())
{
    setRange (0.0, maximumValue, 1.0);
}

KnobComponent::~KnobComponent() = default;

void KnobComponent::mouseDown (const juce::MouseEvent& event)
{
    if (! handlePressItself (event, 0.0))
        passPressToSlider (event);
}

void KnobComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    if (radius > 0.0f)
        openValueEditor();
}

void KnobComponent::resized()
{
    juce::Slider::resized();

    const auto bounds = getLocalBounds().toFloat();
    centre = bounds.getCentre();
    radius = radiusOfSmallerSide * std::min (bounds.getWidth(), bounds.getHeight());

    outerDisc = circle (centre, radius);
    innerDisc = circle (centre, innerDiscRadius * radius);
    dot = circle ({}, dotRadius * radius);

    outerDiscShadow.setShadows ({ downwardShadow (palette.base400, discShadowSize * radius) });
    innerDiscShadow.setShadows ({ downwardShadow (palette.base300, discShadowSize * radius) });
    dotShadow.setShadows ({ downwardShadow (palette.base300, dotShadowSize * radius) });
    dotInnerShadow.setShadows ({ downwardShadow (palette.brandDark, dotInnerShadowSize * radius) });

    placeValueEditor();
}

juce::RectangleList<int> KnobComponent::getOpaqueArea() const
{
    // The outer disc is filled with an opaque colour and everything else the knob draws lies on it.
    juce::RectangleList<int> area;
    const auto inner = radius - opaqueRimPixels;
    if (inner <= 0.0f)
        return area;

    const auto lowest = static_cast<int> (std::floor (centre.y + inner));
    for (auto top = static_cast<int> (std::ceil (centre.y - inner)); top < lowest; top += opaqueBandRows)
    {
        const auto bottom = std::min (top + opaqueBandRows, lowest);
        const auto farthest = std::max (std::abs (static_cast<float> (top) - centre.y), std::abs (static_cast<float> (bottom) - centre.y));
        const auto halfWidth = std::sqrt (std::max (inner * inner - farthest * farthest, 0.0f));
        const auto left = static_cast<int> (std::ceil (centre.x - halfWidth));
        const auto right = static_cast<int> (std::floor (centre.x + halfWidth));
        if (right > left)
            area.addWithoutMerging ({ left, top, right - left, bottom - top });
    }
    return area;
}

float KnobComponent::proportionOfScale() const noexcept
{
    return juce::jlimit (0.0f, 1.0f, static_cast<float> (getValue()) / maximumValue);
}

juce::Colour KnobComponent::dotColour (float proportion) const noexcept
{
    return palette.brand.interpolatedWith (palette.brandDarker, dotDarkeningAtFullScale * proportion);
}

juce::Font KnobComponent::valueFont() const
{
    const auto height = valueTextHeight * radius;
    return fonts->getFont ("Glory-ExtraBold", "Glory", height).withHeight (height);
}

void KnobComponent::paint (juce::Graphics& g)
{
    if (radius <= 0.0f)
        return;

    const auto proportion = proportionOfScale();
    drawDiscs (g);
    drawScale (g, proportion);
    drawInnerDisc (g);
    drawDot (g, proportion);

    if (! isValueEditorOpen())
        drawValueText (g, proportion);
}

void KnobComponent::drawDiscs (juce::Graphics& g)
{
    outerDiscShadow.render (g, outerDisc);
    g.setColour (palette.base100);
    g.fillPath (outerDisc);

    const auto thickness = outlineThickness * radius;
    g.setColour (palette.base400);
    g.strokePath (circle (centre, radius - thickness / 2.0f),
                  juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void KnobComponent::drawScale (juce::Graphics& g, float proportion) const
{
    const auto arcRadius = trackRadius * radius;
    const auto roundedStroke = [this] (float thickness)
    {
        return juce::PathStrokeType (thickness * radius, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    };

    g.setColour (palette.base400);
    g.strokePath (arc (centre, arcRadius, scaleSweepRadians), roundedStroke (trackThickness));

    const auto sweep = std::min (proportion, 1.0f) * scaleSweepRadians;

    if (sweep > smallestDrawnSweepRadians)
    {
        g.setColour (palette.brand);
        g.strokePath (arc (centre, arcRadius, sweep), roundedStroke (valueArcThickness));
    }
}

void KnobComponent::drawInnerDisc (juce::Graphics& g)
{
    innerDiscShadow.render (g, innerDisc);
    g.setColour (palette.base0);
    g.fillPath (innerDisc);

    const auto thickness = outlineThickness * radius;
    g.setColour (palette.base400);
    g.strokePath (circle (centre, innerDiscRadius * radius), juce::PathStrokeType (thickness));
}

void KnobComponent::drawDot (juce::Graphics& g, float proportion)
{
    const auto angle = scaleStartRadians + scaleSweepRadians * proportion;
    const auto position = centre.getPointOnCircumference (dotDistance * radius, angle);

    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::translation (position));
    dotShadow.render (g, dot);
    g.setColour (dotColour (proportion));
    g.fillPath (dot);
    dotInnerShadow.render (g, dot);
}

void KnobComponent::drawValueText (juce::Graphics& g, float proportion) const
{
    const auto e = innerDiscRadius * radius;
    g.setColour (dotColour (proportion));
    g.setFont (valueFont());
    g.drawText (juce::String (roundHalfEven (getValue())),
                juce::Rectangle<float> (centre.x - e, centre.y - e / 2.0f, 2.0f * e, e),
                juce::Justification::centred, false);
}

ValueEntryStyle KnobComponent::valueEntryStyle() const
{
    return { juce::Justification::centred, valueEntryMaximumLength, valueEntryCharacters, valueFont(), palette.brand };
}

juce::Rectangle<int> KnobComponent::valueEditorBounds() const
{
    const auto width = editorWidthOfInnerDisc * innerDiscRadius * radius;
    const auto height = editorHeightOfText * valueTextHeight * radius;
    return juce::Rectangle<float> (width, height).withCentre (centre).toNearestInt();
}
} // namespace vyre
