// SPDX-License-Identifier: AGPL-3.0-or-later
#include "visuals/SparkleCanvas.h"

#include "visuals/DirectImageDraw.h"
#include "visuals/PixelVectors.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

namespace vyre
{
namespace
{
using juce::uint8;
using pixels::Bytes;
using pixels::Channels;
using pixels::bytesPerPixel;
using pixels::fixedBits;
using pixels::fixedOne;
using pixels::vectorBytes;
using pixels::vectorPixels;
static_assert (juce::PixelARGB::indexA == pixels::alphaChannel);

// The spread rows above, at and below the row being composed.
constexpr int rowBufferCount = 3;

// How output j of the factor pixels a layer pixel covers mixes it with its neighbour on j's side
// (SparkleCanvas::upscale), weighted as j's centre lies between the two.
struct Spread
{
    Channels nearer, neighbour;

    static Spread of (int j, int factor) noexcept
    {
        const auto distance = std::abs (2 * j + 1 - factor);
        const auto neighbourWeight = ((distance << fixedBits) + factor) / (2 * factor);
        return { Channels::all (fixedOne - neighbourWeight), Channels::all (neighbourWeight) };
    }

    // The first half of the outputs mix with the pixel before (left or above), the rest with the one after.
    static bool mixesWithNext (int j, int factor) noexcept { return 2 * j >= factor; }

