// SPDX-License-Identifier: AGPL-3.0-or-later
#include "support/ComponentImages.h"

#include <cstdlib>

namespace vyre::test
{
namespace
{
// A pixel counts as different when a channel moves by more than this much...
constexpr int channelTolerance = 24;
// ...and the images differ when more than this share of their pixels do.
constexpr double differingPixelShareLimit = 0.002;

juce::File fixtureFile (const juce::String& name)
{
    return juce::File (VYRE_TEST_FIXTURES_DIR).getChildFile (name);
}

juce::File actualFileBeside (const juce::File& fixture)
{
    return fixture.getSiblingFile (fixture.getFileNameWithoutExtension() + ".actual.png");
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

int largestChannelDifference (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
                       std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
}

double shareOfDifferingPixels (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (largestChannelDifference (a.getPixelAt (x, y), b.getPixelAt (x, y)) > channelTolerance)
                ++differing;

    return static_cast<double> (differing) / static_cast<double> (a.getWidth() * a.getHeight());
}
} // namespace

juce::Image renderComponent (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, std::max (1, component.getWidth()), std::max (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

bool pixelIs (const juce::Image& image, int x, int y, juce::Colour colour, int tolerance)
{
    const auto pixel = image.getPixelAt (x, y);
    return pixel.getAlpha() == 0xFF && largestChannelDifference (pixel, colour) <= tolerance;
}

testing::AssertionResult matchesFixture (const juce::Image& image, const juce::String& name)
{
    const auto fixture = fixtureFile (name);
    const auto actual = actualFileBeside (fixture);

    if (juce::SystemStats::getEnvironmentVariable ("VYRE_UPDATE_FIXTURES", {}) == "1")
    {
        if (! writePng (image, fixture))
            return testing::AssertionFailure() << "could not write " << fixture.getFullPathName();

        return testing::AssertionSuccess() << "wrote " << fixture.getFullPathName();
    }

    const auto expected = juce::ImageFileFormat::loadFrom (fixture);
    juce::String problem;

    if (! expected.isValid())
        problem = "no readable fixture (VYRE_UPDATE_FIXTURES=1 writes it)";
    else if (expected.getBounds() != image.getBounds())
        problem = "size " + juce::String (image.getWidth()) + " x " + juce::String (image.getHeight())
                  + " instead of " + juce::String (expected.getWidth()) + " x " + juce::String (expected.getHeight());
    else if (const auto share = shareOfDifferingPixels (image, expected.convertedToFormat (juce::Image::ARGB));
             share > differingPixelShareLimit)
        problem = juce::String (100.0 * share, 2) + " % of the pixels differ";

    if (problem.isEmpty())
    {
        actual.deleteFile();
        return testing::AssertionSuccess();
    }

    writePng (image, actual);
    return testing::AssertionFailure() << name << ": " << problem << "; the rendered image is "
                                       << actual.getFullPathName();
}
} // namespace vyre::test
