// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/MeterComponent.h"

#include "support/ComponentImages.h"
#include "support/SamePixels.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

namespace vyre
{
namespace
{
using test::renderComponent;

struct OutputMeter
{
    // 298 x 594 is the meter's size in the editor at design scale 1.
    explicit OutputMeter (int width = 298, int height = 594)
    {
        meter.setBounds (0, 0, width, height);
    }

    // The level, peak and readout as a frame would hand them over, then painted as the editor would.
    juce::Image show (float levelDb, float peakDb)
    {
        meter.setLevels (levelDb, -100.0f, peakDb);
        return renderComponent (meter);
    }

    MeterComponent meter { MeterComponent::Configuration::outputMeter(), Palette::shared() };
};

std::vector<int> statesWith (std::initializer_list<std::pair<int, int>> rowRangesAndState, int peakRow)
{
    std::vector<int> states (25, MeterComponent::dotOff);

    for (const auto& [first, last] : rowRangesAndState)
        for (int row = first; row <= last; ++row)
            states[static_cast<size_t> (row)] = MeterComponent::dotLit;

    if (peakRow >= 0)
        states[static_cast<size_t> (peakRow)] = MeterComponent::dotPeakOrOver;

    return states;
}

TEST (MeterComponent, RowsStepOneDecibelFromZeroToMinus24)
{
    const OutputMeter fixture;
    ASSERT_EQ (fixture.meter.getNumRows(), 25);

    for (int row = 0; row < 25; ++row)
        EXPECT_FLOAT_EQ (fixture.meter.getRowThresholdDb (row), static_cast<float> (-row));
}

TEST (MeterComponent, LightsTheColumnUpToTheLevelAndThePeakRow)
{
    OutputMeter fixture;
    auto& meter = fixture.meter;

    meter.setLevels (-100.0f, -100.0f, -100.0f);
    EXPECT_EQ (meter.getRowStates(), statesWith ({}, -1));

    meter.setLevels (-6.4f, -100.0f, -3.0f);
    EXPECT_EQ (meter.getRowStates(), statesWith ({ { 7, 24 } }, 3));

    meter.setLevels (-30.0f, -100.0f, -0.4f);
    EXPECT_EQ (meter.getRowStates(), statesWith ({}, 0));
    meter.setLevels (-30.0f, -100.0f, -0.6f);
    EXPECT_EQ (meter.getRowStates(), statesWith ({}, 1));

    meter.setLevels (-30.0f, -12.2f, -100.0f);
    EXPECT_EQ (meter.getRowStates()[12], MeterComponent::dotSecondLevel);
}

TEST (MeterComponent, OverRowsLightOnlyAboveTheirThreshold)
{
    auto configuration = MeterComponent::Configuration::outputMeter();
    configuration.overDots = 3;
    MeterComponent meter (configuration, Palette::shared());

    // 28 rows from +6 to -24 dB, 30/27 dB apart; the six rows above 0 dB are over rows.
    ASSERT_EQ (meter.getNumRows(), 28);
    EXPECT_FLOAT_EQ (meter.getRowThresholdDb (0), 6.0f);
    EXPECT_FLOAT_EQ (meter.getRowThresholdDb (27), -24.0f);

    // At +3 dB the over rows up to 2.67 dB light in the peak style; the peak's own row 3 is one of them.
    meter.setLevels (3.0f, -100.0f, 3.0f);
    const std::vector<int> topRows (meter.getRowStates().begin(), meter.getRowStates().begin() + 7);
    EXPECT_EQ (topRows, (std::vector<int> { 0, 0, 0, 3, 3, 3, 1 }));
}

TEST (MeterComponent, ReadoutShowsTheHighestLevelToOneDecimal)
{
    const auto& palette = Palette::shared();
    struct Case { float maximumDb; const char* text; juce::Colour colour; };

    for (const auto& [maximumDb, text, colour] : { Case { -100.0f, "-inf", palette.base600 },
                                                   Case { -50.0f, "-inf", palette.base600 },
                                                   Case { -49.96f, "-50.0", palette.base600 },
                                                   Case { -3.2f, "-3.2", palette.base600 },
                                                   Case { 0.0f, "0.0", palette.base600 },
                                                   Case { 0.04f, "0.0", palette.accent },
                                                   Case { 0.4f, "0.4", palette.accent } })
    {
        OutputMeter fixture;
        const auto image = fixture.show (maximumDb, -100.0f);
        EXPECT_EQ (fixture.meter.getReadoutText(), text) << maximumDb;

        // The readout sits centred above the column; its strokes are drawn in the colour.
        const auto& layout = fixture.meter.getLayout();
        const auto box = juce::Rectangle<float> (layout.left + 4.125f * layout.dotSize, layout.top - 4.0f * layout.dotSize,
                                                 6.0f * layout.dotSize, 2.6f * layout.dotSize).toNearestInt();
        int strokePixels = 0;

        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                strokePixels += test::pixelIs (image, x, y, colour, 2) ? 1 : 0;

        EXPECT_GT (strokePixels, 10) << maximumDb;
    }
}

TEST (MeterComponent, AClickClearsTheReadoutUntilTheNextAudibleLevel)
{
    OutputMeter fixture;
    auto& meter = fixture.meter;
    meter.setLevels (-2.0f, -100.0f, -2.0f);
    meter.setLevels (-20.0f, -100.0f, -2.0f);
    EXPECT_EQ (meter.getReadoutText(), "-2.0");

    test::click (meter, { 10.0f, 10.0f });
    EXPECT_EQ (meter.getReadoutText(), "-inf");
    meter.setLevels (-60.0f, -100.0f, -2.0f);
    EXPECT_EQ (meter.getReadoutText(), "-inf");
    meter.setLevels (-12.5f, -100.0f, -2.0f);
    EXPECT_EQ (meter.getReadoutText(), "-12.5");
}

TEST (MeterComponent, AsksForARepaintOnlyWhenSomethingVisibleChanged)
{
    OutputMeter fixture;
    auto& meter = fixture.meter;
    EXPECT_TRUE (meter.hasVisibleChange()) << "nothing painted yet";

    fixture.show (-6.4f, -3.0f);
    EXPECT_FALSE (meter.hasVisibleChange());

    meter.setLevels (-6.9f, -100.0f, -3.2f);
    EXPECT_FALSE (meter.hasVisibleChange()) << "same rows, readout still -6.4";

    meter.setLevels (-6.38f, -100.0f, -3.2f);
    EXPECT_FALSE (meter.hasVisibleChange()) << "a readout change below 0.05 dB";

    meter.setLevels (-6.34f, -100.0f, -3.2f);
    EXPECT_TRUE (meter.hasVisibleChange()) << "readout now -6.3";
    fixture.show (-6.34f, -3.2f);

    meter.setLevels (-8.0f, -100.0f, -3.2f);
    EXPECT_TRUE (meter.hasVisibleChange()) << "row 7 went dark";
    fixture.show (-8.0f, -3.2f);

    meter.reset();
    EXPECT_TRUE (meter.hasVisibleChange());
    fixture.show (-8.0f, -3.2f);

    // Crossing 0 dB changes the readout's colour although it reads 0.0 both times.
    fixture.show (-0.04f, -0.3f);
    meter.setLevels (0.04f, -100.0f, -0.3f);
    EXPECT_TRUE (meter.hasVisibleChange());
}

TEST (MeterComponent, LaysOutTheColumnInDotSizes)
{
    const OutputMeter fixture;
    const auto& layout = fixture.meter.getLayout();

    EXPECT_NEAR (layout.dotSize, 594.0f / 39.55f, 1.0e-4f);
    EXPECT_NEAR (layout.pitch, 1.25f * 594.0f / 39.55f, 1.0e-4f);
    EXPECT_NEAR (layout.left, 96.18f, 0.01f);
    EXPECT_NEAR (layout.top, 57.07f, 0.01f);
    EXPECT_NEAR (layout.top + 24.0f * layout.pitch, 507.64f, 0.01f);
    EXPECT_NEAR (layout.top + 24.0f * layout.pitch + layout.dotSize, 522.66f, 0.01f);
    EXPECT_NEAR (layout.captionTop, 554.58f, 0.01f);

    // A wide, low meter takes its dot size from the height, a narrow one from the width.
    EXPECT_NEAR (OutputMeter (1000, 100).meter.getLayout().dotSize, 100.0f / 39.55f, 1.0e-4f);
    EXPECT_NEAR (OutputMeter (50, 1000).meter.getLayout().dotSize, 0.7f * 50.0f / 4.625f, 1.0e-4f);
}

TEST (MeterComponent, DrawsLitPeakAndDarkDotsTwoWide)
{
    OutputMeter fixture;
    const auto image = fixture.show (-6.4f, -3.0f);
    const auto& layout = fixture.meter.getLayout();
    const auto& palette = Palette::shared();

    const auto dotCentre = [&] (int row, float column)
    {
        return juce::Point<float> (layout.left + column * layout.dotSize + 0.5f * layout.dotSize,
                                   layout.top + static_cast<float> (row) * layout.pitch + 0.5f * layout.dotSize).roundToInt();
    };

    struct Case { int row; juce::Colour colour; };
    for (const auto& [row, colour] : { Case { 24, palette.accent }, Case { 7, palette.accent },
                                       Case { 6, palette.base300 }, Case { 3, palette.brand }, Case { 0, palette.base300 } })
        for (const auto column : { 6.5f, 7.75f })
        {
            const auto centre = dotCentre (row, column);
            EXPECT_TRUE (test::pixelIs (image, centre.x, centre.y, colour, 8))
                << "row " << row << ": " << image.getPixelAt (centre.x, centre.y).toDisplayString (true);
        }

    EXPECT_TRUE (test::matchesFixture (image, "meter/meter-298x594-level-6.4-peak-3.png"));
    EXPECT_TRUE (test::matchesFixture (OutputMeter (160, 318).show (0.3f, 0.3f), "meter/meter-160x318-over-0.png"));
}

TEST (MeterComponent, APartialRepaintDrawsWhatAWholePaintDrawsThere)
{
    // At the default window's meter size the dots sit at fractional pixels; the clip's
    // rectangles cut through dots, marks and the gaps between them.
    OutputMeter fixture (160, 318);
    fixture.meter.setLevels (-6.4f, -100.0f, -3.0f);
    const auto paintOver = [&fixture] (const juce::RectangleList<int>& clip)
    {
        juce::Image image (juce::Image::ARGB, 160, 318, false);
        image.clear (image.getBounds(), juce::Colour (0xFF203040));
        juce::Graphics g (image);
        g.reduceClipRegion (clip);
        fixture.meter.paintEntireComponent (g, true);
        return image;
    };

    juce::RectangleList<int> clip ({ 3, 10, 40, 33 });
    clip.add ({ 60, 37, 17, 90 });
    clip.add ({ 90, 150, 70, 5 });
    clip.add ({ 0, 250, 160, 1 });
    const auto whole = paintOver (juce::Rectangle<int> (160, 318));
    const auto background = paintOver (juce::RectangleList<int>());
    const auto partial = paintOver (clip);
    for (int y = 0; y < 318; ++y)
        for (int x = 0; x < 160; ++x)
        {
            // The framework steps through a scaled image from where a clipped row begins, so a
            // dot's pixel at the clip's edge may land one level away from the whole paint's.
            const auto expected = (clip.containsPoint ({ x, y }) ? whole : background).getPixelAt (x, y);
            const auto actual = partial.getPixelAt (x, y);
            const auto channelsWithin = [] (juce::Colour a, juce::Colour b, int tolerance)
            {
                return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
                       && std::abs (a.getBlue() - b.getBlue()) <= tolerance && a.getAlpha() == b.getAlpha();
            };
            ASSERT_TRUE (channelsWithin (actual, expected, 1)) << x << ", " << y << ": " << actual.toDisplayString (true)
                                                               << " instead of " << expected.toDisplayString (true);
        }
}

TEST (MeterComponent, RepaintingOnlyTheChangedAreaKeepsTheWholePicture)
{
    // At the default window's meter size, where dots sit at fractional pixels: levels that move
    // a row or two, the peak row, the readout (past 0 dB too) and a reset.
    OutputMeter fixture (160, 318);
    auto& meter = fixture.meter;
    const auto paintOver = [&meter] (juce::Image& image, const juce::RectangleList<int>& clip)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (clip);
        g.fillAll (juce::Colour (0xFF203040));
        meter.paintEntireComponent (g, true);
    };

