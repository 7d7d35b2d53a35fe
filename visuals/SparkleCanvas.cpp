// SPDX-License-Identifier: AGPL-3.0-or-later
#include "visuals/SparkleCanvas.h"

#include "visuals/DirectImageDraw.h"
#include "visuals/PixelBlend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace vyre
{
namespace
{
using juce::uint8;

constexpr int bytesPerPixel = 4;
// The spread rows above, at and below the row being composed.
constexpr int rowBufferCount = 3;
// Weights, fractions and opacities are fixed-point, as the blend is.
using pixels::fixedBits;
using pixels::fixedOne;
constexpr int fixedRounding = fixedOne / 2;

// Two 8-bit channels mixed with fixed-point weights that sum to fixedOne, rounded.
inline uint8 interpolate (uint8 near, uint8 far, std::uint16_t nearWeight, std::uint16_t farWeight) noexcept
{
    return static_cast<uint8> (static_cast<std::uint16_t> (near * nearWeight + far * farWeight + fixedRounding) >> fixedBits);
}

// How output j of the factor pixels a layer pixel covers mixes it with its neighbour on j's side
// (SparkleCanvas::upscale), weighted as j's centre lies between the two.
struct Spread
{
    std::uint16_t nearer;
    std::uint16_t neighbour;

    static Spread of (int j, int factor) noexcept
    {
        const auto distance = std::abs (2 * j + 1 - factor);
        const auto neighbourWeight = ((distance << fixedBits) + factor) / (2 * factor);
        return { static_cast<std::uint16_t> (fixedOne - neighbourWeight), static_cast<std::uint16_t> (neighbourWeight) };
    }

    // The first half of the outputs mix with the pixel before (left or above), the rest with the one after.
    static bool mixesWithNext (int j, int factor) noexcept { return 2 * j >= factor; }

    uint8 mix (uint8 nearerValue, uint8 neighbourValue) const noexcept { return interpolate (nearerValue, neighbourValue, nearer, neighbour); }
};

// Sub-pixel weights of a sprite draw: along x output column k takes source column k with
// nearX and k - 1 with farX, along y likewise; then the opacity scales the result.
struct SpriteWeights
{
    std::uint16_t nearX, farX, nearY, farY, alphaScale;
};

#if VYRE_DSP_IN_SSE2
using pixels::vectorBytes;
using pixels::premultipliedOver;
constexpr int vectorPixels = vectorBytes / bytesPerPixel;

// interpolate on eight 16-bit channels; the sums stay below 2^16.
inline __m128i interpolate (__m128i near, __m128i far, __m128i nearWeight, __m128i farWeight) noexcept
{
    const auto sum = _mm_add_epi16 (_mm_mullo_epi16 (near, nearWeight), _mm_mullo_epi16 (far, farWeight));
    return _mm_srli_epi16 (_mm_add_epi16 (sum, _mm_set1_epi16 (fixedRounding)), fixedBits);
}

// Spread::mix on eight 16-bit channels.
struct VectorSpread
{
    explicit VectorSpread (const Spread& spread) noexcept
        : nearer (_mm_set1_epi16 (static_cast<short> (spread.nearer))),
          neighbour (_mm_set1_epi16 (static_cast<short> (spread.neighbour)))
    {
    }

    __m128i mix (__m128i nearerValues, __m128i neighbourValues) const noexcept
    {
        return interpolate (nearerValues, neighbourValues, nearer, neighbour);
    }

    __m128i nearer, neighbour;
};

// Four layer pixels (those at in) into 4 x factor spread ones at out.
template <int factor>
inline void spreadFourPixels (const uint8* in, uint8* out) noexcept
{
    const auto zero = _mm_setzero_si128();
    const auto load = [in] (int offset) { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + offset)); };
    const auto centre = load (0);
    const auto before = load (-bytesPerPixel);
    const auto after = load (bytesPerPixel);

    // Two layer pixels in 16-bit channels: output j of both (the first pixel's in the low half),
    // then the first pixel's outputs and the second's, in order, packed two by two.
    const auto spreadTwo = [] (__m128i centre16, __m128i before16, __m128i after16, uint8* pixels)
    {
        constexpr auto count = static_cast<size_t> (factor);
        __m128i inOrder[2 * count];
        for (size_t j = 0; j < count; ++j)
        {
            const auto at = static_cast<int> (j);
            const auto spread = VectorSpread (Spread::of (at, factor)).mix (centre16, Spread::mixesWithNext (at, factor) ? after16 : before16);
            inOrder[j] = spread;
            inOrder[count + j] = _mm_unpackhi_epi64 (spread, spread);
        }
        for (size_t k = 0; k + 4 <= 2 * count; k += 4)
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (pixels + k * bytesPerPixel),
                              _mm_packus_epi16 (_mm_unpacklo_epi64 (inOrder[k], inOrder[k + 1]), _mm_unpacklo_epi64 (inOrder[k + 2], inOrder[k + 3])));
        if constexpr (count % 2 != 0)
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (pixels + (2 * count - 2) * bytesPerPixel),
                              _mm_packus_epi16 (_mm_unpacklo_epi64 (inOrder[2 * count - 2], inOrder[2 * count - 1]), _mm_setzero_si128()));
    };
    spreadTwo (_mm_unpacklo_epi8 (centre, zero), _mm_unpacklo_epi8 (before, zero), _mm_unpacklo_epi8 (after, zero), out);
    spreadTwo (_mm_unpackhi_epi8 (centre, zero), _mm_unpackhi_epi8 (before, zero), _mm_unpackhi_epi8 (after, zero),
               out + 2 * factor * bytesPerPixel);
}

