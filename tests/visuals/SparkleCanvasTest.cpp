// SPDX-License-Identifier: AGPL-3.0-or-later
#include "visuals/SparkleCanvas.h"
#include "visuals/TileGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vyre
{
namespace
{
using Sprite = SparkleCanvas::Sprite;

juce::Image imageFromWords (int width, int height, const std::vector<juce::uint32>& words)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        std::memcpy (pixels.getLinePointer (y), words.data() + y * width, static_cast<size_t> (width) * 4);
    return image;
}

std::vector<juce::uint32> wordsOf (const juce::Image& image)
{
    std::vector<juce::uint32> words (static_cast<size_t> (image.getWidth() * image.getHeight()));
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        std::memcpy (words.data() + y * image.getWidth(), pixels.getLinePointer (y), static_cast<size_t> (image.getWidth()) * 4);
    return words;
}

TEST (SparkleCanvas, UpscaleMixesEachChannelThreeToOneWithTheNeighbour)
{
    // Expected pixels from the rule applied per byte outside the program (Python): rows first,
    // then columns, edges mixing with themselves.
    const auto half = imageFromWords (3, 2, { 0xFF000000, 0x80406420, 0x00FF10FF,
                                              0x00000000, 0xFFFFFFFF, 0x10203040 });
    juce::Image full (juce::Image::ARGB, 6, 4, false);
    SparkleCanvas::upscale (half, full, 2);

    const std::vector<juce::uint32> expected {
        0xFF000000, 0xDF101908, 0xA0304B18, 0x60704F58, 0x20CF25C7, 0x00FF10FF,
        0xBF000000, 0xB71C2316, 0xA8546842, 0x79866E76, 0x2BB135B1, 0x04C718CF,
        0x40000000, 0x68343632, 0xB79BA295, 0xAAB1ACB1, 0x41765486, 0x0C582870,
        0x00000000, 0x40404040, 0xBFBFBFBF, 0xC3C7CBCF, 0x4C586470, 0x10203040,
    };
    EXPECT_EQ (wordsOf (full), expected);
}

TEST (SparkleCanvas, UpscaleFollowsTheBilinearRuleAcrossWideRows)
{
    // Rows wide enough for every vector width and an odd remainder, every byte value likely, at
    // every layer factor. Output j of the factor pixels of a source pixel sits at (2j + 1 - factor)
    // / (2 factor) of a pixel from its centre, so it takes that much of the neighbour on its side,
    // in 1/256 steps.
    constexpr int width = 29;
    constexpr int height = 5;
    juce::Random random (11);
    std::vector<juce::uint32> words (width * height);
    for (auto& word : words)
        word = static_cast<juce::uint32> (random.nextInt());
    const auto layer = imageFromWords (width, height, words);

    for (const auto factor : { 2, 3, 4 })
    {
        SCOPED_TRACE (factor);
        juce::Image full (juce::Image::ARGB, factor * width, factor * height, false);
        SparkleCanvas::upscale (layer, full, factor);

        const auto channel = [] (juce::uint32 word, int index) { return static_cast<int> ((word >> (8 * index)) & 0xFF); };
        // The source pixel, its neighbour and the neighbour's weight out of 256 for output x.
        struct Tap { int nearer, neighbour, weight; };
        const auto tapOf = [factor] (int x, int size)
        {
            const auto offset = 2 * (x % factor) + 1 - factor;
            const auto weight = static_cast<int> (std::lround (256.0 * std::abs (offset) / (2.0 * factor)));
            return Tap { x / factor, std::clamp (x / factor + (offset < 0 ? -1 : 1), 0, size - 1), weight };
        };
        const auto mix = [&] (juce::uint32 nearer, juce::uint32 neighbour, int weight)
        {
            juce::uint32 mixed = 0;
            for (int index = 0; index < 4; ++index)
                mixed |= static_cast<juce::uint32> (((256 - weight) * channel (nearer, index) + weight * channel (neighbour, index) + 128) / 256)
                         << (8 * index);
            return mixed;
        };
        const auto fullWidth = factor * width;
        std::vector<juce::uint32> alongRows (static_cast<size_t> (fullWidth * height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < fullWidth; ++x)
            {
                const auto tap = tapOf (x, width);
                alongRows[static_cast<size_t> (y * fullWidth + x)] = mix (words[static_cast<size_t> (y * width + tap.nearer)],
                                                                          words[static_cast<size_t> (y * width + tap.neighbour)], tap.weight);
            }
        std::vector<juce::uint32> expected (static_cast<size_t> (fullWidth * factor * height));
        for (int y = 0; y < factor * height; ++y)
            for (int x = 0; x < fullWidth; ++x)
            {
                const auto tap = tapOf (y, height);
                expected[static_cast<size_t> (y * fullWidth + x)] = mix (alongRows[static_cast<size_t> (tap.nearer * fullWidth + x)],
                                                                         alongRows[static_cast<size_t> (tap.neighbour * fullWidth + x)], tap.weight);
            }
        EXPECT_EQ (wordsOf (full), expected);
    }
}

TEST (SparkleCanvas, SubPixelOffsetsSplitASpriteAndOpacityBlendsOver)
{
    juce::Image white (juce::Image::ARGB, 1, 1, true);
    white.setPixelAt (0, 0, juce::Colours::white);
    const auto dot = Sprite::fromImage (white);

    SparkleCanvas canvas;
    canvas.setComponentSize (10, 10);

    // Half a pixel right of pixel 2's centre: half in column 2, half in column 3.
    canvas.drawSprite (dot, 3.0f, 2.5f, 1.0f);
    auto words = wordsOf (canvas.getLayerImage());
    EXPECT_EQ (words[2 * 5 + 2], 0x80808080u);
    EXPECT_EQ (words[2 * 5 + 3], 0x80808080u);
    EXPECT_EQ (std::count (words.begin(), words.end(), 0u), 23);

    // Opacity 0.5 is alpha 128: 255 x 129 / 256 = 128, then 128 + 128 x (256 - 128) / 256 = 192.
    canvas.clear();
    canvas.drawSprite (dot, 1.5f, 1.5f, 0.5f);
    EXPECT_EQ (wordsOf (canvas.getLayerImage())[1 * 5 + 1], 0x80808080u);
    canvas.drawSprite (dot, 1.5f, 1.5f, 0.5f);
    words = wordsOf (canvas.getLayerImage());
    EXPECT_EQ (words[1 * 5 + 1], 0xC0C0C0C0u);
    EXPECT_EQ (std::count (words.begin(), words.end(), 0u), 24);
}

Sprite makeGlow (int side)
{
    juce::Image image (juce::Image::ARGB, side, side, true);
    juce::Graphics g (image);
    const auto radius = static_cast<float> (side) / 2;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xC0FF69AC), radius, radius,
                                             juce::Colour (0x00FF69AC), static_cast<float> (side), radius, true));
    g.fillEllipse (0.0f, 0.0f, static_cast<float> (side), static_cast<float> (side));
    return Sprite::fromImage (image);
}

