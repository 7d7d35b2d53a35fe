// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace vyre
{
/**
    Draws an ARGB image pixel for pixel into the display's pixels, at any display scale, by
    working on the rows of a software-rendered target's pixels, clipped to the target's
    rectangles, instead of through the framework's edge tables, which convert and blend pixel by
    pixel. The pixels are the same to the bit as the framework's (DisplayPixels). Anything else
    (another renderer, a rotation, an opacity, a clip to a path) is left to the framework: then
    nothing is drawn and the call returns false. Positions are in the target's pixels from g's
    origin. The one file that reaches into the framework's internals, for its version alone.
*/
class DirectImageDraw
{
public:
    /** The pixels a software-rendered Graphics draws into, when it draws at whole pixels and at
        full opacity, clipped to rectangles. */
    struct Target
    {
        juce::Image image;                               // what g draws into
        juce::Point<int> offset;                         // of g's origin in the image's pixels
        const juce::RectangleList<int>* clip = nullptr;  // in the image's pixels; null for nothing
    };
    /** g's target, or nothing when g is not one whose pixels can be reached like this; valid
        while g draws with the same origin and clip. */
    static std::optional<Target> targetOf (juce::Graphics& g);

    /** Draws an image whose alpha is 255 throughout, with its top-left corner at the origin of
        g's coordinates, as Graphics::drawImageAt does, by copying its rows into an ARGB or RGB
        target; false when it cannot. */
    static bool copyOpaque (juce::Graphics& g, const juce::Image& opaqueArgb, juce::Point<int> origin);
    /** Blends a premultiplied image over an ARGB target, as Graphics::drawImageAt does; false when
        there is none or it is not ARGB. */
    static bool blendInto (const std::optional<Target>& target, const juce::Image& argb, juce::Point<int> origin);

    /** Opaque ARGB pixels into RGB ones, which drop the alpha byte. */
    static void packIntoRgb (const juce::uint8* argb, juce::uint8* rgb, int pixelCount) noexcept;
    /** Premultiplied ARGB pixels over ARGB ones, as the framework blends them: each channel
        becomes source + destination x (256 - source alpha) / 256, at most 255. */
    static void blendRow (const juce::uint8* source, juce::uint8* destination, int pixelCount) noexcept;
};
} // namespace vyre