// Interior columns from x while four whole pixels fit before interiorEnd; returns the next column.
template <int factor>
int spreadColumnsInVectors (const uint8* __restrict in, uint8* __restrict out, int begin, int x, int interiorEnd) noexcept
{
    for (; x + vectorPixels <= interiorEnd; x += vectorPixels)
        spreadFourPixels<factor> (in + bytesPerPixel * x, out + factor * bytesPerPixel * (x - begin));
    return x;
}

// composeRow four pixels at a time; returns the first byte left to do.
int composeRowInVectors (const uint8* __restrict row, const uint8* __restrict neighbour, const uint8* __restrict behind,
                         uint8* __restrict out, int byte, int byteCount, const Spread& spread) noexcept
{
    const VectorSpread vectorSpread (spread);
    static_assert (juce::PixelARGB::indexA == 3, "alpha is the last channel of each pixel");
    const auto zero = _mm_setzero_si128();
    const auto load = [] (const uint8* bytes, int at) { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (bytes + at)); };

    for (; byte + vectorBytes <= byteCount; byte += vectorBytes)
    {
        const auto nearer = load (row, byte);
        const auto other = load (neighbour, byte);
        if (_mm_movemask_epi8 (_mm_cmpeq_epi8 (_mm_or_si128 (nearer, other), zero)) == 0xFFFF)
        {
            // Nothing drawn here: the background shows as it is.
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + byte), behind != nullptr ? load (behind, byte) : zero);
            continue;
        }
        auto low = vectorSpread.mix (_mm_unpacklo_epi8 (nearer, zero), _mm_unpacklo_epi8 (other, zero));
        auto high = vectorSpread.mix (_mm_unpackhi_epi8 (nearer, zero), _mm_unpackhi_epi8 (other, zero));
        if (behind != nullptr)
        {
            const auto destination = load (behind, byte);
            low = premultipliedOver (low, _mm_unpacklo_epi8 (destination, zero));
            high = premultipliedOver (high, _mm_unpackhi_epi8 (destination, zero));
        }
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + byte), _mm_packus_epi16 (low, high));
    }
    return byte;
}

// blendSpritePixel on two pixels of 16-bit channels.
struct SpriteVectorWeights
{
    explicit SpriteVectorWeights (const SpriteWeights& w) noexcept
        : nearX (_mm_set1_epi16 (static_cast<short> (w.nearX))), farX (_mm_set1_epi16 (static_cast<short> (w.farX))),
          nearY (_mm_set1_epi16 (static_cast<short> (w.nearY))), farY (_mm_set1_epi16 (static_cast<short> (w.farY))),
          alphaScale (_mm_set1_epi16 (static_cast<short> (w.alphaScale)))
    {
    }

    __m128i nearX, farX, nearY, farY, alphaScale;
};

inline __m128i blendTwoSpritePixels (__m128i aboveNear, __m128i aboveFar, __m128i currentNear, __m128i currentFar,
                                     __m128i destination, const SpriteVectorWeights& w) noexcept
{
    static_assert (juce::PixelARGB::indexA == 3, "alpha is the last channel of each pixel");
    const auto fromAbove = interpolate (aboveNear, aboveFar, w.nearX, w.farX);
    const auto fromCurrent = interpolate (currentNear, currentFar, w.nearX, w.farX);
    const auto mixed = interpolate (fromCurrent, fromAbove, w.nearY, w.farY);
    const auto source = _mm_srli_epi16 (_mm_mullo_epi16 (mixed, w.alphaScale), fixedBits);
    const auto blended = premultipliedOver (source, destination);
    return _mm_and_si128 (blended, _mm_set1_epi16 (0xFF)); // each channel wraps to 8 bits, as in the scalar form
}

