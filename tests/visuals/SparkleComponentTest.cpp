// SPDX-License-Identifier: AGPL-3.0-or-later
#include "../support/RealtimeProbe.h"
#include "visuals/DesignSpace.h"
#include "visuals/SparkleComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <vector>

namespace vyre
{
namespace
{
using Particle = SparkleComponent::Particle;
using Settings = SparkleComponent::Settings;
using Targets = SparkleComponent::Targets;

constexpr float frameSeconds = 1.0f / 30.0f;
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr Targets quietAtFullAmount { -100.0f, 1.0f, 0.0f };

// A visible overlay at the editor's default size, driven frame by frame.
struct Driver
{
    explicit Driver (const Settings& settings = {}) : sparkles (Palette::shared(), settings)
    {
        sparkles.setBounds (0, 0, 800, 572);
        sparkles.setVisible (true);
    }

    void run (int frames, const Targets& targets, float dtSeconds = frameSeconds)
    {
        for (int frame = 0; frame < frames; ++frame)
            sparkles.advanceFrame (dtSeconds, targets);
    }

    int countLive() const
    {
        const auto& particles = sparkles.getParticles();
        return static_cast<int> (std::count_if (particles.begin(), particles.end(), [] (const Particle& p) { return p.isLive(); }));
    }

    // A particle born in a step has moved once since, so its age is exactly that step's dt.
    int countBornInLastStep (float dtSeconds = frameSeconds) const
    {
        const auto& particles = sparkles.getParticles();
        return static_cast<int> (std::count_if (particles.begin(), particles.end(),
                                                [dtSeconds] (const Particle& p) { return p.isLive() && juce::exactlyEqual (p.age, dtSeconds); }));
    }

