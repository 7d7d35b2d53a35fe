// SPDX-License-Identifier: AGPL-3.0-or-later
#include "visuals/ScaledPicture.h"

#include "visuals/DirectImageDraw.h"
#include "visuals/DisplayPixels.h"

namespace vyre
{
void ScaledPicture::setPainter (Painter painterToUse, juce::Point<int> sizeInUnits)
{
    painter = std::move (painterToUse);
    size = sizeInUnits;
    // An empty image makes the next call to at() repaint, whatever scale it is asked for.
    image = {};
}

juce::Point<int> ScaledPicture::pixelSizeAt (float scale) const noexcept
{
    // Each side is at least one pixel, so a zero size still gives a valid image; for example, 100
    // units at scale 1.5 give 150 pixels.
    return { std::max (juce::roundToInt (static_cast<float> (size.x) * scale), 1),
             std::max (juce::roundToInt (static_cast<float> (size.y) * scale), 1) };
}

const juce::Image& ScaledPicture::at (float scale)
{
    if (image.isValid() && juce::exactlyEqual (scale, paintedScale))
        return image;

    const auto pixels = pixelSizeAt (scale);
    image = juce::Image (juce::Image::ARGB, pixels.x, pixels.y, false);
    paintedScale = scale;
    juce::Graphics g (image);
    // The painter draws in units, and this transform maps them onto the image's pixels.
    g.addTransform (juce::AffineTransform::scale (scale));
    if (painter)
        painter (g);
    return image;
}

void ScaledPicture::drawAt (juce::Graphics& g, juce::Point<int> origin)
{
    const auto& picture = at (DisplayPixels::scaleOf (g));
    const juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (origin);
    // The direct row copy is tried first; whenever it returns false, the framework's scaled draw
    // is used instead.
    if (! DirectImageDraw::copyOpaque (g, picture, {}))
        DisplayPixels::drawImageAt (g, picture, {});
}
} // namespace vyre