    Channels mix (const Channels& nearerValues, const Channels& neighbourValues) const noexcept
    {
        return pixels::interpolate (nearerValues, neighbourValues, nearer, neighbour);
    }
};

// Two of four layer pixels (the first two or the last two) into 2 x factor spread ones at out:
// output j of both (the first pixel's in the low half), then the first pixel's outputs and the
// second's, in order, packed four by four.
template <int factor, int half>
inline void spreadTwoPixels (const Bytes& centre, const Bytes& before, const Bytes& after, uint8* out) noexcept
{
    constexpr auto outputs = static_cast<size_t> (2 * factor);
    std::array<Channels, outputs + 2> inOrder {}; // each output in a low half; past them zeros
    for (int j = 0; j < factor; ++j)
    {
        const auto& neighbour = Spread::mixesWithNext (j, factor) ? after : before;
        const auto spread = Spread::of (j, factor).mix (pixels::widen<half> (centre), pixels::widen<half> (neighbour));
        inOrder[static_cast<size_t> (j)] = spread;
        inOrder[static_cast<size_t> (factor + j)] = Channels::shuffle<4, 5, 6, 7, 4, 5, 6, 7> (spread, spread);
    }
    const auto lowHalves = [] (const Channels& a, const Channels& b) { return Channels::shuffle<0, 1, 2, 3, 8, 9, 10, 11> (a, b); };
    for (size_t k = 0; k < outputs; k += vectorPixels)
        pixels::narrow (lowHalves (inOrder[k], inOrder[k + 1]), lowHalves (inOrder[k + 2], inOrder[k + 3]))
            .store (out + k * bytesPerPixel, bytesPerPixel * static_cast<int> (std::min<size_t> (vectorPixels, outputs - k)));
}

// Four layer pixels, with the pixels before and after each, into 4 x factor spread ones at out.
template <int factor>
inline void spreadFourPixels (const Bytes& centre, const Bytes& before, const Bytes& after, uint8* out) noexcept
{
    spreadTwoPixels<factor, 0> (centre, before, after, out);
    spreadTwoPixels<factor, 1> (centre, before, after, out + 2 * factor * bytesPerPixel);
}

// Layer columns [begin, end) of a row of width pixels into spread columns [0, factor (end - begin))
// of out; at the row's ends a pixel is its own neighbour.
template <int factor>
void spreadColumns (const uint8* __restrict in, uint8* __restrict out, int width, int begin, int end) noexcept
{
    const auto load = [in] (int column) { return Bytes::load (in + bytesPerPixel * column); };
    for (int x = begin; x < end; x += vectorPixels)
    {
        auto* spread = out + factor * bytesPerPixel * (x - begin);
        if (x >= 1 && x + vectorPixels <= std::min (end, width - 1))
        {
            spreadFourPixels<factor> (load (x), load (x - 1), load (x + 1), spread);
            continue;
        }
        // At the ends, the pixels and their neighbours gathered; the lanes past end are left out.
        const auto count = std::min (vectorPixels, end - x);
        const auto gather = [&] (int offset)
        {
            return std::bit_cast<Bytes> (pixels::PixelVector<std::uint32_t>::generate ([&] (int k)
            {
                std::uint32_t pixel = 0;
                if (k < count)
                    std::memcpy (&pixel, in + bytesPerPixel * std::clamp (x + k + offset, 0, width - 1), bytesPerPixel);
                return pixel;
            }));
        };
        std::array<uint8, static_cast<size_t> (factor * vectorBytes)> spreadPixels;
        spreadFourPixels<factor> (gather (0), gather (-1), gather (1), spreadPixels.data());
        const auto spreadBytes = factor * bytesPerPixel * count;
        for (int byte = 0; byte < spreadBytes; byte += vectorBytes)
            Bytes::load (spreadPixels.data() + byte).store (spread + byte, std::min (vectorBytes, spreadBytes - byte));
    }
}

// A spread row from the row it is nearer to and its neighbour row, blended over the background
// row behind (or over transparent black when there is none) into out.
void composeRow (const uint8* __restrict row, const uint8* __restrict neighbour, const uint8* __restrict behind,
                 uint8* __restrict out, int byteCount, const Spread& spread) noexcept
{
    pixels::forEachVector (byteCount, [=] (int byte, auto bytes)
    {
        const auto nearer = Bytes::load (row + byte, bytes);
        const auto other = Bytes::load (neighbour + byte, bytes);
        const auto background = behind != nullptr ? Bytes::load (behind + byte, bytes) : Bytes();
        if ((nearer | other).isZero())
        {
            background.store (out + byte, bytes); // nothing drawn here: the background shows as it is
            return;
        }
        pixels::inChannels ([&] (const Channels& a, const Channels& b, const Channels& under)
                            {
                                const auto source = spread.mix (a, b);
                                return behind != nullptr ? pixels::premultipliedOver (source, under) : source;
                            },
                            nearer, other, background)
            .store (out + byte, bytes);
    });
}

// Spreads the layer into the area of out (frame pixels), where the area lies moved by outOffset:
// layer rows along x into three rolling row buffers (above, at and below), then each output row
// along y, over behind when given.
template <int factor>
void spreadArea (const juce::Image::BitmapData& layer, const juce::Image::BitmapData* behind, const juce::Image::BitmapData& out,
                 juce::Point<int> outOffset, juce::Rectangle<int> area, uint8* rowBuffers, size_t rowBufferBytes) noexcept
{
    const auto width = layer.width;
    const auto height = layer.height;
    const auto columnBegin = area.getX() / factor;
    const auto columnEnd = (area.getRight() + factor - 1) / factor;
    const auto skippedBytes = bytesPerPixel * (area.getX() - factor * columnBegin);
    const auto byteCount = bytesPerPixel * area.getWidth();
    auto* above = rowBuffers;
    auto* row = above + rowBufferBytes;
    auto* below = row + rowBufferBytes;

    const auto firstRow = area.getY() / factor;
    spreadColumns<factor> (layer.getLinePointer (std::max (firstRow - 1, 0)), above, width, columnBegin, columnEnd);
    spreadColumns<factor> (layer.getLinePointer (firstRow), row, width, columnBegin, columnEnd);
    for (int y = firstRow; y < (area.getBottom() + factor - 1) / factor; ++y)
    {
        spreadColumns<factor> (layer.getLinePointer (std::min (y + 1, height - 1)), below, width, columnBegin, columnEnd);
        for (int j = 0; j < factor; ++j)
        {
            const auto outY = factor * y + j;
            if (outY >= area.getY() && outY < area.getBottom())
                composeRow (row + skippedBytes, (Spread::mixesWithNext (j, factor) ? below : above) + skippedBytes,
                            behind != nullptr ? behind->getPixelPointer (area.getX(), outY) : nullptr,
                            out.getPixelPointer (area.getX() + outOffset.x, outY + outOffset.y), byteCount, Spread::of (j, factor));
        }
        std::swap (above, row);
        std::swap (row, below);
    }
}

void spreadArea (int factor, const juce::Image::BitmapData& layer, const juce::Image::BitmapData* behind,
                 const juce::Image::BitmapData& out, juce::Point<int> outOffset, juce::Rectangle<int> area,
                 uint8* rowBuffers, size_t rowBufferBytes) noexcept
{
    static_assert (SparkleCanvas::finestLayerFactor == 2 && SparkleCanvas::coarsestLayerFactor == 4);
    if (factor == 2)
        spreadArea<2> (layer, behind, out, outOffset, area, rowBuffers, rowBufferBytes);
    else if (factor == 3)
        spreadArea<3> (layer, behind, out, outOffset, area, rowBuffers, rowBufferBytes);
    else
        spreadArea<4> (layer, behind, out, outOffset, area, rowBuffers, rowBufferBytes);
}

// Sub-pixel weights of a sprite draw: along x output column k takes source column k with
// nearX and k - 1 with farX, along y likewise; then the opacity scales the result.
struct SpriteWeights
{
    Channels nearX, farX, nearY, farY, alphaScale;
};

// Output columns [0, count) of one sprite row, from padded rows above and current (byte 4 of each
// holds source column k, byte 0 column k - 1), blended premultiplied "over" destination.
void blendSpriteRow (const uint8* above, const uint8* current, uint8* destination, int count, const SpriteWeights& w) noexcept
{
    const auto blend = [&w] (const Channels& aboveNear, const Channels& aboveFar, const Channels& currentNear, const Channels& currentFar,
                             const Channels& target)
    {
        const auto fromAbove = pixels::interpolate (aboveNear, aboveFar, w.nearX, w.farX);
        const auto fromCurrent = pixels::interpolate (currentNear, currentFar, w.nearX, w.farX);
        const auto mixed = pixels::interpolate (fromCurrent, fromAbove, w.nearY, w.farY);
        const auto blended = pixels::premultipliedOver ((mixed * w.alphaScale) >> fixedBits, target);
        return blended & Channels::all (0xFF); // each channel wraps to 8 bits
    };
    pixels::forEachVector (bytesPerPixel * count, [&] (int byte, auto bytes)
    {
        const auto load = [&] (const uint8* pixels) { return Bytes::load (pixels + byte, bytes); };
        pixels::inChannels (blend, load (above + bytesPerPixel), load (above), load (current + bytesPerPixel), load (current),
                            load (destination))
            .store (destination + byte, bytes);
    });
}

// An opacity of 0 to 1 as an 8-bit alpha.
int spriteAlpha (float opacity) noexcept
{
    return juce::roundToInt (std::clamp (opacity, 0.0f, 1.0f) * 255.0f);
}

// Fixed-point position with 8 fractional bits, split into whole pixels and the fraction.
struct SubPixel
{
    explicit SubPixel (float position) noexcept
    {
        const auto fixed = static_cast<int> (std::floor (position * static_cast<float> (fixedOne)));
        whole = fixed >> fixedBits;
        fraction = fixed & (fixedOne - 1);
    }