    juce::Image shown (juce::Image::ARGB, 160, 318, true);
    struct Step
    {
        float levelDb;
        float peakDb;
        bool reset;
    };
    // Nothing painted yet, as after a reset: the whole meter.
    const Step steps[] = { { -12.0f, -9.0f, true }, { -11.2f, -9.0f, false }, { -14.0f, -8.7f, false },
                           { -14.0f, -8.7f, true },  { -3.0f, -2.0f, false },  { 0.4f, 0.4f, false },
                           { -30.0f, 0.4f, false },  { -100.0f, -100.0f, false } };
    for (const auto& step : steps)
    {
        if (step.reset)
            meter.reset();
        meter.setLevels (step.levelDb, -100.0f, step.peakDb);
        const auto changed = meter.getChangedArea();
        EXPECT_EQ (changed.isEmpty(), ! meter.hasVisibleChange());
        const auto repaintsWhole = changed.containsRectangle (meter.getLocalBounds());
        EXPECT_EQ (repaintsWhole, step.reset) << step.levelDb;
        paintOver (shown, changed);

        juce::Image whole (juce::Image::ARGB, 160, 318, true);
        paintOver (whole, juce::Rectangle<int> (160, 318));
        ASSERT_TRUE (vyre::test::samePixels (whole, shown)) << "level " << step.levelDb;
    }
}

TEST (MeterComponent, DrawsAtAnySizeAndNothingAtZeroSize)
{
    for (const auto size : test::extremeSizes)
        EXPECT_FALSE (test::isBlank (OutputMeter (size.getWidth(), size.getHeight()).show (-10.0f, -5.0f))) << size.toString();

    EXPECT_TRUE (test::isBlank (OutputMeter (0, 0).show (-10.0f, -5.0f)));
}
} // namespace
} // namespace vyre