    SparkleComponent sparkles;
};

// The first draws of the generator seeded with 0x56595245, computed outside the program:
//   seed = (seed * 0x5DEECE66D + 11) mod 2^48; u = bits 16..47 of seed;
//   r = min(float32(u / 2^32), 1 - 2^-23)
// (Python: float32 rounding via struct.pack('f', ...)). Nine draws per particle.
constexpr float firstDraws[18] = {
    0.971705556f, 0.885663629f, 0.606261015f, 0.661019087f, 0.179856583f, 0.81692481f, 0.206917405f, 0.327402055f, 0.610324502f,
    0.619567335f, 0.944133461f, 0.404750526f, 0.578960061f, 0.0333218202f, 0.556546569f, 0.39994958f, 0.530509472f, 0.499702662f,
};
// The ninth draw of particles 0 to 11 is below 0.1 (the accent share) only for particles 8 and 11.
constexpr int firstAccentParticles[2] = { 8, 11 };

TEST (SparkleComponent, ParticlesTakeTheirDrawsFromTheFixedSeedInOrder)
{
    Driver driver;
    driver.run (24, quietAtFullAmount);
    ASSERT_GE (driver.countLive(), 12);

    const auto& particles = driver.sparkles.getParticles();
    const auto goldenAngle = 2.3999632297286535;
    for (int index = 0; index < 2; ++index)
    {
        SCOPED_TRACE (index);
        const auto& p = particles[static_cast<size_t> (index)];
        const auto* r = firstDraws + 9 * index;
        const auto relative = [] (float expected) { return 1.0e-5f * std::abs (expected); };

        EXPECT_NEAR (p.spawnDistance, 200.0f + 60.0f * r[0], relative (260.0f));
        EXPECT_NEAR (std::hypot (p.vx, p.vy), 19.0f + 22.0f * r[1], relative (41.0f));
        EXPECT_NEAR (p.lifetime, (0.73f + 0.54f * r[2]) * 2.75f, relative (3.5f));
        // Quiet input: the phases advance at their bare rates since birth.
        EXPECT_NEAR (p.wavePhase, twoPi * r[3] + twoPi * 0.15f * p.age, 1.0e-4f);
        EXPECT_NEAR (p.size, 22.0f + 16.0f * r[4], relative (38.0f));
        EXPECT_NEAR (p.brightness, 0.65f + 0.35f * r[5], relative (1.0f));
        EXPECT_NEAR (p.twinkleRate, 1.6f + 2.2f * r[7], relative (3.8f));
        EXPECT_NEAR (p.twinklePhase, twoPi * r[6] + 0.65f * p.twinkleRate * p.age, 1.0e-4f);
        EXPECT_EQ (p.colourIndex, 0);

        const auto angle = goldenAngle * index;
        EXPECT_NEAR (p.dirX, std::cos (angle), 1.0e-6);
        EXPECT_NEAR (p.dirY, std::sin (angle), 1.0e-6);
    }

    for (int index = 0; index < 12; ++index)
    {
        const auto isAccent = std::find (std::begin (firstAccentParticles), std::end (firstAccentParticles), index)
                              != std::end (firstAccentParticles);
        EXPECT_EQ (particles[static_cast<size_t> (index)].colourIndex, isAccent ? 1 : 0) << index;
    }
}

TEST (SparkleComponent, FullAmountSpawnsOnThreeFramesOutOfFour)
{
    // 0.75 spawns accrue per frame once the amount has settled; the first deaths come after
    // 0.73 x 2.75 s, so up to frame 59 every spawn is still alive to be counted.
    Driver driver;
    driver.run (30, quietAtFullAmount);

    std::vector<int> born;
    for (int frame = 0; frame < 28; ++frame)
    {
        driver.run (1, quietAtFullAmount);
        born.push_back (driver.countBornInLastStep());
    }

    for (size_t start = 0; start + 4 <= born.size(); ++start)
    {
        EXPECT_EQ (born[start] + born[start + 1] + born[start + 2] + born[start + 3], 3) << "frames from " << start;
        EXPECT_LE (*std::max_element (born.begin() + static_cast<long> (start), born.begin() + static_cast<long> (start) + 4), 1);
    }
}

TEST (SparkleComponent, SpawnsFindingThePoolFullAreDropped)
{
    Settings crowded;
    crowded.density = 10000.0f; // about 160 spawns in the first 50 ms step
    Driver driver (crowded);
    driver.run (1, quietAtFullAmount, 0.05f);

    EXPECT_EQ (driver.countLive(), SparkleComponent::poolSize);
    EXPECT_GE (driver.sparkles.getSpawnAccumulator(), 0.0f);
    EXPECT_LT (driver.sparkles.getSpawnAccumulator(), 1.0f);

    // The next step's spawns find no slot: nobody is reborn.
    std::vector<float> lifetimes;
    for (const auto& p : driver.sparkles.getParticles())
        lifetimes.push_back (p.lifetime);
    driver.run (1, quietAtFullAmount, 0.05f);
    EXPECT_EQ (driver.countBornInLastStep (0.05f), 0);
    EXPECT_LT (driver.sparkles.getSpawnAccumulator(), 1.0f);
    for (size_t index = 0; index < lifetimes.size(); ++index)
        EXPECT_EQ (driver.sparkles.getParticles()[index].lifetime, lifetimes[index]) << index;
}

class SparkleZeroAmount : public testing::TestWithParam<float>
{
};

TEST_P (SparkleZeroAmount, DecaysToExactlyZeroAndSpawnsNothing)
{
    Settings settings;
    settings.ambientActivity = GetParam();

    Driver fresh (settings);
    fresh.run (120, { -20.0f, 0.0f, 50.0f });
    EXPECT_EQ (fresh.countLive(), 0);
    EXPECT_EQ (fresh.sparkles.getSpawnAccumulator(), 0.0f);

    // From full amount: 0.8 per frame brings it under 0.001 within 31 frames, then it snaps to 0.
    Driver settled (settings);
    settled.run (60, quietAtFullAmount);
    settled.run (40, { -20.0f, 0.0f, 50.0f });
    EXPECT_EQ (settled.sparkles.getSmoothed().amount, 0.0f);

    const auto accumulator = settled.sparkles.getSpawnAccumulator();
    settled.run (30, { -20.0f, 0.0f, 50.0f });
    EXPECT_EQ (settled.sparkles.getSpawnAccumulator(), accumulator);
    EXPECT_EQ (settled.countBornInLastStep(), 0);
}

INSTANTIATE_TEST_SUITE_P (AmbientActivity, SparkleZeroAmount, testing::Values (0.4f, 1.0f));

struct SmoothingCase
{
    float dtSeconds;
    Targets targets;
    SparkleComponent::Smoothed expected;
};

TEST (SparkleComponent, LevelMappingAndSmoothingRates)
{
    // One step from rest (level 0, amount 0, stereo 0.5). The level maps -62..-18 dBFS onto 0..1;
    // per second the level rises at 7, the amount follows at 6 and stereo at 4; a step never
    // covers more than 50 ms.
    const SmoothingCase cases[] = {
        { 0.05f, { -100.0f, 0.0f, 50.0f }, { 0.0f, 0.0f, 0.5f } },
        { 0.05f, { -62.0f, 0.0f, 50.0f }, { 0.0f, 0.0f, 0.5f } },
        { 0.05f, { -40.0f, 0.0f, 50.0f }, { 0.5f * 0.35f, 0.0f, 0.5f } },
        { 0.05f, { -18.0f, 0.0f, 50.0f }, { 0.35f, 0.0f, 0.5f } },
        { 0.05f, { 0.0f, 0.0f, 50.0f }, { 0.35f, 0.0f, 0.5f } },
        { 0.05f, { -100.0f, 1.0f, 100.0f }, { 0.0f, 0.3f, 0.6f } },
        { 0.05f, { -100.0f, 2.0f, 250.0f }, { 0.0f, 0.3f, 0.6f } },
        { 0.05f, { -100.0f, 0.5f, 0.0f }, { 0.0f, 0.15f, 0.4f } },
        { 1.0f, { -18.0f, 1.0f, 100.0f }, { 0.35f, 0.3f, 0.6f } },
        { 0.01f, { -18.0f, 1.0f, 100.0f }, { 0.07f, 0.06f, 0.52f } },
    };

    for (const auto& testCase : cases)
    {
        Driver driver;
        driver.run (1, testCase.targets, testCase.dtSeconds);
        const auto& smoothed = driver.sparkles.getSmoothed();
        SCOPED_TRACE (testing::Message() << testCase.targets.levelDb << " dB, amount " << testCase.targets.amount
                                         << ", stereo " << testCase.targets.stereo << ", dt " << testCase.dtSeconds);
        EXPECT_NEAR (smoothed.level, testCase.expected.level, 1.0e-6f);
        EXPECT_NEAR (smoothed.amount, testCase.expected.amount, 1.0e-6f);
        EXPECT_NEAR (smoothed.stereo, testCase.expected.stereo, 1.0e-6f);
    }

    // Falling, the level follows at 2 per second.
    Driver driver;
    driver.run (1, { -18.0f, 0.0f, 50.0f }, 0.05f);
    driver.run (1, { -100.0f, 0.0f, 50.0f }, 0.05f);
    EXPECT_NEAR (driver.sparkles.getSmoothed().level, 0.35f * 0.9f, 1.0e-6f);
}

bool isAllWhite (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != juce::Colours::white)
                return false;
    return true;
}

juce::Image paintOverWhite (SparkleComponent& sparkles)
{
    juce::Image target (juce::Image::ARGB, sparkles.getWidth(), sparkles.getHeight(), false);
    target.clear (target.getBounds(), juce::Colours::white);
    juce::Graphics g (target);
    sparkles.paint (g);
    return target;
}

TEST (SparkleComponent, BypassLetsTheLivingFinishThenNothingIsDrawn)
{
    const auto bypassed = Targets::fromProcessor (true, -10.0f, 1.0f, 70.0f);
    EXPECT_EQ (bypassed.levelDb, -100.0f);
    EXPECT_EQ (bypassed.amount, 0.0f);
    EXPECT_EQ (bypassed.stereo, 70.0f);

    Driver driver;
    driver.run (30, Targets::fromProcessor (false, -10.0f, 1.0f, 70.0f));
    ASSERT_GT (driver.countLive(), 0);
    EXPECT_FALSE (isAllWhite (paintOverWhite (driver.sparkles)));

    // Spawns stop once the smoothed amount reaches 0 (within about 35 frames); the last
    // particles die at most 1.27 x 2.75 s after their birth.
    driver.run (40, bypassed);
    EXPECT_EQ (driver.sparkles.getSmoothed().amount, 0.0f);
    EXPECT_GT (driver.countLive(), 0);
    for (int frame = 0; frame < 110; ++frame)
    {
        driver.run (1, bypassed);
        ASSERT_EQ (driver.countBornInLastStep(), 0) << "frame " << frame;
    }
    EXPECT_EQ (driver.countLive(), 0);
    EXPECT_FALSE (driver.sparkles.hasLiveParticles());

    // The overlay's images still hold the last frame, but nothing of it is drawn.
    EXPECT_TRUE (isAllWhite (paintOverWhite (driver.sparkles)));
}

TEST (SparkleComponent, HiddenOverlayDoesNotAdvance)
{
    Driver driver;
    driver.run (20, quietAtFullAmount);
    const auto before = driver.sparkles.getParticles();
    const auto smoothedBefore = driver.sparkles.getSmoothed();

    driver.sparkles.setVisible (false);
    driver.run (30, { 0.0f, 0.0f, 100.0f });

    EXPECT_EQ (std::memcmp (before.data(), driver.sparkles.getParticles().data(), sizeof (before)), 0);
    EXPECT_EQ (driver.sparkles.getSmoothed().amount, smoothedBefore.amount);
    EXPECT_EQ (driver.sparkles.getSmoothed().level, smoothedBefore.level);
}

struct BandCase
{
    float designY;
    float expectedAlpha;
};

TEST (SparkleComponent, OnlyTheBandFrom135To975DesignUnitsIsVisible)
{
    // A particle at rest on the vertical through the centre (y = 510), halfway through its
    // life, with every other factor at 1: its alpha is the band's fade alone.
    const Settings settings;
    const SparkleComponent::Smoothed fullAmount { 0.0f, 1.0f, 0.5f };
    const BandCase cases[] = {
        { 60.0f, 0.0f }, { 135.0f, 0.0f }, { 185.0f, 0.5f }, { 235.0f, 1.0f }, { 510.0f - 260.0f, 1.0f },
        { 875.0f, 1.0f }, { 925.0f, 0.5f }, { 975.0f, 0.0f }, { 1050.0f, 0.0f },
    };

    for (const auto& testCase : cases)
    {
        const auto offset = testCase.designY - 510.0f;
        Particle particle;
        particle.age = 1.0f;
        particle.lifetime = 2.0f;
        particle.brightness = 1.0f;
        particle.dirY = offset < 0.0f ? -1.0f : 1.0f;
        particle.spawnDistance = std::abs (offset);
        particle.y = offset;

        const auto placement = SparkleComponent::place (particle, settings, fullAmount);
        EXPECT_FLOAT_EQ (placement.y, testCase.designY);
        EXPECT_FLOAT_EQ (placement.x, 746.5f);
        EXPECT_NEAR (placement.alpha, testCase.expectedAlpha, 1.0e-6f) << "y = " << testCase.designY;
    }
}

TEST (SparkleComponent, FramesAllocateNothingOnceTheImagesExist)
{
    // The framework's own composite of the finished image (paint) is not counted.
    Driver driver;
    driver.run (60, { -20.0f, 1.0f, 50.0f });
    ASSERT_TRUE (driver.sparkles.renderFrame());

    const vyre::test::RealtimeProbe probe;
    for (int frame = 0; frame < 30; ++frame)
    {
        driver.sparkles.advanceFrame (frameSeconds, { -20.0f, 1.0f, 50.0f });
        driver.sparkles.renderFrame();
    }
    EXPECT_EQ (probe.allocations(), 0);
}

juce::File fixture (const char* name)
{
    return juce::File (VYRE_TEST_FIXTURES_DIR).getChildFile ("SparkleComponent").getChildFile (name);
}

// Largest difference of any premultiplied channel; the PNG round trip moves faint pixels by 1.
int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData left (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData right (b, juce::Image::BitmapData::readOnly);
    auto largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int byte = 0; byte < a.getWidth() * 4; ++byte)
            largest = std::max (largest, std::abs (left.getLinePointer (y)[byte] - right.getLinePointer (y)[byte]));
    return largest;
}

