// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/MeterComponent.h"

#include "visuals/DesignSpace.h"

#include <algorithm>
#include <cmath>

namespace vyre
{
namespace
{
constexpr float lowestShownReadoutDb = -50.0f;
constexpr int readoutTenthsWhenEmpty = -1000;
const char* const captionText = "Out";

// Heights in dot sizes d: rows, the gaps between them, the readout above and the caption below.
constexpr float rowGapOfDot = 0.25f;
constexpr float pitchOfDot = 1.0f + rowGapOfDot;
constexpr float readoutRoomOfDot = 3.8f;
constexpr float captionGapOfDot = 2.125f;
constexpr float captionHeightOfDot = 2.625f;
// Widths in dot sizes: the room the scale, the ticks and the two dot columns take.
constexpr float widthOfDots = 4.625f;
constexpr float usedWidthShare = 0.7f;
constexpr float columnRightOfDot = 13.4375f;

constexpr float markTextRightOfDot = 4.125f;
constexpr float tickLeftOfDot = 4.625f;
constexpr float tickRightOfDot = 6.0f;
constexpr float tickThicknessOfDot = 0.0625f;
constexpr float thinnestTick = 0.5f;
constexpr float majorMarkTextOfDot = 2.23f;
constexpr float minorMarkTextOfDot = 1.84f;
constexpr float firstDotColumnOfDot = 6.5f;
constexpr float secondDotColumnOfDot = 7.75f;
constexpr float captionLeftOfDot = 5.625f;
constexpr float captionWidthOfDot = 4.0f;
constexpr float captionTextOfDot = 2.23f;
constexpr float readoutTextOfDot = 2.2f;
constexpr float readoutLeftOfDot = 4.125f;
constexpr float readoutAboveTopOfDot = 4.0f;
constexpr float readoutWidthOfDot = 6.0f;
constexpr float readoutHeightOfDot = 2.6f;

constexpr int readoutInkMarginPixels = 2;
constexpr float dotShadowRadiusOfDot = 0.25f;
constexpr float dotShadowOffsetOfDot = 0.125f;

int atLeastOnePixel (float size) noexcept
{
    return std::max (1, roundHalfEven (size));
}
} // namespace

MeterComponent::Configuration MeterComponent::Configuration::outputMeter()
{
    Configuration configuration;
    configuration.marks = { { 0.0f, "0", true }, { -6.0f, "-6", false }, { -12.0f, "-12", true },
                            { -18.0f, "-18", false }, { -24.0f, "-24", true } };
    return configuration;
}

MeterComponent::MeterComponent (Configuration configuration, const Palette& colours)
    : config (std::move (configuration)),
      palette (colours),
      dotStyles { { { colours.base300, {} },
                    { colours.accent, colours.accentDark },
                    { colours.accentDark, colours.accentDarker },
                    { colours.brand, colours.brandDark } } },
      fonts (FontRegistry::getInstance()),
      rowStates (static_cast<size_t> (std::max (0, config.mainDots) + std::max (0, config.overDots)), dotOff)
{
    forgetPaintedState();
}

float MeterComponent::scaleTopDb() const noexcept
{
    return config.maximumDb + (config.overDots >= 1 ? config.overRangeDb : 0.0f);
}

float MeterComponent::getRowThresholdDb (int row) const noexcept
{
    const auto rows = getNumRows();
    const auto top = scaleTopDb();

    if (rows <= 1)
        return top;

    return top - (top - config.minimumDb) * static_cast<float> (row) / static_cast<float> (rows - 1);
}

int MeterComponent::rowOfLevel (float level) const noexcept
{
    const auto top = scaleTopDb();
    const auto range = top - config.minimumDb;

    if (range <= 0.0f)
        return 0;

    const auto lastRow = static_cast<float> (getNumRows() - 1);
    return roundHalfEven (juce::jlimit (0.0f, lastRow, lastRow * (top - level) / range));
}

int MeterComponent::rowState (int row) const noexcept
{
    const auto threshold = getRowThresholdDb (row);

    if (getNumRows() > 1 && threshold > config.maximumDb)
        return levelDb >= threshold ? dotPeakOrOver : dotOff;

    if (peakDb > config.minimumDb && row == rowOfLevel (peakDb))
        return dotPeakOrOver;

    if (secondLevelDb > config.minimumDb && row == rowOfLevel (secondLevelDb))
        return dotSecondLevel;

    return levelDb >= threshold ? dotLit : dotOff;
}

void MeterComponent::setLevels (float newLevelDb, float newSecondLevelDb, float newPeakDb)
{
    levelDb = newLevelDb;
    secondLevelDb = newSecondLevelDb;
    peakDb = newPeakDb;

    if (std::isfinite (levelDb) && levelDb > maximumReadoutDb)
        maximumReadoutDb = levelDb;

    for (int row = 0; row < getNumRows(); ++row)
        rowStates[static_cast<size_t> (row)] = rowState (row);
}

MeterComponent::ShownReadout MeterComponent::shownReadout() const noexcept
{
    if (maximumReadoutDb <= lowestShownReadoutDb)
        return { readoutTenthsWhenEmpty, false };

    return { roundHalfEven (10.0 * maximumReadoutDb), maximumReadoutDb > 0.0f };
}

juce::String MeterComponent::getReadoutText() const
{
    const auto tenths = shownReadout().tenths;

    if (tenths == readoutTenthsWhenEmpty)
        return "-inf";

    // Written from the rounded tenths, so that the text changes exactly when the repaint check says so.
    const auto magnitude = std::abs (tenths);
    return (tenths < 0 ? "-" : "") + juce::String (magnitude / 10) + "." + juce::String (magnitude % 10);
}

bool MeterComponent::hasVisibleChange() const
{
    return rowStates != paintedRowStates || shownReadout() != paintedReadout;
}

juce::RectangleList<int> MeterComponent::getChangedArea() const
{
    if (paintedRowStates.size() != rowStates.size())
        return getLocalBounds();

    juce::RectangleList<int> area;
    for (size_t row = 0; row < rowStates.size(); ++row)
        if (rowStates[row] != paintedRowStates[row])
            area.add (dotArea (static_cast<int> (row), firstDotColumnOfDot).getUnion (dotArea (static_cast<int> (row), secondDotColumnOfDot))
                          .getSmallestIntegerContainer());

    // A glyph's anti-aliased edge may reach a pixel past its box.
    if (shownReadout() != paintedReadout)
        area.add (readoutArea().getSmallestIntegerContainer().expanded (readoutInkMarginPixels));
    area.clipTo (getLocalBounds());
    return area;
}

void MeterComponent::repaintChanges()
{
    for (const auto& area : getChangedArea())
        repaint (area);
}

void MeterComponent::reset()
{
    maximumReadoutDb = dsp::minusInfinityDb;
    forgetPaintedState();
}

void MeterComponent::forgetPaintedState()
{
    paintedRowStates.clear();
    paintedReadout = { readoutTenthsWhenEmpty, false };
}

void MeterComponent::mouseDown (const juce::MouseEvent&)
{
    reset();
    repaint();
}

void MeterComponent::resized()
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    const auto rows = static_cast<float> (getNumRows());
    const auto columnHeight = (rows - 1.0f) * rowGapOfDot + rows + readoutRoomOfDot + captionGapOfDot + captionHeightOfDot;