// blendSpriteRow's columns from column in groups of four; returns the first column left to do.
int blendSpriteRowInVectors (const uint8* above, const uint8* current, uint8* destination, int column, int count,
                             const SpriteWeights& weights) noexcept
{
    const SpriteVectorWeights w (weights);
    const auto load = [] (const uint8* bytes) { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (bytes)); };
    const auto zero = _mm_setzero_si128();
    for (; column + vectorPixels <= count; column += vectorPixels)
    {
        const auto byte = bytesPerPixel * column;
        const auto aboveNear = load (above + byte + bytesPerPixel);
        const auto aboveFar = load (above + byte);
        const auto currentNear = load (current + byte + bytesPerPixel);
        const auto currentFar = load (current + byte);
        const auto target = load (destination + byte);
        const auto low = blendTwoSpritePixels (_mm_unpacklo_epi8 (aboveNear, zero), _mm_unpacklo_epi8 (aboveFar, zero),
                                               _mm_unpacklo_epi8 (currentNear, zero), _mm_unpacklo_epi8 (currentFar, zero),
                                               _mm_unpacklo_epi8 (target, zero), w);
        const auto high = blendTwoSpritePixels (_mm_unpackhi_epi8 (aboveNear, zero), _mm_unpackhi_epi8 (aboveFar, zero),
                                                _mm_unpackhi_epi8 (currentNear, zero), _mm_unpackhi_epi8 (currentFar, zero),
                                                _mm_unpackhi_epi8 (target, zero), w);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination + byte), _mm_packus_epi16 (low, high));
    }
    return column;
}

// Bytes of a and b from byte on, sixteen at a time, while none differs by more than the limit;
// returns the first byte left to compare.
int bytesWithinLimitInVectors (const uint8* a, const uint8* b, int byte, int count, int limit) noexcept
{
    const auto limits = _mm_set1_epi8 (static_cast<char> (limit));
    const auto zero = _mm_setzero_si128();
    for (; byte + vectorBytes <= count; byte += vectorBytes)
    {
        const auto x = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (a + byte));
        const auto y = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (b + byte));
        const auto beyond = _mm_subs_epu8 (_mm_or_si128 (_mm_subs_epu8 (x, y), _mm_subs_epu8 (y, x)), limits);
        if (_mm_movemask_epi8 (_mm_cmpeq_epi8 (beyond, zero)) != 0xFFFF)
            break;
    }
    return byte;
}
#else
template <int>
int spreadColumnsInVectors (const uint8*, uint8*, int, int x, int) noexcept { return x; }
int composeRowInVectors (const uint8*, const uint8*, const uint8*, uint8*, int byte, int, const Spread&) noexcept { return byte; }
int blendSpriteRowInVectors (const uint8*, const uint8*, uint8*, int column, int, const SpriteWeights&) noexcept { return column; }
int bytesWithinLimitInVectors (const uint8*, const uint8*, int byte, int, int) noexcept { return byte; }
#endif

// Layer columns [begin, end) into spread columns [0, factor (end - begin)) of out.
template <int factor>
void spreadColumns (const uint8* __restrict in, uint8* __restrict out, int width, int begin, int end) noexcept
{
    const auto spreadPixel = [&] (int x, int before, int after)
    {
        for (int j = 0; j < factor; ++j)
        {
            const auto spread = Spread::of (j, factor);
            const auto* neighbour = in + bytesPerPixel * (Spread::mixesWithNext (j, factor) ? after : before);
            auto* pixel = out + bytesPerPixel * (factor * (x - begin) + j);
            for (int channel = 0; channel < bytesPerPixel; ++channel)
                pixel[channel] = spread.mix (in[bytesPerPixel * x + channel], neighbour[channel]);
        }
    };

    const auto interiorBegin = std::max (begin, 1);
    const auto interiorEnd = std::min (end, width - 1);
    if (begin < interiorBegin)
        spreadPixel (begin, 0, std::min (1, width - 1));
    auto x = interiorBegin;
    x = spreadColumnsInVectors<factor> (in, out, begin, x, interiorEnd);
    for (; x < interiorEnd; ++x)
        spreadPixel (x, x - 1, x + 1);
    if (std::max (interiorEnd, interiorBegin) < end)
        spreadPixel (end - 1, std::max (end - 2, 0), end - 1);
}

