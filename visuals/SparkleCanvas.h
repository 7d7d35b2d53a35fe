// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "visuals/BandedImage.h"
#include "visuals/TileGrid.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vyre
{
/**
    The particles' render target: an ARGB layer 2 to 4 times coarser than the component, so that
    the sprites cost about the same at any size and display scale. Sprites are blended into it; it
    is spread bilinearly over the component's pixels and blended over the background (opaque, or
    transparent black) in the same pass into the frame that is drawn, or straight into a window's
    pixels. Passes over parts give the pixels of passes over the whole. The pixel loops run on
    vectors (PixelVectors.h) where the chain's loops do.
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

    /** Largest difference per channel from the background that leaves a tile out: the faint rims. */
    static constexpr int leftOutDifference = 2;

    static constexpr int tileSide = 32;
    /** Side of a tile of the frame, in frame pixels, as the component repaints them. */
    static constexpr int frameTileSide = 32;
    /** Largest change of the layer within a frame tile's reach since it was composed that leaves
        the tile as it is; the frame then lies within twice this of the exact one per channel. */
    static constexpr int unrepaintedLayerChange = 2;

    /** Component pixels per layer pixel along each side: the smallest that keeps the layer's
        longer side within maxLayerSide pixels. */
    static constexpr int finestLayerFactor = 2;
    static constexpr int coarsestLayerFactor = 4;
    static constexpr int maxLayerSide = 500;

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
    /** Makes the images for a component of this size; true when they were made anew, which
        forgets every drawn tile and drops a background of another size. */
    bool setComponentSize (int width, int height);
    int getLayerWidth() const noexcept { return layerWidth; }
    int getLayerHeight() const noexcept { return layerHeight; }
    int getLayerFactor() const noexcept { return layerFactor; }

    /** What the particles are blended over: an image of the component's size (shared), or a null
        one for transparent black; false when it is the one set already. */
    bool setBackground (const juce::Image& image);
    /** True when an opaque background is set, so that the frame covers the component. */
    bool hasBackground() const noexcept { return background.isValid(); }

    const juce::Image& getLayerImage() const noexcept { return layerImage; }
    const juce::Image& getFrame() const noexcept { return frame.getImage(); }

    void clear() noexcept;
    /** Blends a sprite centred at (centreX, centreY) layer pixels with the given opacity
        (0 to 1), bilinear at 1/256 pixel steps. */
    void drawSprite (const Sprite& sprite, float centreX, float centreY, float opacity) noexcept;
    /** Marks in shown, afresh, the frame tiles where the layer within their reach has a channel
        above leftOutDifference: elsewhere composing adds no more than that to the background. */
    void findShownTiles (TileGrid& shown) const noexcept;
    /** Of the tiles that shown marks, marks in changed those whose layer within their reach
        differs by more than unrepaintedLayerChange from their record, and records the layer for
        every tile changed marks. A tile with no record counts as changed. */
    void findChangedTiles (const TileGrid& shown, TileGrid& changed) noexcept;

    /** Spreads the layer over the area (component pixels) of the frame and blends it over the
        background as the framework blends, in the tiles that shown marks; the others take the
        background as it is. */
    void compose (juce::Rectangle<int> area, const TileGrid& shown) noexcept;
    /** Composes the areas of the frame that g's clip lets through straight into g's pixels, where
        g's pixels can be reached (DirectImageDraw) and the background is opaque; false when they
        cannot, and the frame is left as it was. The pixels are those compose and drawTo give. */
    bool composeInto (juce::Graphics& g, const TileGrid& shown) noexcept;
    /** Draws the frame pixel for pixel at the origin: over an opaque background its rows are
        copied (DirectImageDraw), otherwise the framework blends it. */
    void drawTo (juce::Graphics& g) const;

    /** compose's spreading of a whole layer into full (factor times its size): along rows, then
        columns, output j of layer pixel a and its neighbour b on j's side is ((256 - w) a + w b +
        128) >> 8, w = 256 |2 j + 1 - factor| / (2 factor) rounded; an edge pixel is its own neighbour. */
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
} // namespace vyre