TEST (SparkleComponent, RenderedFrameMatchesTheReferenceImage)
{
    // An odd width: the layer has 151 columns and the spread one's last column falls outside.
    Driver driver;
    driver.sparkles.setBounds (0, 0, 301, 215);
    driver.run (75, { -30.0f, 0.8f, 60.0f });

    juce::Image actual (juce::Image::ARGB, 301, 215, true);
    {
        juce::Graphics g (actual);
        driver.sparkles.paint (g);
    }

    const auto reference = juce::ImageFileFormat::loadFrom (fixture ("frame.png"));
    const auto matches = reference.isValid() && reference.getBounds() == actual.getBounds()
                         && largestChannelDifference (reference.convertedToFormat (juce::Image::ARGB), actual) <= 2;
    if (! matches)
    {
        auto file = fixture ("frame.actual.png");
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (actual, stream);
    }
    EXPECT_TRUE (matches) << "differs from " << fixture ("frame.png").getFullPathName() << "; the actual frame is beside it";
}
// An opaque background with a gradient in it, as the editor's is.
ScaledPicture makeBackground (juce::Rectangle<int> size)
{
    ScaledPicture picture;
    picture.setPainter ([size] (juce::Graphics& g)
                        {
                            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff203040), 0.0f, 0.0f, juce::Colour (0xffe0d0c0),
                                                                     static_cast<float> (size.getWidth()), static_cast<float> (size.getHeight()), false));
                            g.fillAll();
                        },
                        { size.getWidth(), size.getHeight() });
    return picture;
}