TEST (SparkleCanvas, WideSpritesBlendEveryPixelByTheFixedPointRule)
{
    // Two overlapping glows wide enough for every vector width, at sub-pixel offsets, the second
    // over the first; each pixel against the rule worked pixel by pixel: along x, then along y,
    // each step (near x (256 - f) + far x f + 128) >> 8; then x (alpha + 1) >> 8; then over the
    // target, each channel kept to 8 bits.
    struct Draw
    {
        float centreX, centreY, opacity;
    };
    const Draw draws[] = { { 20.3f, 17.8f, 0.73f }, { 25.9f, 21.1f, 1.0f } };
    const auto glow = makeGlow (23);

    SparkleCanvas canvas;
    canvas.setComponentSize (100, 80);
    std::vector<juce::uint32> expected (50 * 40, 0u);
    for (const auto& draw : draws)
    {
        canvas.drawSprite (glow, draw.centreX, draw.centreY, draw.opacity);

        const auto fixedX = static_cast<int> (std::floor ((draw.centreX - 11.5f) * 256.0f));
        const auto fixedY = static_cast<int> (std::floor ((draw.centreY - 11.5f) * 256.0f));
        const auto fractionX = fixedX & 255;
        const auto fractionY = fixedY & 255;
        const auto alpha = juce::roundToInt (draw.opacity * 255.0f);
        const auto source = [&] (int column, int row, int channel) -> int
        {
            if (column < 0 || row < 0 || column >= 23 || row >= 23)
                return 0;
            const auto stride = 25 * 4;
            return glow.paddedPixels[static_cast<size_t> ((row + 1) * stride + (column + 1) * 4 + channel)];
        };
        const auto mix = [] (int near, int far, int fraction) { return (near * (256 - fraction) + far * fraction + 128) >> 8; };
        for (int row = 0; row <= 23; ++row)
            for (int column = 0; column <= 23; ++column)
            {
                auto& target = expected[static_cast<size_t> (((fixedY >> 8) + row) * 50 + (fixedX >> 8) + column)];
                int drawn[4];
                for (int channel = 0; channel < 4; ++channel)
                {
                    const auto above = mix (source (column, row - 1, channel), source (column - 1, row - 1, channel), fractionX);
                    const auto current = mix (source (column, row, channel), source (column - 1, row, channel), fractionX);
                    drawn[channel] = (mix (current, above, fractionY) * (alpha + 1)) >> 8;
                }
                juce::uint32 blended = 0;
                for (int channel = 0; channel < 4; ++channel)
                {
                    const auto under = static_cast<int> ((target >> (8 * channel)) & 0xFF);
                    blended |= static_cast<juce::uint32> ((drawn[channel] + ((under * (256 - drawn[3])) >> 8)) & 0xFF) << (8 * channel);
                }
                target = blended;
            }
    }
    EXPECT_EQ (wordsOf (canvas.getLayerImage()), expected);
}

