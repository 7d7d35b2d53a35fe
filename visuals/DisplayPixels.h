// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

/** Images drawn pixel for pixel onto a display's pixels, at any display scale, through the
    framework's public drawing calls. */
namespace vyre::DisplayPixels
{
/** The display's pixels per unit of g's coordinates. */
inline float scaleOf (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor();
}

/** The image's pixels drawn one to one onto the display's pixels, its top-left corner at
    pixelPosition (display pixels from g's origin). */
inline void drawImageAt (juce::Graphics& g, const juce::Image& image, juce::Point<int> pixelPosition)
{
    const auto scale = scaleOf (g);
    if (juce::exactlyEqual (scale, 1.0f))
    {
        g.drawImageAt (image, pixelPosition.x, pixelPosition.y);
        return;
    }
    // Undoing the display's scale puts every image pixel on one display pixel: nothing to resample.
    const juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale).translated (pixelPosition.toFloat() / scale));
}
} // namespace vyre::DisplayPixels
