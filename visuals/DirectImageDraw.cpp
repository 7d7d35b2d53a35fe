// SPDX-License-Identifier: AGPL-3.0-or-later
#include "visuals/DirectImageDraw.h"

#include "visuals/PixelVectors.h"

#include <algorithm>
#include <bit>
#include <cstring>

// What follows names the software renderer's saved state, whose members differ between versions
// of the framework: it is checked against this one alone.
#if ! (JUCE_MAJOR_VERSION == 8 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 6)
 #error "DirectImageDraw reaches into the software renderer of JUCE 8.0.6: check it against this version first"
#endif

namespace vyre
{
namespace
{
using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;
using juce::uint8;

// The renderer keeps its current state in a protected member; naming it through a derived class
// is the one way to reach it from outside.
struct SoftwareRendererState : juce::LowLevelGraphicsSoftwareRenderer
{
    static SavedState* of (juce::LowLevelGraphicsContext& context)
    {
        auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context);
        return renderer != nullptr ? &*(renderer->*(&SoftwareRendererState::stack)) : nullptr;
    }
};

// Where the framework puts an image drawn without resampling at this position (pixels).
int pixelPositionOf (float position) noexcept
{
    constexpr auto subPixels = 256.0f;
    return (static_cast<int> (position * subPixels) + 128) >> 8;
}

constexpr int argbBytes = pixels::bytesPerPixel;
constexpr int rgbBytes = 3;

// Calls drawRow (source row, target row, target format, pixel count) for every row of the
// image's pixels that the target's clip lets through; false when the target is not one this can
// draw into directly.
template <typename DrawRow>
bool drawRows (const std::optional<DirectImageDraw::Target>& target, const juce::Image& image, juce::Point<int> origin, bool rgbTargetToo, DrawRow&& drawRow)
{
    if (! target.has_value() || image.getFormat() != juce::Image::ARGB)
        return false;

    const auto targetFormat = target->image.getFormat();
    if (! (targetFormat == juce::Image::ARGB || (rgbTargetToo && targetFormat == juce::Image::RGB)))
        return false;
    if (target->clip == nullptr)
        return true;

    const auto position = origin + target->offset;
    const auto drawn = image.getBounds() + position;
    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pixels (target->image, juce::Image::BitmapData::readWrite);
    for (const auto& clipArea : *target->clip)
    {
        const auto area = clipArea.getIntersection (drawn).getIntersection (target->image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            drawRow (source.getPixelPointer (area.getX() - position.x, y - position.y), pixels.getPixelPointer (area.getX(), y),
                     targetFormat, area.getWidth());
    }
    return true;
}
} // namespace

std::optional<DirectImageDraw::Target> DirectImageDraw::targetOf (juce::Graphics& g)
{
    auto* state = SoftwareRendererState::of (g.getInternalContext());
    if (state == nullptr || state->fillType.colour.getAlpha() != 0xFF)
        return std::nullopt;

    // A scale the same along both axes (a display's), with g's origin where the framework puts
    // an image drawn at it pixel for pixel.
    const auto transform = state->transform.getTransform();
    const auto scale = transform.mat00;
    if (! (scale > 0.0f && juce::exactlyEqual (transform.mat11, scale) && juce::exactlyEqual (transform.mat01, 0.0f)
           && juce::exactlyEqual (transform.mat10, 0.0f)))
        return std::nullopt;
    const juce::Point<int> offset (pixelPositionOf (transform.getTranslationX()), pixelPositionOf (transform.getTranslationY()));
    if (state->clip == nullptr)
        return Target { state->image, offset, nullptr };

    const auto* rectangles = dynamic_cast<const SavedState::RectangleListRegionType*> (state->clip.get());
    if (rectangles == nullptr)
        return std::nullopt; // clipped to a path
    return Target { state->image, offset, &rectangles->clip };
}

bool DirectImageDraw::copyOpaque (juce::Graphics& g, const juce::Image& opaqueArgb, juce::Point<int> origin)
{
    return drawRows (targetOf (g), opaqueArgb, origin, true, [] (const uint8* source, uint8* target, juce::Image::PixelFormat format, int count)
                     {
                         if (format == juce::Image::ARGB)
                             std::memcpy (target, source, static_cast<size_t> (argbBytes * count));
                         else
                             packIntoRgb (source, target, count);
                     });
}

bool DirectImageDraw::blendInto (const std::optional<Target>& target, const juce::Image& argb, juce::Point<int> origin)
{
    return drawRows (target, argb, origin, false, [] (const uint8* source, uint8* destination, juce::Image::PixelFormat, int count)
                     { blendRow (source, destination, count); });
}

void DirectImageDraw::packIntoRgb (const uint8* argb, uint8* rgb, int pixelCount) noexcept
{
    static_assert (juce::PixelARGB::indexA == 3 && int { juce::PixelRGB::indexR } == int { juce::PixelARGB::indexR }
                       && int { juce::PixelRGB::indexG } == int { juce::PixelARGB::indexG } && int { juce::PixelRGB::indexB } == int { juce::PixelARGB::indexB },
                   "an RGB pixel is an ARGB pixel without its last byte");
    auto pixel = 0;
    if constexpr (std::endian::native == std::endian::little)
    {
        // Two pixels as one word: the second pixel's colour moves down over the first's alpha.
        constexpr std::uint64_t firstColour = 0xFFFFFFu;
        constexpr std::uint64_t secondColour = firstColour << (8 * rgbBytes);
        for (; pixel + 2 <= pixelCount; pixel += 2)
        {
            std::uint64_t two;
            std::memcpy (&two, argb + argbBytes * pixel, sizeof (two));
            const auto packed = (two & firstColour) | ((two >> 8) & secondColour);
            std::memcpy (rgb + rgbBytes * pixel, &packed, 2 * rgbBytes);
        }
    }
    for (; pixel < pixelCount; ++pixel)
        std::memcpy (rgb + rgbBytes * pixel, argb + argbBytes * pixel, rgbBytes);
}

void DirectImageDraw::blendRow (const uint8* source, uint8* destination, int pixelCount) noexcept
{
    using pixels::Bytes;
    const auto alphas = Bytes::generate ([] (int k) { return k % pixels::bytesPerPixel == pixels::alphaChannel ? 0xFF : 0; });
    pixels::forEachVector (pixels::bytesPerPixel * pixelCount, [&] (int byte, auto bytes)
    {
        const auto over = Bytes::load (source + byte, bytes);
        if (over.isZero())
            return; // transparent: nothing changes
        if ((alphas - (over & alphas)).isZero())
            over.store (destination + byte, bytes); // opaque: the source replaces the destination
        else
            pixels::inChannels ([] (const auto& a, const auto& b) { return pixels::premultipliedOver (a, b); }, over,
                                Bytes::load (destination + byte, bytes))
                .store (destination + byte, bytes);
    });
}
} // namespace vyre
