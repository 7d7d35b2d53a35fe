// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/SliderComponent.h"

#include "plugin/Parameters.h"
#include "visuals/DesignSpace.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace vyre
{
namespace
{
// Room above and below the track, as fractions of the component height.
constexpr double trackTopMargin = 16.0 / 578.0;
constexpr double trackBottomMargin = 82.0 / 578.0;

// Lengths in units u (the track is 480 u long) or as fractions of the track length L.
constexpr float unitsPerTrack = 480.0f;
constexpr float trackCentreOffsetUnits = 119.0f;
constexpr float trackCentreReservedUnits = 170.0f;
constexpr float thumbRadiusOfTrack = 1.0f / 30.0f;
constexpr float grooveWidthOfTrack = 1.0f / 120.0f;
constexpr float grooveOverhangOfTrack = 1.0f / 60.0f;
constexpr float gripWidthOfTrack = 0.025f;
constexpr float gripHeightOfTrack = 1.0f / 120.0f;
constexpr float barShadowUnits = 4.0f;
constexpr float thumbShadowUnits = 2.0f;
constexpr float gripShadowUnits = 1.0f;

constexpr float majorMarkTextUnits = 35.7f;
constexpr float minorMarkTextUnits = 29.4f;
constexpr float tickLeftUnits = 46.0f;
constexpr float tickTextGapUnits = 4.0f;
constexpr float tickLengthOfTrack = 0.045833f;
constexpr float tickThicknessOfTrack = 0.004375f;
constexpr float thinnestTick = 0.5f;

constexpr float badgeTextOfTrack = 0.06325f;
constexpr float badgeGapUnits = 8.0f;
constexpr float badgeBoxHeightOfText = 1.2f;
constexpr float badgeClickMarginUnits = 4.0f;
constexpr float thumbPressMarginPixels = 4.0f;

constexpr float captionTextOfTrack = 0.074375f;
constexpr float captionBoxHeightOfTrack = 0.0875f;
constexpr float captionBoxWidthUnits = 120.0f;
constexpr float captionGapUnits = 24.0f;

constexpr float editorWidthUnits = 80.0f;
constexpr float editorHeightOfText = 1.56f;
constexpr int valueEntryMaximumLength = 6;
const char* const valueEntryCharacters = "-0123456789.";

// A float figure of the parameter table as the decimal it was written as: 0.1f becomes 0.1,
// not 0.100000001, so that the steps land on decimal values.
double asWritten (float value)
{
    char text[32];
    const auto end = std::to_chars (std::begin (text), std::end (text), value).ptr;
    double result = 0.0;
    std::from_chars (text, end, result);
    return result;
}

juce::Path roundedRectangle (juce::Rectangle<float> area, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (area, corner);
    return path;
}
} // namespace

SliderComponent::Configuration SliderComponent::Configuration::outputGain()
{
    const auto& gain = *findParameter (ParameterIds::outputTrimDb);
    return { asWritten (gain.minimum), asWritten (gain.maximum), asWritten (gain.defaultValue), asWritten (gain.step), "Output",
             { { 12.0f, "+12", true }, { 6.0f, "+6", false }, { 0.0f, "0", true },
               { -6.0f, "-6", false }, { -12.0f, "-12", true } } };
}

void SliderComponent::SliderLAF::drawLinearSlider (juce::Graphics&, int, int, int, int, float, float, float,
                                                   juce::Slider::SliderStyle, juce::Slider&)
{
}

juce::Slider::SliderLayout SliderComponent::SliderLAF::getSliderLayout (juce::Slider& slider)
{
    const auto height = slider.getHeight();
    const auto top = roundHalfEven (trackTopMargin * height);
    const auto bottom = roundHalfEven (trackBottomMargin * height);

    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { 0, top, slider.getWidth(), std::max (0, std::max (0, height - top) - bottom) };
    return layout;
}

SliderComponent::SliderComponent (Configuration configuration, const Palette& colours)
    : PressGatedSlider (juce::Slider::LinearVertical, juce::Slider::NoTextBox),
      config (std::move (configuration)),
      palette (colours),
      fonts (FontRegistry::getInstance())
{
    setLookAndFeel (&lookAndFeel);
    setRange (config.minimum, config.maximum, config.step);
    setValue (config.defaultValue, juce::dontSendNotification);
}

SliderComponent::~SliderComponent()
{
    setLookAndFeel (nullptr);
}

float SliderComponent::unit() const noexcept
{
    return trackLength / unitsPerTrack;
}

float SliderComponent::badgeTextHeight() const noexcept
{
    return badgeTextOfTrack * trackLength;
}

juce::Font SliderComponent::badgeFont() const
{
    const auto height = badgeTextHeight();
    return fonts->getFont ("Rubik-Medium", "Rubik", height).withHeight (height);
}

juce::String SliderComponent::getBadgeText() const
{
    const auto decibels = roundHalfEven (getValue());
    return (decibels > 0 ? "+" : "") + juce::String (decibels) + " dB";
}

juce::Rectangle<float> SliderComponent::getBadgeClickArea() const
{
    const auto u = unit();
    const auto left = trackCentreX + thumbRadius + badgeGapUnits * u - badgeClickMarginUnits * u;
    const auto halfHeight = badgeBoxHeightOfText * badgeTextHeight() / 2.0f + badgeClickMarginUnits * u;
    const auto yValue = getTrackY (getValue());
    return { left, yValue - halfHeight, static_cast<float> (getWidth()) - left, 2.0f * halfHeight };
}

void SliderComponent::mouseDown (const juce::MouseEvent& event)
{
    if (! handlePressItself (event, config.defaultValue)
        && trackLength > 0.0f && event.position.x <= trackCentreX + thumbRadius + thumbPressMarginPixels)
        passPressToSlider (event);
}

void SliderComponent::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (trackLength <= 0.0f)
        return;

    if (getBadgeClickArea().contains (event.position))
        openValueEditor();
    else
        setValue (config.defaultValue, juce::sendNotificationAsync);
}