    const auto d = std::min (height / columnHeight, usedWidthShare * width / widthOfDots);
    layout.dotSize = d;
    layout.pitch = pitchOfDot * d;
    layout.left = width - columnRightOfDot * d;
    layout.top = readoutRoomOfDot * d + (height - columnHeight * d) / 2.0f;
    layout.captionTop = layout.top + rows * d + rowGapOfDot * d * (rows - 1.0f) + captionGapOfDot * d;

    renderDotImages();
    forgetPaintedState();
}

void MeterComponent::renderDotImages()
{
    const auto d = layout.dotSize;

    if (d <= 0.0f)
    {
        dotImages = {};
        return;
    }

    const auto radius = atLeastOnePixel (dotShadowRadiusOfDot * d);
    const auto offset = atLeastOnePixel (dotShadowOffsetOfDot * d);
    const auto pixels = std::max (1, static_cast<int> (std::ceil (d)));

    juce::Path dot;
    dot.addEllipse (0.0f, 0.0f, d, d);

    for (size_t state = 0; state < dotImages.size(); ++state)
    {
        const auto& style = dotStyles[state];
        dotImages[state] = juce::Image (juce::Image::ARGB, pixels, pixels, true);
        juce::Graphics g (dotImages[state]);
        g.setColour (style.fill);
        g.fillPath (dot);

        if (state == dotOff)
            continue;

        auto& shadow = dotShadows[state - 1];
        shadow.setShadows (shadows::fromFourSides (style.shadow, radius, offset));
        shadow.render (g, dot);
    }
}

