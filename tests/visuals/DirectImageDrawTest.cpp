// SPDX-License-Identifier: AGPL-3.0-or-later
#include "visuals/DirectImageDraw.h"
#include "visuals/DisplayPixels.h"

#include "support/SamePixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace vyre
{
namespace
{
using test::samePixels;

// Pixels that differ in every channel from their neighbours, at an odd width: opaque, or with
// every alpha from 0 to 255 (runs of transparent, opaque and translucent pixels).
juce::Image makeImage (bool opaque)
{
    // The image is not cleared, since every pixel is written below.
    juce::Image image (juce::Image::ARGB, 77, 45, false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Alpha is chosen by column in groups of 8. A group with x / 8 % 3 equal to 0 is
            // transparent, one equal to 1 is opaque, and the rest vary. For example, x = 16, y = 1
            // falls in group 2, so alpha = (48 + 7) % 256 = 55.
            const auto alpha = opaque ? 255 : std::clamp ((x / 8 % 3 == 0 ? 0 : x / 8 % 3 == 1 ? 255 : 3 * x + 7 * y) % 256, 0, 255);
            // Taking each channel modulo alpha + 1 keeps it at most alpha, so every pixel is a
            // valid premultiplied value. With alpha 55, the value 100 becomes 44; with alpha 0,
            // every channel becomes 0.
            const auto channel = [alpha] (int value) { return static_cast<juce::uint8> (value % (alpha + 1)); };
            // The bytes are written through PixelARGB, so they are stored as given. The colour
            // conversion that setPixelAt would apply is skipped.
            reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))
                ->setARGB (static_cast<juce::uint8> (alpha), channel (3 * x + y), channel (5 * y), channel (x * y));
        }
    return image;
}

juce::Image makeDestination (juce::Image::PixelFormat format)
{
    // The gradient covers every pixel and ends at half alpha, so an ARGB destination holds
    // translucent pixels to blend over.
    juce::Image image (format, 120, 90, false);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF204060), 0.0f, 0.0f, juce::Colour (0x80F0A010), 120.0f, 90.0f, false));
    g.fillAll();
    return image;
}

using GraphicsSetUp = std::function<void (juce::Graphics&)>;

// A blend into g's pixels, as BandedImage draws its bands.
bool blend (juce::Graphics& g, const juce::Image& argb, juce::Point<int> origin)
{
    // The bool reports whether the direct path took the draw. The tests expect false, with pixels
    // untouched, whenever it refuses.
    return DirectImageDraw::blendInto (DirectImageDraw::targetOf (g), argb, origin);
}

TEST (DirectImageDraw, DrawsWhatTheFrameworkDrawsWheneverItCan)
{
    // Copies into each destination format and blends into ARGB, against clips of one, several
    // and no rectangles, an origin moved by the graphics and by the call, and an image reaching
    // past the destination's edges.
    struct Case
    {
        const char* name;
        GraphicsSetUp setup;
        juce::Point<int> origin;
    };
    // "Clipped to nothing" and "empty clip" draw no pixel, yet the call must still return true.
    const Case cases[] = {
        { "whole", [] (juce::Graphics&) {}, { 10, 20 } },
        { "rectangles", [] (juce::Graphics& g)
          {
              juce::RectangleList<int> list ({ 12, 25, 30, 9 });
              list.add ({ 50, 40, 41, 33 });
              list.add ({ 0, 60, 7, 3 });
              g.reduceClipRegion (list);
          }, { 10, 20 } },
        { "moved origin", [] (juce::Graphics& g) { g.setOrigin ({ 31, -7 }); g.reduceClipRegion (0, 0, 70, 60); }, { 3, 11 } },
        { "past the edges", [] (juce::Graphics&) {}, { 80, -20 } },
        { "clipped to nothing", [] (juce::Graphics& g) { g.reduceClipRegion (0, 0, 5, 5); }, { 50, 50 } },
        { "empty clip", [] (juce::Graphics& g) { g.reduceClipRegion (juce::Rectangle<int>()); }, { 0, 0 } },
    };
    struct Way
    {
        const char* name;
        bool opaque;
        juce::Image::PixelFormat target;
        bool (*draw) (juce::Graphics&, const juce::Image&, juce::Point<int>);
    };
    // Only opaque sources are copied, while blends use the translucent image and go only into
    // ARGB.
    const Way ways[] = {
        { "copied into ARGB", true, juce::Image::ARGB, DirectImageDraw::copyOpaque },
        { "copied into RGB", true, juce::Image::RGB, DirectImageDraw::copyOpaque },
        { "blended into ARGB", false, juce::Image::ARGB, blend },
    };
    // Each way is run against each case. The framework draws into one copy and the direct call
    // draws into the other, both from identical starting pixels with the same setup.
    for (const auto& way : ways)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " " + way.name);
            const auto source = makeImage (way.opaque);
            auto expected = makeDestination (way.target);
            auto actual = expected.createCopy();
            {
                juce::Graphics g (expected);
                c.setup (g);
                g.drawImageAt (source, c.origin.x, c.origin.y);
            }
            juce::Graphics g (actual);
            c.setup (g);
            EXPECT_TRUE (way.draw (g, source, c.origin));
            EXPECT_TRUE (samePixels (expected, actual));
        }
}