// The overlay painted within the given clip: over the background as a transparent overlay is,
// or with the background given to it, as the editor paints it.
void paintOverBackground (SparkleComponent& sparkles, const juce::Image& background, juce::Image& image,
                          const juce::RectangleList<int>& clip)
{
    juce::Graphics g (image);
    g.reduceClipRegion (clip);
    if (! sparkles.isOpaque())
        g.drawImageAt (background, 0, 0);
    sparkles.paint (g);
}

// Every particle spread and drawn over the background by the framework.
juce::Image wholePipeline (const SparkleComponent& sparkles, const juce::Image& background)
{
    const auto& layer = sparkles.getLayerImage();
    const auto factor = SparkleCanvas::layerFactorFor (background.getWidth(), background.getHeight());
    juce::Image full (juce::Image::ARGB, factor * layer.getWidth(), factor * layer.getHeight(), false);
    SparkleCanvas::upscale (layer, full, factor);
    auto composed = background.createCopy();
    juce::Graphics g (composed);
    g.drawImageAt (full, 0, 0);
    return composed;
}

TEST (SparkleComponent, RepaintingOnlyTheMovedAreasGivesTheWholeFrame)
{
    // Odd sizes put the spread layer's last column and row outside the component. The frames
    // are the same whether the overlay blends over the background itself or is drawn over it,
    // within the left-out difference of every particle composed, and hold nothing stale: once
    // the last particle has faded, the background is left as it is.
    for (const auto& size : { juce::Rectangle<int> (0, 0, 800, 572), juce::Rectangle<int> (0, 0, 301, 215) })
    {
        auto picture = makeBackground (size);
        const auto background = picture.at (1.0f);
        Driver transparent;
        Driver opaque;
        for (auto* driver : { &transparent, &opaque })
            driver->sparkles.setBounds (size);
        opaque.sparkles.setBackground (&picture);
        ASSERT_TRUE (opaque.sparkles.isOpaque());

        auto leftOutAnything = false;
        std::vector<juce::Image> shown;
        for (auto* driver : { &transparent, &opaque })
        {
            driver->run (60, { -20.0f, 1.0f, 60.0f });
            shown.emplace_back (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
            paintOverBackground (driver->sparkles, background, shown.back(), size);
        }

        // Full amount, then none until the last particle has died and been wiped.
        for (int frame = 0; frame < 220; ++frame)
        {
            const auto targets = frame < 40 ? Targets { -20.0f, 1.0f, 60.0f } : Targets { -100.0f, 0.0f, 60.0f };
            for (size_t index = 0; index < 2; ++index)
            {
                auto& sparkles = (index == 0 ? transparent : opaque).sparkles;
                sparkles.advanceFrame (frameSeconds, targets);
                juce::RectangleList<int> repainted;
                auto repaintedPixels = 0;
                for (const auto& area : sparkles.getRepaintedAreas())
                {
                    EXPECT_FALSE (repainted.intersectsRectangle (area)) << "frame " << frame;
                    repainted.add (area);
                    repaintedPixels += area.getWidth() * area.getHeight();
                }
                EXPECT_LT (repaintedPixels, size.getWidth() * size.getHeight()) << "frame " << frame;
                paintOverBackground (sparkles, background, shown[index], repainted);
            }

            juce::Image whole (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
            paintOverBackground (transparent.sparkles, background, whole, size);
            // Tiles whose layer barely changed keep what was composed before.
            constexpr auto unrepaintedDifference = 2 * SparkleCanvas::unrepaintedLayerChange;
            ASSERT_LE (largestChannelDifference (whole, shown[0]), unrepaintedDifference) << size.toString() << ", frame " << frame;
            ASSERT_LE (largestChannelDifference (whole, shown[1]), unrepaintedDifference) << size.toString() << ", frame " << frame;
            // The opaque overlay's paint above brought its layer up to date.
            const auto difference = largestChannelDifference (wholePipeline (opaque.sparkles, background), shown[1]);
            ASSERT_LE (difference, std::max (SparkleCanvas::leftOutDifference, unrepaintedDifference)) << size.toString() << ", frame " << frame;
            leftOutAnything = leftOutAnything || difference > 0;
        }
        EXPECT_FALSE (transparent.sparkles.hasLiveParticles());
        EXPECT_EQ (largestChannelDifference (background, shown[1]), 0);
        EXPECT_TRUE (leftOutAnything);
    }
}

TEST (SparkleComponent, WhatAlwaysCoversTheOverlayIsNeitherRepaintedNorComposed)
{
    // A disc-like area over the emission centre at 800 x 572; particles are born under it.
    Driver driver;
    juce::RectangleList<int> covered ({ 300, 160, 200, 220 });
    driver.sparkles.setHiddenArea (covered);
    auto background = makeBackground (driver.sparkles.getLocalBounds());
    driver.sparkles.setBackground (&background);

    auto repaintedAnything = false;
    for (int frame = 0; frame < 90; ++frame)
    {
        driver.sparkles.advanceFrame (frameSeconds, { -20.0f, 1.0f, 60.0f });
        for (const auto& area : driver.sparkles.getRepaintedAreas())
        {
            repaintedAnything = true;
            const auto insideTiles = area.getIntersection (covered.getBounds().reduced (SparkleComponent::repaintTileSide));
            EXPECT_TRUE (insideTiles.isEmpty()) << "frame " << frame << ": " << area.toString();
        }
    }
    EXPECT_TRUE (repaintedAnything);
}
} // namespace

// A source sprite as the particles' own: a soft glow and a bright core in one colour.
juce::Image sourceSprite (juce::Colour colour)
{
    juce::Image sprite (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (sprite);
    juce::ColourGradient glow (colour.withAlpha (juce::uint8 { 0x6B }), 20.0f, 20.0f, colour.withAlpha (juce::uint8 { 0 }), 40.0f, 20.0f, true);
    glow.addColour (0.2, colour.withAlpha (juce::uint8 { 0x29 }));
    glow.addColour (0.55, colour.withAlpha (juce::uint8 { 0x09 }));
    g.setGradientFill (glow);
    g.fillEllipse (0.0f, 0.0f, 40.0f, 40.0f);
    g.setColour (colour.withAlpha (juce::uint8 { 0xE6 }));
    g.fillEllipse (17.75f, 17.75f, 4.5f, 4.5f);
    return sprite;
}

// The particles as the framework draws them at the display's full resolution: each sprite scaled
// to its size there and drawn, bilinear, at its place with its opacity.
juce::Image fullResolutionLayer (const SparkleComponent& sparkles, juce::Point<int> pixels)
{
    juce::Image layer (juce::Image::ARGB, pixels.x, pixels.y, true);
    juce::Graphics g (layer);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    const auto unitsAcross = static_cast<float> (pixels.x) / 1493.0f;
    const auto unitsDown = static_cast<float> (pixels.y) / 1068.0f;
    const auto scale = std::min (unitsAcross, unitsDown);
    const juce::Image sources[] = { sourceSprite (Palette::shared().brand), sourceSprite (Palette::shared().accent) };
    const auto& settings = sparkles.getSettings();
    for (const auto& particle : sparkles.getParticles())
    {
        if (! particle.isLive())
            continue;
        const auto placement = SparkleComponent::place (particle, settings, sparkles.getSmoothed());
        const auto sizeIndex = std::clamp (vyre::roundHalfEven (particle.size - 22.0f), 0, SparkleComponent::spriteSizeCount - 1);
        const auto side = std::max (vyre::roundHalfEven ((static_cast<float> (sizeIndex) + 22.0f) * settings.size * scale), 1);
        const auto sprite = sources[particle.colourIndex].rescaled (side, side, juce::Graphics::mediumResamplingQuality);
        g.setOpacity (placement.alpha);
        g.drawImageTransformed (sprite, juce::AffineTransform::translation (placement.x * unitsAcross - static_cast<float> (side) / 2.0f,
                                                                            placement.y * unitsDown - static_cast<float> (side) / 2.0f));
    }
    return layer;
}

void writeForAPerson (const juce::Image& left, const juce::Image& right, const juce::String& name)
{
    juce::Image sideBySide (juce::Image::RGB, left.getWidth() + right.getWidth(), left.getHeight(), false);
    {
        juce::Graphics g (sideBySide);
        g.drawImageAt (left, 0, 0);
        g.drawImageAt (right, left.getWidth(), 0);
    }
    const juce::File folder (VYRE_OUT_DIR);
    folder.createDirectory();
    // Written beside, then moved into place whole.
    juce::TemporaryFile file (folder.getChildFile (name));
    {
        juce::FileOutputStream stream (file.getFile());
        juce::PNGImageFormat().writeImageToStream (sideBySide, stream);
    }
    EXPECT_TRUE (file.overwriteTargetFileWithTemporary());
}

struct CoarseCase
{
    juce::Point<int> size;
    float scale;
    const char* name;
};

TEST (SparkleComponent, CoarseLayerLooksLikeTheFullResolutionOne)
{
    // The coarse layer, spread and composed over the background, against the particles
    // drawn at the display's full resolution over the same background, on a frame with the pool
    // about full and the particles spread at full amount.
    const CoarseCase cases[] = {
        { { 1920, 1373 }, 1.0f, "sparkles-coarse-and-full-1920x1373.png" },
        { { 800, 572 }, 2.0f, "sparkles-coarse-and-full-800x572@2x.png" },
        { { 800, 572 }, 1.5f, "sparkles-coarse-and-full-800x572@1.5x.png" },
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        Driver driver;
        driver.sparkles.setBounds (0, 0, testCase.size.x, testCase.size.y);
        auto background = makeBackground (driver.sparkles.getLocalBounds());
        driver.sparkles.setBackground (&background);
        driver.run (90, { -20.0f, 1.0f, 40.0f });
        ASSERT_GT (driver.countLive(), 40);

        const auto pixels = background.pixelSizeAt (testCase.scale);
        juce::Image coarse (juce::Image::ARGB, pixels.x, pixels.y, true);
        {
            juce::Graphics g (coarse);
            g.addTransform (juce::AffineTransform::scale (testCase.scale));
            driver.sparkles.paint (g);
        }
        auto full = background.at (testCase.scale).createCopy();
        {
            juce::Graphics g (full);
            g.drawImageAt (fullResolutionLayer (driver.sparkles, pixels), 0, 0);
        }
        writeForAPerson (coarse, full, testCase.name);

        const juce::Image::BitmapData a (coarse, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (full, juce::Image::BitmapData::readOnly);
        double differenceSum = 0.0;
        auto farApart = 0;
        for (int y = 0; y < pixels.y; ++y)
            for (int x = 0; x < pixels.x; ++x)
            {
                auto largest = 0;
                for (int channel = 0; channel < 3; ++channel)
                {
                    const auto difference = std::abs (a.getPixelPointer (x, y)[channel] - b.getPixelPointer (x, y)[channel]);
                    differenceSum += difference;
                    largest = std::max (largest, difference);
                }
                farApart += largest > 16 ? 1 : 0;
            }
        const auto pixelCount = static_cast<double> (pixels.x) * pixels.y;
        EXPECT_LE (differenceSum / (3.0 * pixelCount), 1.0);
        EXPECT_LE (farApart, pixelCount / 1000.0);
        std::cout << testCase.name << ": mean difference " << differenceSum / (3.0 * pixelCount) << ", pixels more than 16 apart " << farApart << " of " << pixelCount << "\n";
    }
}
} // namespace vyre