float MeterComponent::markCentreY (float markDb) const noexcept
{
    const auto top = scaleTopDb();
    const auto range = top - config.minimumDb;

    if (range <= 0.0f)
        return layout.top;

    const auto lastRow = static_cast<float> (getNumRows() - 1);
    return layout.top + 0.5f * layout.dotSize + lastRow * layout.pitch * (top - markDb) / range;
}

void MeterComponent::paint (juce::Graphics& g)
{
    paintedRowStates = rowStates;
    paintedReadout = shownReadout();

    if (layout.dotSize <= 0.0f)
        return;

    drawMarks (g);
    drawDots (g);
    drawCaption (g);
    drawReadout (g);
}

void MeterComponent::drawMarks (juce::Graphics& g) const
{
    const auto d = layout.dotSize;
    const ScaleMarkGeometry geometry { layout.left + markTextRightOfDot * d,
                                       layout.left + tickLeftOfDot * d,
                                       layout.left + tickRightOfDot * d,
                                       std::max (tickThicknessOfDot * d, thinnestTick),
                                       majorMarkTextOfDot * d,
                                       minorMarkTextOfDot * d };

    for (const auto& mark : config.marks)
        drawScaleMark (g, mark, markCentreY (mark.value), geometry, *fonts, palette);
}

juce::Rectangle<float> MeterComponent::dotArea (int row, float columnOfDot) const noexcept
{
    const auto d = layout.dotSize;
    return { layout.left + columnOfDot * d, layout.top + static_cast<float> (row) * layout.pitch, d, d };
}

juce::Rectangle<float> MeterComponent::readoutArea() const noexcept
{
    const auto d = layout.dotSize;
    return { layout.left + readoutLeftOfDot * d, layout.top - readoutAboveTopOfDot * d, readoutWidthOfDot * d, readoutHeightOfDot * d };
}

void MeterComponent::drawDots (juce::Graphics& g) const
{
    g.setOpacity (1.0f);

    // A dot outside the repainted region changes no pixel; skipping it spares the framework
    // clipping its image to that region. Inside, the framework turns the whole region into an
    // edge table for each image it draws at a fractional position, so the region is first cut
    // down to the dot's own pixels, which leaves the same pixels drawn.
    const auto drawDot = [&g] (const juce::Image& image, juce::Rectangle<float> area)
    {
        const auto pixels = area.getSmallestIntegerContainer();
        if (! g.clipRegionIntersects (pixels))
            return;
        const juce::Graphics::ScopedSaveState dotOnly (g);
        g.reduceClipRegion (pixels);
        g.drawImage (image, area);
    };

    for (int row = 0; row < getNumRows(); ++row)
    {
        const auto& image = dotImages[static_cast<size_t> (rowStates[static_cast<size_t> (row)])];
        drawDot (image, dotArea (row, firstDotColumnOfDot));
        drawDot (image, dotArea (row, secondDotColumnOfDot));
    }
}

void MeterComponent::drawCaption (juce::Graphics& g) const
{
    const auto d = layout.dotSize;
    g.setFont (fonts->getFont ("Rubik-Regular", "Rubik", captionTextOfDot * d));
    g.setColour (palette.base600);
    g.drawText (captionText,
                juce::Rectangle<float> (layout.left + captionLeftOfDot * d, layout.captionTop,
                                        captionWidthOfDot * d, captionHeightOfDot * d),
                juce::Justification::centred, false);
}

void MeterComponent::drawReadout (juce::Graphics& g) const
{
    const auto d = layout.dotSize;
    g.setFont (fonts->getFont ("Rubik-Regular", "Rubik", readoutTextOfDot * d));
    g.setColour (shownReadout().aboveZero ? palette.accent : palette.base600);
    g.drawText (getReadoutText(), readoutArea(), juce::Justification::centred, false);
}
} // namespace vyre
