// SPDX-License-Identifier: AGPL-3.0-or-later
#include "visuals/BandedImage.h"

#include "visuals/DirectImageDraw.h"
#include "visuals/DisplayPixels.h"

#include <algorithm>

namespace vyre
{
void BandedImage::setImage (const juce::Image& image)
{
    whole = image;
    bands.clear();
    const auto height = image.getHeight();
    for (int top = 0; top < height; top += bandHeight)
    {
        const juce::Rectangle<int> area (0, top, image.getWidth(), std::min (bandHeight, height - top));
        bands.push_back ({ image.getClippedImage (area), area.getPosition() });
    }
}

void BandedImage::skipTransparentColumns()
{
    if (! whole.isValid() || ! whole.hasAlphaChannel())
        return;

    const juce::Image::BitmapData pixels (whole, juce::Image::BitmapData::readOnly);
    const auto isTransparentColumn = [&pixels] (int x, int top, int bottom)
    {
        for (int y = top; y < bottom; ++y)
            if (reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y))->getAlpha() != 0)
                return false;
        return true;
    };

    for (auto& band : bands)
    {
        const auto top = band.position.y;
        const auto bottom = std::min (top + bandHeight, whole.getHeight());
        auto left = 0;
        auto right = whole.getWidth();
        while (left < right && isTransparentColumn (left, top, bottom))
            ++left;
        while (right > left && isTransparentColumn (right - 1, top, bottom))
            --right;
        const juce::Rectangle<int> area (left, top, right - left, bottom - top);
        band = { area.isEmpty() ? juce::Image() : whole.getClippedImage (area), area.getPosition() };
    }
}

void BandedImage::drawAt (juce::Graphics& g, juce::Point<int> pixelOrigin) const
{
    // The window's pixels are looked for once; every band is drawn under the same clip.
    const auto target = DirectImageDraw::targetOf (g);
    const auto scale = DisplayPixels::scaleOf (g);
    for (const auto& band : bands)
    {
        const auto position = pixelOrigin + band.position;
        const auto drawn = ((band.pixels.getBounds() + position).toFloat() / scale).getSmallestIntegerContainer();
        if (band.pixels.isValid() && g.clipRegionIntersects (drawn) && ! DirectImageDraw::blendInto (target, band.pixels, position))
            DisplayPixels::drawImageAt (g, band.pixels, position);
    }
}
} // namespace vyre
