// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <array>

namespace vyre::test
{
/** The smallest and largest sizes a control must draw at, square and stretched either way. */
inline const std::array<juce::Rectangle<int>, 4> extremeSizes { juce::Rectangle<int> (10, 10), juce::Rectangle<int> (2000, 2000),
                                                                juce::Rectangle<int> (10, 2000), juce::Rectangle<int> (2000, 10) };

/** The component painted at its own size into a transparent ARGB image, without a display. */
juce::Image renderComponent (juce::Component& component);

/** True when every pixel of the image is fully transparent. */
bool isBlank (const juce::Image& image);

/** True when a pixel is opaque and each of its channels lies within tolerance of the colour's. */
bool pixelIs (const juce::Image& image, int x, int y, juce::Colour colour, int tolerance = 6);

/**
    Compares the image with the PNG fixture at tests/fixtures/<name>, allowing small rendering
    differences. On a mismatch writes the image beside the fixture as <name without .png>.actual.png.
    With VYRE_UPDATE_FIXTURES=1 in the environment the fixture is written instead.
*/
testing::AssertionResult matchesFixture (const juce::Image& image, const juce::String& name);
} // namespace vyre::test
