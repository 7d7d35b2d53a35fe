// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/StereoLookAndFeel.h"

#include "visuals/Palette.h"

#include <algorithm>

namespace vyre
{
namespace
{
constexpr float trackOfHeight = 0.11f;
constexpr float thinnestTrack = 2.0f;
constexpr float thumbOfHeight = 0.22f;
constexpr float smallestThumb = 4.0f;
} // namespace

float StereoLookAndFeel::trackThickness (float height) noexcept
{
    return std::max (trackOfHeight * height, thinnestTrack);
}

float StereoLookAndFeel::thumbRadius (float height) noexcept
{
    return std::max (thumbOfHeight * height, smallestThumb);
}

void StereoLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float, float, juce::Slider::SliderStyle, juce::Slider&)
{
    const auto& palette = Palette::shared();
    const auto left = static_cast<float> (x);
    const auto thickness = trackThickness (static_cast<float> (height));
    const auto centreY = static_cast<float> (y) + static_cast<float> (height) / 2.0f;
    const auto trackTop = centreY - thickness / 2.0f;

    g.setColour (palette.base300);
    g.fillRoundedRectangle (left, trackTop, static_cast<float> (width), thickness, thickness / 2.0f);

    g.setColour (palette.accent);
    g.fillRoundedRectangle (left, trackTop, std::max (sliderPos - left, 0.0f), thickness, thickness / 2.0f);

    const auto radius = thumbRadius (static_cast<float> (height));
    g.fillEllipse (sliderPos - radius, centreY - radius, 2.0f * radius, 2.0f * radius);
}
} // namespace vyre
