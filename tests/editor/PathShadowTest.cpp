// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/shadows/PathShadow.h"

#include <gtest/gtest.h>

#include <cmath>

using vyre::shadows::DropShadow;
using vyre::shadows::InnerShadow;
using vyre::shadows::PathShadow;
using vyre::shadows::ShadowParameters;

namespace vyre
{
namespace
{
const auto black = juce::Colours::black;

juce::Image renderShadow (PathShadow& shadow, const juce::Path& path, int width, int height, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    shadow.render (g, path);
    return image;
}

int alphaAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha();
}

juce::Path square (float x, float y, float side)
{
    juce::Path path;
    path.addRectangle (x, y, side, side);
    return path;
}

juce::Path circle (float centreX, float centreY, float radius)
{
    juce::Path path;
    path.addEllipse (centreX - radius, centreY - radius, 2.0f * radius, 2.0f * radius);
    return path;
}

// Mean over the pixel [x, x + 1) of the interval [left, right] blurred by a Gaussian of this sigma.
double blurredIntervalOverPixel (double x, double left, double right, double sigma)
{
    if (sigma <= 0.0)
        return std::max (0.0, std::min (x + 1.0, right) - std::max (x, left));

    const auto integralOfCdf = [sigma] (double t)
    {
        const auto u = t / sigma;
        const auto cdf = 0.5 * std::erfc (-u / std::sqrt (2.0));
        const auto density = std::exp (-0.5 * u * u) / std::sqrt (2.0 * juce::MathConstants<double>::pi);
        return sigma * (u * cdf + density);
    };
    return integralOfCdf (x + 1.0 - left) - integralOfCdf (x - left) - integralOfCdf (x + 1.0 - right) + integralOfCdf (x - right);
}
} // namespace

TEST (PathShadow, BlurredSquareIsSymmetricAndKeepsItsAlpha)
{
    DropShadow shadow { { black, 8, {}, 0 } };
    const auto image = renderShadow (shadow, square (30.0f, 30.0f, 20.0f), 80, 80);

    double total = 0.0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
        {
            total += alphaAt (image, x, y);
            EXPECT_NEAR (alphaAt (image, x, y), alphaAt (image, 79 - x, y), 1) << x << ", " << y;
            EXPECT_NEAR (alphaAt (image, x, y), alphaAt (image, y, x), 1) << x << ", " << y;
        }

    EXPECT_NEAR (total, 20.0 * 20.0 * 255.0, 0.002 * 20.0 * 20.0 * 255.0);
    EXPECT_LT (alphaAt (image, 40, 40), 255); // blurred even at the centre: sigma 4 against a half-width of 10
    EXPECT_GT (alphaAt (image, 40, 40), 240);
}

// The profiles across a large square's edges against the exact Gaussian blur of that square,
// over the blur radii the controls use and the window's scale limits. The square's edges lie on
// pixel boundaries: a fractional edge adds the pixel grid's own error at sub-pixel radii.
TEST (PathShadow, ProfileMatchesAGaussianBlurAtEveryRadiusAndScale)
{
    struct Case
    {
        int radius;
        float scale;
    };
    const Case cases[] = { { 0, 1.0f }, { 1, 1.0f }, { 3, 1.0f }, { 17, 1.0f }, { 64, 1.0f }, { 64, 1.3f },
                           { 64, 0.23f }, { 5, 0.23f }, { 1, 1.3f }, { 24, 1.3f } };
    const auto margin = 100.0f;
    const auto side = 400.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("radius " + juce::String (c.radius) + " at scale " + juce::String (c.scale));
        const auto sigma = 0.5 * c.radius * c.scale;
        const auto imageSide = juce::roundToInt ((side + 2.0f * margin) * c.scale);

        DropShadow shadow { { black, c.radius, {}, 0 } };
        const auto image = renderShadow (shadow, square (margin, margin, side), imageSide, imageSide, c.scale);

        const auto first = std::round (margin * c.scale);
        const auto last = std::round ((margin + side) * c.scale);
        const auto middle = imageSide / 2;
        const auto acrossMiddle = blurredIntervalOverPixel (middle, first, last, sigma);
        int worst = 0;
        for (int x = 0; x < imageSide; ++x)
        {
            const auto expected = 255.0 * acrossMiddle * blurredIntervalOverPixel (x, first, last, sigma);
            worst = std::max ({ worst,
                                juce::roundToInt (std::abs (alphaAt (image, x, middle) - expected)),
                                juce::roundToInt (std::abs (alphaAt (image, middle, x) - expected)) });
        }
        EXPECT_LE (worst, 3);
    }
}

