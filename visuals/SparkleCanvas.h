#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

/**
    The particles' render target: an ARGB image at half the component's size, blended into
    sprite by sprite, then doubled on the CPU into a full-size image that is drawn over the
    component. It remembers which 16 x 16 tiles of the half image were drawn, so that clearing
    and doubling touch only those (and the ones drawn the frame before), and which runs of the
    doubled rows hold anything, so that the final draw covers only those; the pixels are the
    same as if every pass covered the whole image. On x86 the pixel loops use SSE2.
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

    /** Side of a bookkeeping tile, in half-image pixels. */
    static constexpr int tileSide = 16;
    /** Full-size pixels along a row that the final draw keeps or skips together. */
    static constexpr int chunkPixels = 8;

    /** Makes the images for a component of this size (half size rounded up, at least 1 x 1);
        returns true when they were re-created, which also forgets every drawn tile. */
    bool setComponentSize (int width, int height);
    /** Width of the half image in pixels. */
    int getHalfWidth() const noexcept { return halfWidth; }
    /** Height of the half image in pixels. */
    int getHalfHeight() const noexcept { return halfHeight; }

    /** The half-size render target. */
    const juce::Image& getHalfImage() const noexcept { return halfImage; }
    /** The doubled image that drawTo draws. */
    const juce::Image& getFullImage() const noexcept { return fullImage; }

    /** Clears everything drawn into the half image since the last clear. */
    void clear() noexcept;
    /** Blends a sprite centred at (centreX, centreY) half-image pixels with the given opacity
        (0 to 1), bilinear at 1/256 pixel steps. */
    void drawSprite (const Sprite& sprite, float centreX, float centreY, float opacity) noexcept;
    /** Doubles the half image into the full-size image. */
    void upscale() noexcept;
    /** Draws the full-size image at the origin, clipped to the chunks that hold anything. */
    void drawTo (juce::Graphics& g);

    /** The doubling of upscale on a whole image, into full (2w x 2h): each channel of an output
        pixel is (3a + b + 2) >> 2 of its nearer source pixel a and the neighbour b on that side,
        first along rows, then along columns; at the edges a pixel is its own neighbour. */
    static void upscaleByTwo (const juce::Image& half, juce::Image& full);

private:
    /** A run of chunks that hold something, from the row pair where it began; full-size pixels. */
    struct Run
    {
        int left;
        int right;
        int top;
    };

    template <typename Visit>
    void forEachMarkedRun (int y, int left, int right, Visit&& visit) const;
    void clearMarkedChunks (const juce::Image::BitmapData& full, int x0, int x1, int y0, int y1) noexcept;
    void markTiles (int left, int top, int right, int bottom) noexcept;
    template <typename Visit>
    void forEachTileRun (const std::vector<std::uint8_t>& tiles, Visit&& visit) const;

    int halfWidth = 0;
    int halfHeight = 0;
    int tilesAcross = 0;
    int tilesDown = 0;
    juce::Image halfImage;
    juce::Image fullImage;
    std::vector<std::uint8_t> halfTiles;   // drawn into the half image since the last clear
    std::vector<std::uint8_t> fullTiles;   // doubled into the full-size image by the last upscale
    std::vector<std::uint8_t> doubledRows; // three rows doubled along x, for the doubling along y
    int chunksAcross = 0;
    std::vector<std::uint8_t> nonZeroChunks; // per pair of full-size rows: 0 where the chunk is all zero
    juce::Path drawnArea;
    std::vector<Run> openRuns;  // the final draw's runs of the previous pair of rows
    std::vector<Run> nextRuns;  // and of the current one
};