    int whole;
    int fraction;
};

// Floor of a / b for b > 0.
constexpr int floorDivide (int a, int b) noexcept
{
    return a >= 0 ? a / b : -((b - 1 - a) / b);
}

// The background within the area (transparent black without one) into out, where the area lies
// moved by outOffset.
void copyBackground (const juce::Image::BitmapData* behind, const juce::Image::BitmapData& out, juce::Point<int> outOffset,
                     juce::Rectangle<int> area) noexcept
{
    const auto rowBytes = static_cast<size_t> (bytesPerPixel * area.getWidth());
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        auto* target = out.getPixelPointer (area.getX() + outOffset.x, y + outOffset.y);
        if (behind != nullptr)
            std::memcpy (target, behind->getPixelPointer (area.getX(), y), rowBytes);
        else
            std::memset (target, 0, rowBytes);
    }
}

// The layer pixels that frame pixels in the area sample: frame pixel o samples the layer at
// (o + 1/2) / factor - 1/2, between two layer pixels.
juce::Rectangle<int> layerReachOf (juce::Rectangle<int> area, int factor) noexcept
{
    const auto firstSampled = [factor] (int o) { return floorDivide (2 * o + 1 - factor, 2 * factor); };
    return juce::Rectangle<int>::leftTopRightBottom (firstSampled (area.getX()), firstSampled (area.getY()),
                                                     firstSampled (area.getRight() - 1) + 2, firstSampled (area.getBottom() - 1) + 2);
}

// The frame pixels that sample layer pixels in the area.
juce::Rectangle<int> frameReachOf (juce::Rectangle<int> area, int factor) noexcept
{
    return juce::Rectangle<int>::leftTopRightBottom (factor * area.getX() - factor / 2, factor * area.getY() - factor / 2,
                                                     factor * area.getRight() + factor / 2, factor * area.getBottom() + factor / 2);
}

// Bytes of a frame tile's record: the layer pixels that its pixels sample.
constexpr int recordBytes (int layerFactor) noexcept
{
    const auto side = (SparkleCanvas::frameTileSide + layerFactor - 1) / layerFactor + 2;
    return bytesPerPixel * side * side;
}

// True when a byte of a differs from the one of b at its place by more than the limit (0 to 255).
bool anyByteDiffersBeyond (const uint8* a, const uint8* b, int count, int limit) noexcept
{
    const auto limits = Bytes::all (limit);
    Bytes beyond;
    pixels::forEachVector (count, [&] (int byte, auto bytes)
    {
        const auto x = Bytes::load (a + byte, bytes);
        const auto y = Bytes::load (b + byte, bytes);
        beyond = beyond | (max (max (x, y) - min (x, y), limits) - limits);
    });
    return ! beyond.isZero();
}

// True when a channel of the layer within the area differs from the record by more than the limit.
bool differsBeyond (const juce::Image::BitmapData& layer, juce::Rectangle<int> area, const uint8* record, int limit) noexcept
{
    const auto rowBytes = bytesPerPixel * area.getWidth();
    for (int y = area.getY(); y < area.getBottom(); ++y, record += rowBytes)
        if (anyByteDiffersBeyond (layer.getPixelPointer (area.getX(), y), record, rowBytes, limit))
            return true;
    return false;
}

// A record of a layer where nothing is drawn, for the largest reach.
constexpr std::array<uint8, recordBytes (SparkleCanvas::finestLayerFactor)> nothingDrawn {};

// The layer within the area into the record, row after row.
void copyRows (const juce::Image::BitmapData& layer, juce::Rectangle<int> area, uint8* record) noexcept
{
    const auto rowBytes = static_cast<size_t> (bytesPerPixel * area.getWidth());
    for (int y = area.getY(); y < area.getBottom(); ++y, record += rowBytes)
        std::memcpy (record, layer.getPixelPointer (area.getX(), y), rowBytes);
}
} // namespace