// An opaque background with every channel value in it, as the editor's gradients are.
juce::Image makeBackground (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.setPixelColour (x, y, juce::Colour (static_cast<juce::uint8> (x * 7 + y), static_cast<juce::uint8> (255 - x * 3),
                                                       static_cast<juce::uint8> (y * 5 + x * 2), static_cast<juce::uint8> (255)));
    return image;
}

// Tiles over a frame of this size, every one shown.
TileGrid allShown (int width, int height)
{
    TileGrid grid (SparkleCanvas::tileSide);
    grid.setSize (width, height);
    grid.markAll();
    return grid;
}

TEST (SparkleCanvas, ComposedAreasGiveTheSpreadLayerAsTheFrameworkBlendsIt)
{
    // Odd sizes, wide enough for each layer factor, sprites partly outside, several
    // frames that move them, composed in pieces: after each frame the frame equals the whole layer
    // spread and drawn by the framework, over transparent black and over an opaque background.
    const Sprite sprites[] = { makeGlow (1), makeGlow (7), makeGlow (23), makeGlow (40) };
    const struct { int width, height, factor; } cases[] = { { 141, 97, 2 }, { 1201, 61, 3 }, { 1741, 61, 4 } };

    for (const auto& size : cases)
        for (const auto& background : { juce::Image(), makeBackground (size.width, size.height) })
        {
            SCOPED_TRACE (size.width);
            SparkleCanvas canvas;
            canvas.setComponentSize (size.width, size.height);
            ASSERT_EQ (canvas.getLayerFactor(), size.factor);
            canvas.setBackground (background);
            juce::Random random (7);
            const auto shown = allShown (size.width, size.height);
            const auto middle = size.width / 2 - 3;
            const juce::Rectangle<int> pieces[] = { { 0, 0, size.width, 40 }, { 0, 40, middle, size.height - 40 },
                                                    { middle, 40, size.width - middle, size.height - 40 } };

            for (int frame = 0; frame < 6; ++frame)
            {
                SCOPED_TRACE (frame);
                canvas.clear();
                for (int index = 0; index < 3 + 2 * frame; ++index)
                    canvas.drawSprite (sprites[random.nextInt (4)], random.nextFloat() * (canvas.getLayerWidth() + 30.0f) - 15.0f,
                                       random.nextFloat() * (canvas.getLayerHeight() + 30.0f) - 15.0f, random.nextFloat());
                for (const auto& piece : pieces)
                    canvas.compose (piece, shown);

                const auto& layer = canvas.getLayerImage();
                juce::Image full (juce::Image::ARGB, size.factor * layer.getWidth(), size.factor * layer.getHeight(), false);
                SparkleCanvas::upscale (layer, full, size.factor);
                auto expected = background.isValid() ? background.createCopy() : juce::Image (juce::Image::ARGB, size.width, size.height, true);
                {
                    juce::Graphics g (expected);
                    g.drawImageAt (full, 0, 0);
                }
                EXPECT_EQ (wordsOf (canvas.getFrame().convertedToFormat (juce::Image::ARGB)), wordsOf (expected));
            }
        }
}