void SliderComponent::resized()
{
    juce::Slider::resized();

    trackLength = std::max (0.0f, getPositionOfValue (getMinimum()) - getPositionOfValue (getMaximum()));
    const auto u = unit();
    trackCentreX = trackCentreOffsetUnits * u + (static_cast<float> (getWidth()) - trackCentreReservedUnits * u) / 2.0f;
    thumbRadius = thumbRadiusOfTrack * trackLength;

    thumb.clear();
    thumb.addEllipse (-thumbRadius, -thumbRadius, 2.0f * thumbRadius, 2.0f * thumbRadius);
    const auto gripCorner = gripHeightOfTrack * trackLength / 2.0f;
    grip = roundedRectangle ({ -gripWidthOfTrack * trackLength / 2.0f, -gripCorner,
                               gripWidthOfTrack * trackLength, gripHeightOfTrack * trackLength },
                             gripCorner);

    const auto barShadowSize = shadows::wholeShadowPixels (barShadowUnits * u);
    const auto thumbShadowSize = shadows::wholeShadowPixels (thumbShadowUnits * u);
    const auto gripShadowSize = shadows::wholeShadowPixels (gripShadowUnits * u);
    barShadow.setShadows ({ { palette.base400, barShadowSize, { 0, barShadowSize }, 0 } });
    thumbShadow.setShadows (shadows::fromFourSides (palette.accentDark, thumbShadowSize, thumbShadowSize));
    gripShadow.setShadows ({ { palette.base300, gripShadowSize, { 0, -gripShadowSize }, 0 } });

    placeValueEditor();
}

void SliderComponent::paint (juce::Graphics& g)
{
    if (trackLength <= 0.0f)
        return;

    const auto yTop = getTrackY (getMaximum());
    const auto yBottom = getTrackY (getMinimum());
    const auto yValue = getTrackY (getValue());

    drawGroove (g, yTop, yBottom);
    drawBar (g, yValue, yBottom);
    drawThumb (g, yValue);
    drawMarks (g);

    if (! isValueEditorOpen())
        drawBadge (g, yValue);

    drawCaption (g, yBottom);
}