TEST (PathShadow, InnerShadowStaysInsideItsPath)
{
    InnerShadow shadow { { black, 8, { 3, 3 }, 0 } };
    const auto image = renderShadow (shadow, circle (40.0f, 40.0f, 20.0f), 80, 80);

    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
        {
            const auto nearestX = std::clamp (40.0f, static_cast<float> (x), static_cast<float> (x + 1));
            const auto nearestY = std::clamp (40.0f, static_cast<float> (y), static_cast<float> (y + 1));
            if (juce::Point<float> (nearestX, nearestY).getDistanceFrom ({ 40.0f, 40.0f }) > 20.0f)
            {
                EXPECT_EQ (alphaAt (image, x, y), 0) << x << ", " << y;
            }
        }

    // Cast from the upper left, it darkens the upper-left rim and leaves the centre clear.
    EXPECT_GT (alphaAt (image, 27, 27), 100);
    EXPECT_LT (alphaAt (image, 52, 52), 20);
    EXPECT_LT (alphaAt (image, 40, 40), 5);
}

TEST (PathShadow, FourInnerShadowsFromFourSidesMakeASymmetricRim)
{
    InnerShadow shadow { { black, 4, { 2, 0 }, 0 }, { black, 4, { 0, -2 }, 0 }, { black, 4, { -2, 0 }, 0 }, { black, 4, { 0, 2 }, 0 } };
    const auto image = renderShadow (shadow, circle (20.0f, 20.0f, 12.0f), 40, 40);

    // The framework's rasteriser alone leaves a circle's mirror images up to 2 levels apart.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            EXPECT_NEAR (alphaAt (image, x, y), alphaAt (image, 39 - x, y), 3) << x << ", " << y;
            EXPECT_NEAR (alphaAt (image, x, y), alphaAt (image, x, 39 - y), 3) << x << ", " << y;
        }
    EXPECT_GT (alphaAt (image, 9, 20), alphaAt (image, 14, 20));
}

TEST (PathShadow, OffsetMovesTheShadowByItsPixels)
{
    struct Case
    {
        int radius;
        float scale;
    };
    for (const auto& c : { Case { 6, 1.0f }, Case { 20, 1.0f }, Case { 6, 2.0f } })
    {
        SCOPED_TRACE ("radius " + juce::String (c.radius) + " at scale " + juce::String (c.scale));
        const auto path = circle (50.0f, 50.0f, 15.0f);
        DropShadow still { { black, c.radius, {}, 0 } };
        DropShadow moved { { black, c.radius, { 5, -3 }, 0 } };
        const auto size = static_cast<int> (100 * c.scale);
        const auto stillImage = renderShadow (still, path, size, size, c.scale);
        const auto movedImage = renderShadow (moved, path, size, size, c.scale);

        const auto dx = static_cast<int> (5 * c.scale);
        const auto dy = static_cast<int> (-3 * c.scale);
        for (int y = 10; y < size - 10; ++y)
            for (int x = 10; x < size - 10; ++x)
                ASSERT_EQ (alphaAt (movedImage, x + dx, y + dy), alphaAt (stillImage, x, y)) << x << ", " << y;
    }
}

TEST (PathShadow, RadiusZeroIsAHardEdgeGrownBySpread)
{
    struct Case
    {
        int spread;
        int side;
    };
    for (const auto& c : { Case { 0, 20 }, Case { 4, 28 }, Case { -4, 12 } })
    {
        SCOPED_TRACE ("spread " + juce::String (c.spread));
        DropShadow shadow { { black, 0, {}, c.spread } };
        const auto image = renderShadow (shadow, square (20.0f, 20.0f, 20.0f), 60, 60);

        const auto first = 30 - c.side / 2;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
            {
                const auto inside = x >= first && x < first + c.side && y >= first && y < first + c.side;
                ASSERT_EQ (alphaAt (image, x, y), inside ? 255 : 0) << x << ", " << y;
            }
    }

    // An inner shadow cast from the left at radius 0: a hard band as wide as the offset.
    InnerShadow inner { { black, 0, { 4, 0 }, 0 } };
    const auto image = renderShadow (inner, square (10.0f, 10.0f, 20.0f), 40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const auto inBand = x >= 10 && x < 14 && y >= 10 && y < 30;
            ASSERT_EQ (alphaAt (image, x, y), inBand ? 255 : 0) << x << ", " << y;
        }
}

TEST (PathShadow, RendersAgainWhenColourOrScaleChanges)
{
    const auto path = circle (20.0f, 20.0f, 10.0f);
    DropShadow shadow { { black, 4, {}, 0 } };
    renderShadow (shadow, path, 40, 40);

    shadow.setShadows ({ { juce::Colours::red, 4, {}, 0 } });
    const auto recoloured = renderShadow (shadow, path, 40, 40);
    EXPECT_EQ (recoloured.getPixelAt (20, 20).getRed(), 255);
    EXPECT_EQ (recoloured.getPixelAt (20, 20).getGreen(), 0);

    const auto doubled = renderShadow (shadow, path, 80, 80, 2.0f);
    DropShadow fresh { { juce::Colours::red, 4, {}, 0 } };
    const auto expected = renderShadow (fresh, path, 80, 80, 2.0f);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ (doubled.getPixelAt (x, y).getARGB(), expected.getPixelAt (x, y).getARGB()) << x << ", " << y;
}
} // namespace vyre
