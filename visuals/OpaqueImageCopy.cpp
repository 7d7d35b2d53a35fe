/*
 * Copies an opaque ARGB image straight into the pixels of a software renderer's current state, in
 * place of the framework's pixel-by-pixel blending. drawAt reaches the renderer's saved state
 * through a member pointer taken in a derived class. It goes on only when the transform is a plain
 * translation, the fill is fully opaque, the clip is a list of rectangles and the target is ARGB
 * or RGB. It then copies each clipped row with copyRow, which either copies ARGB bytes as they are
 * or packs them into RGB with packIntoRgb. Every check that fails returns false before any pixel
 * is written.
 */
#include "visuals/OpaqueImageCopy.h"

#include <bit>
#include <cstring>

namespace
{
using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;

// The renderer keeps its current state in a protected member; naming it through a derived class
// is the one way to reach it from outside.
struct SoftwareRendererState : juce::LowLevelGraphicsSoftwareRenderer
{
    static SavedState* of (juce::LowLevelGraphicsContext& context)
    {
        auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context);
        // Dereferencing the renderer's state stack gives its current saved state, the one the next
        // drawing call uses.
        return renderer != nullptr ? &*(renderer->*(&SoftwareRendererState::stack)) : nullptr;
    }
};

constexpr int argbBytes = 4;
constexpr int rgbBytes = 3;

// Only ARGB and RGB targets reach here, so anything that is not ARGB is packed as RGB.
void copyRow (const juce::uint8* argb, juce::uint8* destination, juce::Image::PixelFormat format, int pixelCount) noexcept
{
    if (format == juce::Image::ARGB)
        std::memcpy (destination, argb, static_cast<size_t> (argbBytes * pixelCount));
    else
        OpaqueImageCopy::packIntoRgb (argb, destination, pixelCount);
}
} // namespace

bool OpaqueImageCopy::drawAt (juce::Graphics& g, const juce::Image& opaqueArgb, juce::Point<int> origin)
{
    auto* state = SoftwareRendererState::of (g.getInternalContext());
    if (state == nullptr || ! state->transform.isOnlyTranslated || state->fillType.colour.getAlpha() != 0xFF
        || opaqueArgb.getFormat() != juce::Image::ARGB)
        return false;

    const auto destinationFormat = state->image.getFormat();
    if (destinationFormat != juce::Image::ARGB && destinationFormat != juce::Image::RGB)
        return false;
    // A null clip means nothing is visible, so drawing nothing is the whole result and counts as
    // success.
    if (state->clip == nullptr)
        return true; // clipped to nothing

    const auto* rectangles = dynamic_cast<const SavedState::RectangleListRegionType*> (state->clip.get());
    // A clip that is not a list of rectangles, such as one clipped to a path, is left to the
    // framework.
    if (rectangles == nullptr)
        return false;

    // For example, an origin of (10, 5) under a translation of (100, 20) puts the image's top-left
    // corner at image pixel (110, 25).
    const auto position = origin + state->transform.offset;
    const auto drawn = opaqueArgb.getBounds() + position;
    const juce::Image::BitmapData source (opaqueArgb, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData destination (state->image, juce::Image::BitmapData::readWrite);
    for (const auto& clipArea : rectangles->clip)
    {
        const auto area = clipArea.getIntersection (drawn).getIntersection (state->image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            copyRow (source.getPixelPointer (area.getX() - position.x, y - position.y), destination.getPixelPointer (area.getX(), y),
                     destinationFormat, area.getWidth());
    }
    return true;
}

void OpaqueImageCopy::packIntoRgb (const juce::uint8* argb, juce::uint8* rgb, int pixelCount) noexcept
{
    static_assert (juce::PixelARGB::indexA == 3 && int { juce::PixelRGB::indexR } == int { juce::PixelARGB::indexR }
                       && int { juce::PixelRGB::indexG } == int { juce::PixelARGB::indexG } && int { juce::PixelRGB::indexB } == int { juce::PixelARGB::indexB },
                   "an RGB pixel is an ARGB pixel without its last byte");
    auto pixel = 0;
    // On little-endian machines, eight bytes hold colour 0, colour 1, colour 2 and alpha of one
    // pixel, then those of the next. Shifting right by 8 moves the second pixel's colour into
    // bytes 3 to 5, and the six bytes written are the two RGB pixels.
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
    // This loop takes the last pixel when the count is odd, and every pixel on big-endian
    // machines.
    for (; pixel < pixelCount; ++pixel)
        std::memcpy (rgb + rgbBytes * pixel, argb + argbBytes * pixel, rgbBytes);
}
