// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vyre
{
/**
    An image drawn in bands of rows. The framework clips a drawn image to a region of many
    rectangles by cutting the region's complement out of the image's whole area, row by row; a
    band cuts only its own rows, and a band the region misses is not drawn at all. A band can
    also leave out the wholly transparent columns at its ends, which would change nothing. Where
    it can, a band is blended straight into the target's pixels (DirectImageDraw). The pixels are
    the same as the whole image's.
*/
class BandedImage
{
public:
    /** Rows per band. */
    static constexpr int bandHeight = 32;

    /** Splits the image into bands that share its pixels; allocates. A null image draws nothing. */
    void setImage (const juce::Image& image);
    /** Narrows each band to the columns that hold a pixel that is not wholly transparent, as the
        image's pixels now are; allocates. */
    void skipTransparentColumns();
    /** The whole image. */
    const juce::Image& getImage() const noexcept { return whole; }
    /** Draws the image pixel for pixel onto the display's pixels, its top-left corner at
        pixelOrigin (display pixels from g's origin), as Graphics::drawImageAt does at a scale of 1. */
    void drawAt (juce::Graphics& g, juce::Point<int> pixelOrigin) const;

private:
    struct Band
    {
        juce::Image pixels;        // null when the band draws nothing
        juce::Point<int> position; // of its top-left pixel in the whole image
    };

    juce::Image whole;
    std::vector<Band> bands;
};
} // namespace vyre
