// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstring>

namespace vyre::test
{
/** True when two images of the same size and format hold the same bytes in every pixel. */
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData left (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData right (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (left.getLinePointer (y), right.getLinePointer (y), static_cast<size_t> (a.getWidth() * left.pixelStride)) != 0)
            return false;
    return true;
}
} // namespace vyre::test