SparkleCanvas::Sprite SparkleCanvas::Sprite::fromImage (const juce::Image& image)
{
    Sprite sprite;
    sprite.side = std::min (image.getWidth(), image.getHeight());
    const auto stride = (sprite.side + 2) * bytesPerPixel;
    sprite.paddedPixels.assign (static_cast<size_t> (stride * (sprite.side + 2)), 0);

    const auto argb = image.convertedToFormat (juce::Image::ARGB);
    const juce::Image::BitmapData pixels (argb, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < sprite.side; ++y)
        std::memcpy (sprite.paddedPixels.data() + (y + 1) * stride + bytesPerPixel, pixels.getLinePointer (y),
                     static_cast<size_t> (bytesPerPixel * sprite.side));

    // Output row r reads padded rows r and r + 1, output column k padded columns k and k + 1: its
    // drawn columns run from the one before the first non-zero pixel of either row to the last.
    const auto isZero = [&] (int paddedRow, int column)
    {
        std::uint32_t word;
        std::memcpy (&word, sprite.paddedPixels.data() + paddedRow * stride + bytesPerPixel * column, sizeof (word));
        return word == 0;
    };
    sprite.drawnColumns.resize (static_cast<size_t> (sprite.side + 1));
    for (int row = 0; row <= sprite.side; ++row)
    {
        auto begin = sprite.side + 2;
        auto end = 0;
        for (int column = 0; column < sprite.side + 2; ++column)
            if (! (isZero (row, column) && isZero (row + 1, column)))
            {
                begin = std::min (begin, column);
                end = column + 1;
            }
        sprite.drawnColumns[static_cast<size_t> (row)] = begin < end ? Span { std::max (begin - 1, 0), std::min (end, sprite.side + 1) } : Span {};
    }
    return sprite;
}

