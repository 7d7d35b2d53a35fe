#include "visuals/BandedImage.h"

#include <algorithm>

void BandedImage::setImage (const juce::Image& image)
{
    whole = image;
    bands.clear();
    const auto height = image.getHeight();
    for (int top = 0; top < height; top += bandHeight)
        bands.push_back (image.getClippedImage ({ 0, top, image.getWidth(), std::min (bandHeight, height - top) }));
}

void BandedImage::drawAt (juce::Graphics& g, juce::Point<int> origin) const
{
    auto top = origin.y;
    for (const auto& band : bands)
    {
        if (g.clipRegionIntersects (band.getBounds() + juce::Point<int> (origin.x, top)))
            g.drawImageAt (band, origin.x, top);
        top += bandHeight;
    }
}
