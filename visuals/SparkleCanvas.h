// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "visuals/BandedImage.h"
#include "visuals/TileGrid.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdint>
#include <vector>

/**
    The particles' render target: an ARGB layer coarser than the component by a factor of 2 to 4,
    more at larger pixel sizes so that drawing the sprites costs about the same at any size and
    display scale. It is blended into sprite by sprite, then spread bilinearly over the
    component's pixels on the CPU and blended over a background in the same pass into a frame of
    the component's size, which is drawn as it is. The background is opaque when the component
    covers its parent's own background, so that the frame replaces it and is copied into the
    window as it is, or absent (transparent) when the frame is blended over whatever lies below.
    Clearing and composing cover only given areas; the pixels are the same as if every pass
    covered the whole image. On x86 the pixel loops use SSE2 where the chain's loops do.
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

        int side = 0;
        std::vector<std::uint8_t> paddedPixels;
        std::vector<Span> drawnColumns; // per drawn row, the columns that are not transparent
    };

    /** Largest difference per channel between a composed pixel and the background that leaves
        its tile out: the particles' faint rims are left out of the frame this way. */
    static constexpr int leftOutDifference = 2;

    /** Side of a bookkeeping tile of the layer, in layer pixels. */
    static constexpr int tileSide = 32;
    /** Side of a tile of the frame, in frame pixels, as the component repaints them. */
    static constexpr int frameTileSide = 32;
    /** Largest change in any channel of the layer, within the pixels that spreading takes into a
        frame tile, since the tile was last composed, that leaves the tile as it is: the frame then
        differs from the particles composed afresh by at most twice this per channel, through the
        colour and through the alpha over the background. */
    static constexpr int unrepaintedLayerChange = 2;

    /** Component pixels per layer pixel along each side: the smallest from finest to coarsest that
        keeps the layer's longer side within maxLayerSide pixels, so that the sprites cost about the
        same at any size and display scale while the glows stay as soft. */
    static constexpr int finestLayerFactor = 2;
    static constexpr int coarsestLayerFactor = 4;
    static constexpr int maxLayerSide = 500;

    /** The factor for a component of this size in pixels. */
    static int layerFactorFor (int width, int height) noexcept
    {
        return std::clamp ((std::max (width, height) + maxLayerSide - 1) / maxLayerSide, finestLayerFactor, coarsestLayerFactor);
    }
    /** The layer's size for a component of this size: each side divided by the factor, rounded up, at least 1. */
    static juce::Point<int> layerSizeFor (int width, int height) noexcept
    {
        const auto factor = layerFactorFor (width, height);
        return { std::max ((width + factor - 1) / factor, 1), std::max ((height + factor - 1) / factor, 1) };
    }
    /** Makes the images for a component of this size (layerSizeFor);
        returns true when they were re-created, which also forgets every drawn tile and drops a
        background of another size. */
    bool setComponentSize (int width, int height);
    /** Width of the layer in pixels. */
    int getLayerWidth() const noexcept { return layerWidth; }
    /** Height of the layer in pixels. */
    int getLayerHeight() const noexcept { return layerHeight; }
    /** Component pixels per layer pixel along each side. */
    int getLayerFactor() const noexcept { return layerFactor; }

    /** What the particles are blended over: an ARGB image of the component's size, or a null
        image for transparent black. Shared, not copied. Returns false when it is the one set already. */
    bool setBackground (const juce::Image& image);
    /** True when an opaque background is set, so that the frame covers the component. */
    bool hasBackground() const noexcept { return background.isValid(); }

    /** The render target. */
    const juce::Image& getLayerImage() const noexcept { return layerImage; }
    /** The composed frame that drawTo draws. */
    const juce::Image& getFrame() const noexcept { return frame.getImage(); }

    /** Clears everything drawn into the layer since the last clear. */
    void clear() noexcept;
    /** Blends a sprite centred at (centreX, centreY) layer pixels with the given opacity
        (0 to 1), bilinear at 1/256 pixel steps. */
    void drawSprite (const Sprite& sprite, float centreX, float centreY, float opacity) noexcept;
    /** Marks in shown, afresh, the frame tiles (frameTileSide) where the layer has a channel above
        leftOutDifference within the pixels that spreading takes into them: composing adds more
        than that to the background only there, so elsewhere the background stands for the particles. */
    void findShownTiles (TileGrid& shown) const noexcept;
    /** Of the frame tiles (frameTileSide) that shown marks, marks in changed those where the layer
        within their reach differs by more than unrepaintedLayerChange from the layer as it was
        recorded for them, and those that changed marks already (newly shown); records the layer
        for all it marks. A tile with no record counts as changed. */
    void findChangedTiles (const TileGrid& shown, TileGrid& changed) noexcept;

    /** Spreads the layer within the area (component pixels) and blends the result over the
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

    /** The spreading that compose applies, on a whole layer, into an ARGB full (factor times its
        size): along rows, then along columns, output j of the factor pixels of a layer pixel a and
        its neighbour b on j's side is ((256 - w) a + w b + 128) >> 8, w being 256 d / (2 factor)
        rounded, d = |2 j + 1 - factor|; at a factor of 2 that is (3a + b + 2) >> 2. At the edges a
        pixel is its own neighbour. */
    static void upscale (const juce::Image& layer, juce::Image& full, int factor);

private:
    void makeFrame (juce::Rectangle<int> bounds);
    void composeArea (const juce::Image::BitmapData& layer, const juce::Image::BitmapData* behind,
                      const juce::Image::BitmapData& out, juce::Point<int> outOffset, juce::Rectangle<int> area,
                      const TileGrid& shown) noexcept;

    int layerWidth = 0;
    int layerHeight = 0;
    int layerFactor = finestLayerFactor;
    juce::Image layerImage;
    BandedImage frame;
    juce::Image background;
    TileGrid drawnTiles { tileSide };     // drawn into the layer since the last clear
    std::vector<std::uint8_t> spreadRows; // layer rows spread along x, for the spreading along y
    std::vector<std::uint8_t> tileRecords; // per frame tile, the layer within its reach when last composed
    std::vector<bool> tileRecorded;
};