bool SparkleCanvas::setComponentSize (int width, int height)
{
    if (layerImage.isValid() && getFrame().getWidth() == std::max (width, 1) && getFrame().getHeight() == std::max (height, 1))
        return false;

    const auto layerSize = layerSizeFor (width, height);
    layerFactor = layerFactorFor (width, height);
    layerWidth = layerSize.x;
    layerHeight = layerSize.y;
    layerImage = juce::Image (juce::Image::ARGB, layerWidth, layerHeight, true);
    const juce::Rectangle<int> bounds (std::max (width, 1), std::max (height, 1));
    if (background.isValid() && background.getBounds() != bounds)
        background = {};
    makeFrame (bounds);

    drawnTiles.setSize (layerWidth, layerHeight);
    const auto tileCount = ((bounds.getWidth() + frameTileSide - 1) / frameTileSide) * ((bounds.getHeight() + frameTileSide - 1) / frameTileSide);
    tileRecords.assign (static_cast<size_t> (tileCount * recordBytes (layerFactor)), 0);
    tileRecorded.assign (static_cast<size_t> (tileCount), false);
    spreadRows.assign (static_cast<size_t> (rowBufferCount * layerFactor * bytesPerPixel * layerWidth), 0);
    return true;
}

bool SparkleCanvas::setBackground (const juce::Image& image)
{
    auto argb = image.isValid() ? image.convertedToFormat (juce::Image::ARGB) : juce::Image();
    if (argb == background)
        return false;
    background = std::move (argb);
    if (getFrame().isValid())
        makeFrame (getFrame().getBounds());
    return true;
}

void SparkleCanvas::makeFrame (juce::Rectangle<int> bounds)
{
    frame.setImage ({ juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true });
}

void SparkleCanvas::findChangedTiles (const TileGrid& shown, TileGrid& changed) noexcept
{
    const juce::Image::BitmapData layer (layerImage, juce::Image::BitmapData::readOnly);
    shown.forEachMarkedTile ([&] (juce::Rectangle<int> tile, int index)
    {
        const auto reach = layerReachOf (tile, layerFactor).getIntersection (layerImage.getBounds());
        auto* record = tileRecords.data() + static_cast<size_t> (index * recordBytes (layerFactor));
        const auto recorded = tileRecorded[static_cast<size_t> (index)];
        if (recorded && ! changed.isMarkedAt (tile.getPosition()) && ! differsBeyond (layer, reach, record, unrepaintedLayerChange))
            return;
        copyRows (layer, reach, record);
        tileRecorded[static_cast<size_t> (index)] = true;
        changed.mark (tile);
    });
}

void SparkleCanvas::findShownTiles (TileGrid& shown) const noexcept
{
    shown.clear();
    drawnTiles.forEachArea ([&] (juce::Rectangle<int> area) { shown.mark (frameReachOf (area, layerFactor)); });
    const juce::Image::BitmapData layer (layerImage, juce::Image::BitmapData::readOnly);
    shown.keepOnly ([&] (juce::Rectangle<int> tile)
                    { return differsBeyond (layer, layerReachOf (tile, layerFactor).getIntersection (layerImage.getBounds()),
                                            nothingDrawn.data(), leftOutDifference); });
}

void SparkleCanvas::clear() noexcept
{
    const juce::Image::BitmapData pixels (layerImage, juce::Image::BitmapData::writeOnly);
    drawnTiles.forEachArea ([&] (juce::Rectangle<int> area) { copyBackground (nullptr, pixels, {}, area); });
    drawnTiles.clear();
}

