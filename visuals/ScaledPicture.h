// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace vyre
{
/**
    An opaque picture of a fixed size, painted once into an image at the display's pixel scale
    and painted again only when the size, the scale or the painter changes; drawn pixel for
    pixel onto the display's pixels, so that its text stays as crisp as if painted directly.
*/
class ScaledPicture
{
public:
    using Painter = std::function<void (juce::Graphics&)>;

    /** What paints the picture, in units of its size from its top-left corner; and its size. */
    void setPainter (Painter painterToUse, juce::Point<int> sizeInUnits);
    /** The picture at this scale (display pixels per unit), painted if it is not yet. */
    const juce::Image& at (float scale);
    /** The size in display pixels at this scale: the size times the scale, rounded. */
    juce::Point<int> pixelSizeAt (float scale) const noexcept;
    /** Draws the picture pixel for pixel at origin, in g's units, onto g's display pixels. */
    void drawAt (juce::Graphics& g, juce::Point<int> origin);

private:
    Painter painter;
    juce::Point<int> size;
    float paintedScale = 0.0f;
    juce::Image image;
};
} // namespace vyre
