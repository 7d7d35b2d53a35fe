// SPDX-License-Identifier: AGPL-3.0-or-later
#include "visuals/BandedImage.h"

#include "support/SamePixels.h"

#include <gtest/gtest.h>

namespace vyre
{
namespace
{
using vyre::test::samePixels;

// A translucent disc in the top 75 rows, so that its bands have transparent ends and the last
// band is transparent throughout.
juce::Image makeTranslucentImage()
{
    juce::Image image (juce::Image::ARGB, 90, 100, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xC0306090), 0.0f, 0.0f, juce::Colour (0x20F08010), 90.0f, 75.0f, false));
    g.fillEllipse (0.0f, 0.0f, 90.0f, 75.0f);
    return image;
}

TEST (BandedImage, DrawsTheSamePixelsAsTheWholeImageWhateverTheClip)
{
    // A height that leaves a short last band; clips of one, several and no rectangles; whole
    // bands and bands without their transparent ends.
    const auto source = makeTranslucentImage();
    BandedImage whole;
    whole.setImage (source);
    BandedImage trimmed;
    trimmed.setImage (source);
    trimmed.skipTransparentColumns();

    const juce::RectangleList<int> clips[] = {
        juce::RectangleList<int> ({ 0, 0, 200, 150 }),
        [] { juce::RectangleList<int> list ({ 10, 5, 30, 20 }); list.add ({ 50, 40, 40, 60 }); list.add ({ 3, 90, 7, 3 }); return list; }(),
        juce::RectangleList<int> ({ 150, 140, 10, 10 }),
    };
    for (const auto* banded : { &whole, &trimmed })
        for (const auto& clip : clips)
        {
            SCOPED_TRACE (clip.getBounds().toString());
            juce::Image expected (juce::Image::ARGB, 200, 150, false);
            expected.clear (expected.getBounds(), juce::Colour (0xFF405060));
            auto actual = expected.createCopy();
            {
                juce::Graphics g (expected);
                g.reduceClipRegion (clip);
                g.drawImageAt (source, 17, 31);
            }
            {
                juce::Graphics g (actual);
                g.reduceClipRegion (clip);
                banded->drawAt (g, { 17, 31 });
            }
            EXPECT_TRUE (samePixels (expected, actual));
        }

    whole.setImage ({});
    juce::Image untouched (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (untouched);
    whole.drawAt (g, {});
    EXPECT_TRUE (samePixels (untouched, juce::Image (juce::Image::ARGB, 20, 20, true)));
}
} // namespace
} // namespace vyre