// A spread row from the row it is nearer to and its neighbour row, blended over the background
// row behind (or over transparent black when there is none) into out.
void composeRow (const uint8* __restrict row, const uint8* __restrict neighbour, const uint8* __restrict behind,
                 uint8* __restrict out, int byteCount, const Spread& spread) noexcept
{
    auto byte = 0;
    for (byte = composeRowInVectors (row, neighbour, behind, out, byte, byteCount, spread); byte < byteCount; byte += bytesPerPixel)
    {
        uint8 source[bytesPerPixel];
        for (int channel = 0; channel < bytesPerPixel; ++channel)
            source[channel] = spread.mix (row[byte + channel], neighbour[byte + channel]);

        const auto alpha = source[juce::PixelARGB::indexA];
        for (int channel = 0; channel < bytesPerPixel; ++channel)
            out[byte + channel] = behind != nullptr ? pixels::premultipliedOverChannel (source[channel], behind[byte + channel], alpha) : source[channel];
    }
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

// One sprite pixel from padded rows above and current (byte 4 of each holds source column k,
// byte 0 column k - 1), blended premultiplied "over" the destination pixel.
inline void blendSpritePixel (const uint8* above, const uint8* current, uint8* destination, const SpriteWeights& w) noexcept
{
    uint8 source[bytesPerPixel];
    for (int channel = 0; channel < bytesPerPixel; ++channel)
    {
        const auto fromAbove = interpolate (above[channel + bytesPerPixel], above[channel], w.nearX, w.farX);
        const auto fromCurrent = interpolate (current[channel + bytesPerPixel], current[channel], w.nearX, w.farX);
        const auto mixed = interpolate (fromCurrent, fromAbove, w.nearY, w.farY);
        source[channel] = static_cast<uint8> (static_cast<std::uint16_t> (mixed * w.alphaScale) >> fixedBits);
    }

    const auto keep = static_cast<std::uint16_t> (fixedOne - source[juce::PixelARGB::indexA]);
    for (int channel = 0; channel < bytesPerPixel; ++channel)
        destination[channel] = static_cast<uint8> (source[channel] + (static_cast<std::uint16_t> (destination[channel] * keep) >> fixedBits));
}

// Output columns [0, count) of one sprite row into destination.
void blendSpriteRow (const uint8* above, const uint8* current, uint8* destination, int count, const SpriteWeights& weights) noexcept
{
    auto column = 0;
    column = blendSpriteRowInVectors (above, current, destination, column, count, weights);
    for (; column < count; ++column)
    {
        const auto byte = bytesPerPixel * column;
        blendSpritePixel (above + byte, current + byte, destination + byte, weights);
    }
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
    for (auto byte = bytesWithinLimitInVectors (a, b, 0, count, limit); byte < count; ++byte)
        if (std::abs (a[byte] - b[byte]) > limit)
            return true;
    return false;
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

    // Padded row r's non-zero pixels [begin, end); output row r reads padded rows r and r + 1,
    // output column k padded columns k and k + 1.
    const auto nonZeroPixels = [&] (int paddedRow)
    {
        const auto* words = sprite.paddedPixels.data() + paddedRow * stride;
        const auto isZero = [words] (int column)
        {
            std::uint32_t word;
            std::memcpy (&word, words + bytesPerPixel * column, sizeof (word));
            return word == 0;
        };
        auto begin = 0;
        auto end = sprite.side + 2;
        while (begin < end && isZero (begin))
            ++begin;
        while (end > begin && isZero (end - 1))
            --end;
        return Span { begin, end };
    };

    const auto unite = [] (Span a, Span b)
    {
        if (a.begin >= a.end)
            return b;
        if (b.begin >= b.end)
            return a;
        return Span { std::min (a.begin, b.begin), std::max (a.end, b.end) };
    };

    sprite.drawnColumns.resize (static_cast<size_t> (sprite.side + 1));
    auto below = nonZeroPixels (0);
    for (int row = 0; row <= sprite.side; ++row)
    {
        const auto above = below;
        below = nonZeroPixels (row + 1);
        const auto padded = unite (above, below);
        sprite.drawnColumns[static_cast<size_t> (row)] = padded.begin < padded.end
                                                             ? Span { std::max (padded.begin - 1, 0), std::min (padded.end, sprite.side + 1) }
                                                             : Span {};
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

    const SpriteWeights weights { static_cast<std::uint16_t> (fixedOne - x.fraction), static_cast<std::uint16_t> (x.fraction),
                                  static_cast<std::uint16_t> (fixedOne - y.fraction), static_cast<std::uint16_t> (y.fraction),
                                  static_cast<std::uint16_t> (alpha + 1) };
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
    if (hasBackground())
    {
        const juce::Image::BitmapData behind (background, juce::Image::BitmapData::readOnly);
        composeArea (layer, &behind, out, {}, area, shown);
    }
    else
    {
        composeArea (layer, nullptr, out, {}, area, shown);
    }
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