// The expected image comes from DisplayPixels::drawImageAt, the reference for drawing onto a
// scaled display.
TEST (DirectImageDraw, DrawsPixelForPixelOnAScaledDisplayAsTheFrameworkDoes)
{
    // Display scales that put g's origin on a whole pixel and between two.
    for (const auto scale : { 2.0f, 1.5f })
        for (const auto opaque : { true, false })
        {
            SCOPED_TRACE (testing::Message() << "scale " << scale << (opaque ? ", copied" : ", blended"));
            const auto source = makeImage (opaque);
            auto expected = makeDestination (juce::Image::ARGB);
            auto actual = expected.createCopy();
            const auto setUp = [scale] (juce::Graphics& g)
            {
                // The transform is added before setOrigin, so the origin scales with it: 7 × 2 =
                // 14 lands on a whole pixel, while 7 × 1.5 = 10.5 falls between two.
                g.addTransform (juce::AffineTransform::scale (scale));
                g.setOrigin ({ 7, 3 });
                g.reduceClipRegion ({ 2, 1, 40, 30 });
            };
            {
                juce::Graphics g (expected);
                setUp (g);
                DisplayPixels::drawImageAt (g, source, { 5, 9 });
            }
            juce::Graphics g (actual);
            setUp (g);
            EXPECT_TRUE (opaque ? DirectImageDraw::copyOpaque (g, source, { 5, 9 }) : blend (g, source, { 5, 9 }));
            EXPECT_TRUE (samePixels (expected, actual));
        }
}

// Rotation, opacity and a path clip must each make both the copy and the blend return false,
// leaving every pixel unchanged.
TEST (DirectImageDraw, LeavesRotationsOpacitiesAndPathClipsToTheFramework)
{
    const auto source = makeImage (true);
    const std::pair<const char*, GraphicsSetUp> cases[] = {
        { "rotated", [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::rotation (0.3f)); } },
        { "half opacity", [] (juce::Graphics& g) { g.setOpacity (0.5f); } },
        { "clipped to a path", [] (juce::Graphics& g)
          {
              juce::Path disc;
              disc.addEllipse (0.0f, 0.0f, 60.0f, 60.0f);
              g.reduceClipRegion (disc);
          } },
    };
    for (const auto& [name, setup] : cases)
    {
        SCOPED_TRACE (name);
        const auto untouched = makeDestination (juce::Image::ARGB);
        auto actual = untouched.createCopy();
        juce::Graphics g (actual);
        setup (g);
        EXPECT_FALSE (DirectImageDraw::copyOpaque (g, source, {}));
        EXPECT_FALSE (blend (g, source, {}));
        EXPECT_TRUE (samePixels (untouched, actual));
    }

    // An RGB image, and a blend into RGB, are the framework's too.
    auto argbTarget = makeDestination (juce::Image::ARGB);
    juce::Graphics intoArgb (argbTarget);
    // An RGB source is refused by the copy, and a blend into an RGB target is refused too.
    EXPECT_FALSE (DirectImageDraw::copyOpaque (intoArgb, source.convertedToFormat (juce::Image::RGB), {}));
    auto rgbTarget = makeDestination (juce::Image::RGB);
    juce::Graphics intoRgb (rgbTarget);
    EXPECT_FALSE (blend (intoRgb, source, {}));
}

TEST (DirectImageDraw, PacksPixelsIntoRgbByDroppingAlpha)
{
    // An odd count, so that the last pixel goes alone.
    const juce::uint8 argb[] = { 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255 };
    juce::uint8 rgb[10] = {};
    // With a count of 3, the call reads 12 bytes and must write exactly 9. The tenth byte keeps
    // its zero, which shows that nothing is written past 3 × count.
    DirectImageDraw::packIntoRgb (argb, rgb, 3);
    const juce::uint8 expected[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 0 };
    EXPECT_EQ (0, std::memcmp (rgb, expected, sizeof (rgb)));
}
} // namespace
} // namespace vyre