void SparkleCanvas::drawSprite (const Sprite& sprite, float centreX, float centreY, float opacity) noexcept
{
    const auto alpha = spriteAlpha (opacity);
    const auto side = sprite.side;
    const auto left = centreX - static_cast<float> (side) / 2;
    const auto top = centreY - static_cast<float> (side) / 2;
    if (alpha == 0 || side == 0 || ! (left < static_cast<float> (layerWidth) && top < static_cast<float> (layerHeight))
        || ! (left + static_cast<float> (side) + 1.0f > 0.0f && top + static_cast<float> (side) + 1.0f > 0.0f))
        return;

    // A sub-pixel offset spreads the sprite over side + 1 columns and rows: output k mixes
    // source k (weight 256 - fraction) with source k - 1 (weight fraction).
    const SubPixel x (left);
    const SubPixel y (top);
    const auto columnBegin = std::max (0, -x.whole);
    const auto columnEnd = std::min (side + 1, layerWidth - x.whole);
    const auto rowBegin = std::max (0, -y.whole);
    const auto rowEnd = std::min (side + 1, layerHeight - y.whole);
    drawnTiles.mark (juce::Rectangle<int>::leftTopRightBottom (x.whole + columnBegin - 1, y.whole + rowBegin - 1,
                                                             x.whole + columnEnd + 1, y.whole + rowEnd + 1));

    const SpriteWeights weights { Channels::all (fixedOne - x.fraction), Channels::all (x.fraction), Channels::all (fixedOne - y.fraction),
                                  Channels::all (y.fraction), Channels::all (alpha + 1) };
    const auto stride = (side + 2) * bytesPerPixel;

    // Padded row r + 1 holds source row r, and padded byte b + 4 of a row source column k
    // when byte b holds column k - 1. Transparent sprite pixels leave the target as it is.
    const juce::Image::BitmapData target (layerImage, juce::Image::BitmapData::readWrite);
    for (int row = rowBegin; row < rowEnd; ++row)
    {
        const auto& columns = sprite.drawnColumns[static_cast<size_t> (row)];
        const auto begin = std::max (columns.begin, columnBegin);
        const auto end = std::min (columns.end, columnEnd);
        if (begin >= end)
            continue;

        const auto* above = sprite.paddedPixels.data() + row * stride + bytesPerPixel * begin;
        blendSpriteRow (above, above + stride, target.getLinePointer (y.whole + row) + bytesPerPixel * (x.whole + begin),
                        end - begin, weights);
    }
}

void SparkleCanvas::compose (juce::Rectangle<int> area, const TileGrid& shown) noexcept
{
    area = area.getIntersection (getFrame().getBounds());
    if (area.isEmpty())
        return;

    const juce::Image::BitmapData layer (layerImage, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (getFrame(), juce::Image::BitmapData::readWrite);
    std::optional<juce::Image::BitmapData> behind;
    if (hasBackground())
        behind.emplace (background, juce::Image::BitmapData::readOnly);
    composeArea (layer, behind.has_value() ? &*behind : nullptr, out, {}, area, shown);
}

bool SparkleCanvas::composeInto (juce::Graphics& g, const TileGrid& shown) noexcept
{
    const auto target = DirectImageDraw::targetOf (g);
    if (! hasBackground() || ! target.has_value() || target->image.getFormat() != juce::Image::ARGB)
        return false;
    if (target->clip == nullptr)
        return true;

    const juce::Image::BitmapData layer (layerImage, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData behind (background, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (target->image, juce::Image::BitmapData::readWrite);
    for (const auto& clipArea : *target->clip)
    {
        const auto area = (clipArea.getIntersection (target->image.getBounds()) - target->offset).getIntersection (getFrame().getBounds());
        if (! area.isEmpty())
            composeArea (layer, &behind, out, target->offset, area, shown);
    }
    return true;
}

void SparkleCanvas::composeArea (const juce::Image::BitmapData& layer, const juce::Image::BitmapData* behind,
                                 const juce::Image::BitmapData& out, juce::Point<int> outOffset, juce::Rectangle<int> area,
                                 const TileGrid& shown) noexcept
{
    const auto rowBufferBytes = spreadRows.size() / static_cast<size_t> (rowBufferCount);
    shown.forEachRunWithin (area, [&] (juce::Rectangle<int> run, bool isShown)
    {
        if (isShown)
            spreadArea (layerFactor, layer, behind, out, outOffset, run, spreadRows.data(), rowBufferBytes);
        else
            copyBackground (behind, out, outOffset, run);
    });
}

void SparkleCanvas::drawTo (juce::Graphics& g) const
{
    // Over an opaque background the frame is opaque too, so its rows can be copied as they are.
    if (! (hasBackground() && DirectImageDraw::copyOpaque (g, getFrame(), {})))
        frame.drawAt (g, {});
}

void SparkleCanvas::upscale (const juce::Image& layer, juce::Image& full, int factor)
{
    const juce::Image::BitmapData source (layer, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData spread (full, juce::Image::BitmapData::writeOnly);
    const auto rowBufferBytes = static_cast<size_t> (factor * bytesPerPixel * source.width);
    std::vector<uint8> rowBuffers (static_cast<size_t> (rowBufferCount) * rowBufferBytes);
    spreadArea (factor, source, nullptr, spread, {}, { factor * source.width, factor * source.height }, rowBuffers.data(), rowBufferBytes);
}
} // namespace vyre