void SliderComponent::drawGroove (juce::Graphics& g, float yTop, float yBottom) const
{
    const auto width = grooveWidthOfTrack * trackLength;
    const auto overhang = grooveOverhangOfTrack * trackLength;
    g.setColour (palette.base300);
    g.fillRoundedRectangle (trackCentreX - width / 2.0f, yTop - overhang, width, yBottom - yTop + 2.0f * overhang, width / 2.0f);
}

void SliderComponent::drawBar (juce::Graphics& g, float yValue, float yBottom)
{
    // The bar always grows from the bottom of the track, also below the centre of the range.
    const auto width = grooveWidthOfTrack * trackLength;
    const auto height = yBottom + grooveOverhangOfTrack * trackLength - yValue;

    if (height <= 0.0f)
        return;

    const auto bar = roundedRectangle ({ trackCentreX - width / 2.0f, yValue, width, height }, width / 2.0f);
    barShadow.render (g, bar);
    g.setColour (palette.accent);
    g.fillPath (bar);
}

void SliderComponent::drawThumb (juce::Graphics& g, float yValue)
{
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::translation (trackCentreX, yValue));
    g.setColour (palette.accent);
    g.fillPath (thumb);
    thumbShadow.render (g, thumb);
    g.setColour (palette.base0);
    g.fillPath (grip);
    gripShadow.render (g, grip);
}

void SliderComponent::drawMarks (juce::Graphics& g) const
{
    const auto u = unit();
    const auto tickLeft = trackCentreX - tickLeftUnits * u;
    const ScaleMarkGeometry geometry { tickLeft - tickTextGapUnits * u,
                                       tickLeft,
                                       tickLeft + tickLengthOfTrack * trackLength,
                                       std::max (tickThicknessOfTrack * trackLength, thinnestTick),
                                       majorMarkTextUnits * u,
                                       minorMarkTextUnits * u };

    for (const auto& mark : config.marks)
        drawScaleMark (g, mark, getTrackY (mark.value), geometry, *fonts, palette);
}

void SliderComponent::drawBadge (juce::Graphics& g, float yValue) const
{
    const auto height = badgeTextHeight();
    const auto left = trackCentreX + thumbRadius + badgeGapUnits * unit();
    g.setFont (badgeFont());
    g.setColour (palette.brand);
    g.drawText (getBadgeText(),
                juce::Rectangle<float> (left, yValue - 0.5f * badgeBoxHeightOfText * height,
                                        static_cast<float> (getWidth()) - left, badgeBoxHeightOfText * height),
                juce::Justification::centredLeft, false);
}

void SliderComponent::drawCaption (juce::Graphics& g, float yBottom) const
{
    const auto u = unit();
    g.setFont (fonts->getFont ("Rubik-Regular", "Rubik", captionTextOfTrack * trackLength));
    g.setColour (palette.base600);
    g.drawText (config.caption,
                juce::Rectangle<float> (trackCentreX - captionBoxWidthUnits * u / 2.0f,
                                        yBottom + thumbRadius + captionGapUnits * u,
                                        captionBoxWidthUnits * u, captionBoxHeightOfTrack * trackLength),
                juce::Justification::centred, false);
}

ValueEntryStyle SliderComponent::valueEntryStyle() const
{
    return { juce::Justification::centredLeft, valueEntryMaximumLength, valueEntryCharacters, badgeFont(), palette.brand };
}

juce::Rectangle<int> SliderComponent::valueEditorBounds() const
{
    const auto u = unit();
    const auto height = editorHeightOfText * badgeTextHeight();
    return juce::Rectangle<float> (trackCentreX + thumbRadius + badgeGapUnits * u, getTrackY (getValue()) - height / 2.0f,
                                   editorWidthUnits * u, height)
        .toNearestInt();
}
} // namespace vyre
