#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Draws an opaque image by copying its rows straight into the pixels of a software-rendered
    target, clipped to the target's rectangles. The framework would convert and blend pixel by
    pixel through its edge tables; for an opaque image at a whole-pixel position the result is the
    same to the bit. Anything else (another renderer, a scale or rotation, an opacity, a clip to a
    path) is left to the framework.
*/
class OpaqueImageCopy
{
public:
    /** Draws the image, whose alpha must be 255 throughout, with its top-left corner at the origin
        of g's coordinates, as Graphics::drawImageAt does; false when it cannot and drew nothing. */
    static bool drawAt (juce::Graphics& g, const juce::Image& opaqueArgb, juce::Point<int> origin);

    /** Opaque ARGB pixels into RGB ones, which drop the alpha byte. */
    static void packIntoRgb (const juce::uint8* argb, juce::uint8* rgb, int pixelCount) noexcept;
};