TEST (SparkleCanvas, ComposingStraightIntoAWindowGivesWhatTheFrameDrawsThere)
{
    // A window larger than the canvas, the canvas at an offset in it, repainted in a few
    // rectangles that reach past the canvas's edges.
    const Sprite sprites[] = { makeGlow (7), makeGlow (40) };
    const auto background = makeBackground (141, 97);
    SparkleCanvas canvas;
    canvas.setComponentSize (141, 97);
    canvas.setBackground (background);
    canvas.drawSprite (sprites[0], 20.3f, 30.6f, 0.8f);
    canvas.drawSprite (sprites[1], 50.0f, 21.2f, 1.0f);
    canvas.drawSprite (sprites[1], 66.7f, 44.1f, 0.4f);
    // Half the tiles shown: the others take the background, in the frame as in the window.
    TileGrid shown (8);
    shown.setSize (141, 97);
    for (int y = 0; y < 97; y += 8)
        for (int x = (y / 8) % 2 * 8; x < 141; x += 16)
            shown.mark ({ x, y, 1, 1 });
    canvas.compose ({ 141, 97 }, shown);

    juce::RectangleList<int> repainted ({ 0, 0, 60, 20 });
    repainted.add ({ 70, 30, 100, 41 });
    repainted.add ({ 25, 90, 40, 40 });
    const auto paintWindow = [&] (auto&& drawCanvas)
    {
        juce::Image window (juce::Image::ARGB, 200, 150, true);
        juce::Graphics g (window);
        g.reduceClipRegion (repainted);
        g.setOrigin ({ 13, 29 });
        drawCanvas (g);
        return wordsOf (window);
    };
    const auto expected = paintWindow ([&] (juce::Graphics& g) { g.drawImageAt (canvas.getFrame(), 0, 0); });
    EXPECT_EQ (paintWindow ([&] (juce::Graphics& g) { EXPECT_TRUE (canvas.composeInto (g, shown)); }), expected);

    // Over nothing, or into an image without alpha, it is left to drawTo.
    juce::Image rgb (juce::Image::RGB, 20, 20, true);
    juce::Graphics intoRgb (rgb);
    EXPECT_FALSE (canvas.composeInto (intoRgb, shown));
    canvas.setBackground ({});
    juce::Image argb (juce::Image::ARGB, 20, 20, true);
    juce::Graphics intoArgb (argb);
    EXPECT_FALSE (canvas.composeInto (intoArgb, shown));
}

TEST (SparkleCanvas, TilesLeftUnshownDifferFromTheBackgroundByTheLeftOutDifferenceAtMost)
{
    // Frame tiles over odd-sized frames at every layer factor; glows that overlap, at sub-pixel
    // offsets, near the edges and partly outside, from bright to so faint that they add at most a
    // step or two. Composed everywhere, every pixel of a tile left unshown lies within the
    // left-out difference of the background, and the faintest glows leave some tiles they touch
    // unshown.
    constexpr int tileSide = SparkleCanvas::frameTileSide;
    constexpr int height = 97;
    const Sprite glows[] = { makeGlow (40), makeGlow (23), makeGlow (7) };
    juce::Random random (5);

    for (const auto width : { 141, 1301, 1801 })
    {
        SCOPED_TRACE (width);
        auto shownAny = false;
        auto leftOutAny = false;
        for (const auto opacity : { 1.0f, 0.3f, 0.06f, 0.02f, 0.008f, 0.004f })
        {
            SCOPED_TRACE (opacity);
            const auto background = makeBackground (width, height);
            const auto layerSize = SparkleCanvas::layerSizeFor (width, height).toFloat();
            SparkleCanvas canvas;
            canvas.setComponentSize (width, height);
            canvas.setBackground (background);
            for (int index = 0; index < 6; ++index)
                canvas.drawSprite (glows[index % 3], random.nextFloat() * (layerSize.x + 20.0f) - 10.0f,
                                   random.nextFloat() * (layerSize.y + 20.0f) - 10.0f, opacity * (0.5f + random.nextFloat()));
            canvas.compose ({ width, height }, allShown (width, height));
            TileGrid shown (tileSide);
            shown.setSize (width, height);
            canvas.findShownTiles (shown);

            const juce::Image::BitmapData frame (canvas.getFrame(), juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData behind (background, juce::Image::BitmapData::readOnly);
            for (int tileY = 0; tileY < height; tileY += tileSide)
                for (int tileX = 0; tileX < width; tileX += tileSide)
                {
                    const auto tile = juce::Rectangle<int> (tileX, tileY, tileSide, tileSide).getIntersection ({ width, height });
                    auto largest = 0;
                    for (int y = tile.getY(); y < tile.getBottom(); ++y)
                        for (int x = tile.getX(); x < tile.getRight(); ++x)
                            for (int channel = 0; channel < 4; ++channel)
                                largest = std::max (largest, std::abs (frame.getPixelPointer (x, y)[channel] - behind.getPixelPointer (x, y)[channel]));
                    if (shown.isMarkedAt (tile.getPosition()))
                    {
                        shownAny = true;
                        continue;
                    }
                    EXPECT_LE (largest, SparkleCanvas::leftOutDifference) << tile.toString();
                    leftOutAny = leftOutAny || largest > 0;
                }
        }
        EXPECT_TRUE (shownAny);
        EXPECT_TRUE (leftOutAny);
    }
}
} // namespace
} // namespace vyre
