// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "visuals/BandedImage.h"
#include "visuals/TileGrid.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

/**
    The particles' render target: an ARGB image at half the component's size, blended into
    sprite by sprite, then doubled on the CPU and blended over a background in the same pass
    into a frame of the component's size, which is drawn as it is. The background is opaque when
    the component covers its parent's own background, so that the frame replaces it and is
    copied into the window as it is, or absent (transparent) when the frame is blended over
    whatever lies below. Clearing and composing cover
    only given areas; the pixels are the same as if every pass covered the whole image. On x86
    the pixel loops use SSE2 where the chain's loops do.
*/
class SparkleCanvas
{
public:
    /** A premultiplied ARGB sprite with a transparent one-pixel border, ready to blend. */
    struct Sprite
    {
        /** Copies a square ARGB image. */
        static Sprite fromImage (const juce::Image& image);

        /** Columns [begin, end). */
        struct Span
        {
            int begin = 0;
            int end = 0;
        };

        /** Per drawn row, the columns that may reach the given channel value in any channel. */
        const Span* columnsReaching (int levelIndex) const noexcept
        {
            return reachingColumns.data() + static_cast<size_t> (levelIndex) * drawnColumns.size();
        }

        int side = 0;
        std::vector<std::uint8_t> paddedPixels;
        std::vector<Span> drawnColumns;    // per drawn row, the columns that are not transparent
        std::vector<Span> reachingColumns; // per channel level of levelLadder, per drawn row as drawnColumns
    };

    /** Channel values whose reach a sprite keeps, rising; a bound uses the highest one not above it. */
    static constexpr std::array<int, 24> levelLadder { 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 32,
                                                        40, 48, 64, 80, 96, 128, 160, 192, 255 };
    /** Largest difference per channel between a composed pixel and the background that leaves
        its tile out: the particles' faint rims are left out of the frame this way. */
    static constexpr int leftOutDifference = 2;

    /** Side of a bookkeeping tile of the half image, in half-image pixels. */
    static constexpr int tileSide = 32;

    /** The half image's size for a component of this size: half of each side rounded up, at least 1. */
    static juce::Point<int> halfSizeFor (int width, int height) noexcept
    {
        return { std::max ((width + 1) / 2, 1), std::max ((height + 1) / 2, 1) };
    }
    /** Makes the images for a component of this size (halfSizeFor);
        returns true when they were re-created, which also forgets every drawn tile and drops a
        background of another size. */
    bool setComponentSize (int width, int height);
    /** Width of the half image in pixels. */
    int getHalfWidth() const noexcept { return halfWidth; }
    /** Height of the half image in pixels. */
    int getHalfHeight() const noexcept { return halfHeight; }

    /** What the particles are blended over: an ARGB image of the component's size, or a null
        image for transparent black. Shared, not copied. Returns false when it is the one set already. */
    bool setBackground (const juce::Image& image);
    /** True when an opaque background is set, so that the frame covers the component. */
    bool hasBackground() const noexcept { return background.isValid(); }

    /** The half-size render target. */
    const juce::Image& getHalfImage() const noexcept { return halfImage; }
    /** The composed frame that drawTo draws. */
    const juce::Image& getFrame() const noexcept { return frame.getImage(); }

    /** Clears everything drawn into the half image since the last clear. */
    void clear() noexcept;
    /** Blends a sprite centred at (centreX, centreY) half-image pixels with the given opacity
        (0 to 1), bilinear at 1/256 pixel steps. */
    void drawSprite (const Sprite& sprite, float centreX, float centreY, float opacity) noexcept;
    /** The half-image pixel where drawSprite puts the sprite's top-left output pixel, or nothing
        when at this opacity it draws nothing. */
    static std::optional<juce::Point<int>> spriteOrigin (const Sprite& sprite, float centreX, float centreY,
                                                         float opacity) noexcept;
    /** Raises the tiles of a grid over the frame (component pixels) by as much as the sprite drawn
        with its top-left output pixel at origin (half-image pixels) and this opacity may add to
        any channel of a composed pixel in them, up to leftOutDifference + 1, as the doubling
        spreads it. Summed over the sprites of a frame, a tile below leftOutDifference + 1 differs
        from the background by at most leftOutDifference per channel. */
    static void raiseTilesBySpriteReach (const Sprite& sprite, juce::Point<int> origin, float opacity,
                                         TileGrid& frameTiles) noexcept;
    /** Doubles the half image within the area (component pixels) and blends the result over the
        background into the frame, as the framework blends a premultiplied image, in the tiles
        that shown marks; the others take the background as it is. */
    void compose (juce::Rectangle<int> area, const TileGrid& shown) noexcept;
    /** Composes the areas of the frame that g's clip lets through straight into g's pixels,
        where g is one whose pixels can be reached (see DirectImageDraw) and there is an opaque
        background; false when it cannot, and the frame is left as it was. The pixels are those
        that compose and drawTo would give. */
    bool composeInto (juce::Graphics& g, const TileGrid& shown) noexcept;
    /** Draws the frame at the origin: over an opaque background its rows are copied (see
        DirectImageDraw), otherwise the framework blends it. */
    void drawTo (juce::Graphics& g) const;

    /** The doubling that compose applies, on a whole image, into an ARGB full (2w x 2h): each channel of
        an output pixel is (3a + b + 2) >> 2 of its nearer source pixel a and the neighbour b on
        that side, first along rows, then along columns; at the edges a pixel is its own neighbour. */
    static void upscaleByTwo (const juce::Image& half, juce::Image& full);

private:
    void makeFrame (juce::Rectangle<int> bounds);
    void composeArea (const juce::Image::BitmapData& half, const juce::Image::BitmapData* behind,
                      const juce::Image::BitmapData& out, juce::Point<int> outOffset, juce::Rectangle<int> area,
                      const TileGrid& shown) noexcept;

    int halfWidth = 0;
    int halfHeight = 0;
    juce::Image halfImage;
    BandedImage frame;
    juce::Image background;
    TileGrid drawnTiles { tileSide };     // drawn into the half image since the last clear
    std::vector<std::uint8_t> doubledRows; // rows doubled along x for the doubling along y, and one to pack
};
