// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/BandedComponentCache.h"

#include "support/SamePixels.h"

#include <gtest/gtest.h>

namespace vyre
{
namespace
{
// A translucent disc whose colour is its value, so a stale cache shows.
struct Disc final : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (value).withAlpha (0.7f));
        g.fillEllipse (getLocalBounds().toFloat().reduced (3.5f));
        paints += 1;
    }

    juce::uint32 value = 0xFF2080C0;
    int paints = 0;
};

// Two discs over a background, one buffered by the framework and one by the banded cache.
struct Window final : juce::Component
{
    Window()
    {
        for (auto* disc : { &framework, &banded })
            addAndMakeVisible (*disc);
        framework.setBufferedToImage (true);
        BandedComponentCache::attachTo (banded);
        setBounds (0, 0, 200, 100);
        framework.setBounds (0, 0, 100, 100);
        banded.setBounds (100, 0, 100, 100);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFFE0D0C0)); }

    Disc framework;
    Disc banded;
};

void paintWithin (Window& window, juce::Image& image, const juce::RectangleList<int>& clip)
{
    juce::Graphics g (image);
    g.reduceClipRegion (clip);
    window.paintEntireComponent (g, true);
}

bool halvesMatch (const juce::Image& image)
{
    return vyre::test::samePixels (image.getClippedImage ({ 0, 0, 100, image.getHeight() }), image.getClippedImage ({ 100, 0, 100, image.getHeight() }));
}

TEST (BandedComponentCache, DrawsWhatTheFrameworksBufferingDrawsAndRendersOnlyWhenInvalid)
{
    Window window;
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    paintWithin (window, image, window.getLocalBounds());
    EXPECT_TRUE (halvesMatch (image));

    // Small areas of both halves, as passing particles repaint them: drawn from the caches.
    juce::RectangleList<int> areas;
    for (const auto left : { 0, 100 })
    {
        areas.add ({ left + 5, 10, 30, 12 });
        areas.add ({ left + 40, 50, 33, 40 });
    }
    image.clear (image.getBounds());
    paintWithin (window, image, areas);
    EXPECT_TRUE (halvesMatch (image));
    EXPECT_EQ (window.banded.paints, 1);

    // A new value and a repaint render again.
    for (auto* disc : { &window.framework, &window.banded })
    {
        disc->value = 0xFFC04020;
        disc->repaint();
    }
    paintWithin (window, image, window.getLocalBounds());
    EXPECT_TRUE (halvesMatch (image));
    EXPECT_EQ (window.banded.paints, 2);
}
} // namespace
} // namespace vyre
