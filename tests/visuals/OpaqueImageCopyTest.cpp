/*
 * Checks OpaqueImageCopy::drawAt against the framework's drawImageAt. Two identical destinations
 * are prepared, one drawn each way under the same clip and origin, and the results are compared
 * byte for byte. It also checks that the copy refuses graphics with a scale, an opacity or a path
 * clip, and an RGB source, leaving the pixels as they were. Last, it checks the byte packing that
 * drops alpha when writing into RGB.
 */
#include "visuals/OpaqueImageCopy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
// Each row is compared over width × pixelStride bytes only, so padding at the end of a line is
// ignored. Both images must share size and format, because only a's dimensions and left's stride
// are used.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData left (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData right (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (left.getLinePointer (y), right.getLinePointer (y), static_cast<size_t> (a.getWidth() * left.pixelStride)) != 0)
            return false;
    return true;
}

// Opaque pixels that differ in every channel from their neighbours, at an odd width.
juce::Image makeOpaqueImage()
{
    // The image is not cleared, since every pixel is written below.
    juce::Image image (juce::Image::ARGB, 77, 45, false);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour (static_cast<juce::uint8> (3 * x + y), static_cast<juce::uint8> (5 * y),
                                                  static_cast<juce::uint8> (x * y), static_cast<juce::uint8> (0xFF)));
    return image;
}

juce::Image makeDestination (juce::Image::PixelFormat format)
{
    // The gradient fill covers every pixel, so no clear is needed. It ends at half alpha, so an
    // ARGB destination also holds translucent pixels that a copy must overwrite exactly as the
    // framework does.
    juce::Image image (format, 120, 90, false);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF204060), 0.0f, 0.0f, juce::Colour (0x80F0A010), 120.0f, 90.0f, false));
    g.fillAll();
    return image;
}

using GraphicsSetUp = std::function<void (juce::Graphics&)>;

TEST (OpaqueImageCopy, CopiesWhatTheFrameworkDrawsWheneverItCan)
{
    // Each destination format against clips of one, several and no rectangles, an origin moved
    // by the graphics and by the call, and an image reaching past the destination's edges.
    const auto source = makeOpaqueImage();
    struct Case
    {
        const char* name;
        GraphicsSetUp setup;
        juce::Point<int> origin;
    };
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
    // Every case runs into both destination formats, since an RGB target needs its pixels packed
    // from ARGB.
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        for (const auto& c : cases)
        {
            // The trace names the case and the format, so that a failure shows which pair broke.
            SCOPED_TRACE (juce::String (c.name) + (format == juce::Image::RGB ? " into RGB" : " into ARGB"));
            auto expected = makeDestination (format);
            auto actual = expected.createCopy();
            {
                juce::Graphics g (expected);
                c.setup (g);
                g.drawImageAt (source, c.origin.x, c.origin.y);
            }
            // The same setup runs on both graphics, so the expected and actual draws see an
            // identical clip and origin.
            juce::Graphics g (actual);
            c.setup (g);
            // Success is expected even when the clip leaves nothing to draw, as in the last two
            // cases: true means the call took over the draw, not that it changed a pixel.
            EXPECT_TRUE (OpaqueImageCopy::drawAt (g, source, c.origin));
            EXPECT_TRUE (samePixels (expected, actual));
        }
}

// Each case must make drawAt return false and leave the destination exactly as created.
TEST (OpaqueImageCopy, LeavesScalesOpacitiesAndPathClipsToTheFramework)
{
    const auto source = makeOpaqueImage();
    const std::pair<const char*, GraphicsSetUp> cases[] = {
        { "scaled", [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (1.5f)); } },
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
        EXPECT_FALSE (OpaqueImageCopy::drawAt (g, source, {}));
        EXPECT_TRUE (samePixels (untouched, actual));
    }

    auto actual = makeDestination (juce::Image::ARGB);
    juce::Graphics g (actual);
    // An RGB source is refused even into an ARGB target, so the copy takes only ARGB images.
    EXPECT_FALSE (OpaqueImageCopy::drawAt (g, source.convertedToFormat (juce::Image::RGB), {}));
}

TEST (OpaqueImageCopy, PacksPixelsIntoRgbByDroppingAlpha)
{
    // An odd count, so that the last pixel goes alone.
    const juce::uint8 argb[] = { 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255 };
    juce::uint8 rgb[10] = {};
    // With a count of 3, the call reads 12 bytes and must write exactly 9. The tenth byte keeps
    // its zero, which shows that nothing is written past 3 × count.
    OpaqueImageCopy::packIntoRgb (argb, rgb, 3);
    const juce::uint8 expected[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 0 };
    EXPECT_EQ (0, std::memcmp (rgb, expected, sizeof (rgb)));
}
} // namespace
