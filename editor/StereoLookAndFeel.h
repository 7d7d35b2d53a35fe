// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vyre
{
/**
    The stereo slider's look: a thin rounded track, filled in the accent colour up to a round thumb.
    Its colours come from the process-wide palette.
*/
class StereoLookAndFeel : public juce::LookAndFeel_V3
{
public:
    /** Track thickness for a slider area of this height: 0.11 of it, at least 2 pixels. */
    static float trackThickness (float height) noexcept;
    /** Thumb radius for a slider area of this height: 0.22 of it, at least 4 pixels. */
    static float thumbRadius (float height) noexcept;

    /** Draws the track, its filled part up to the thumb, and the thumb. */
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle style, juce::Slider& slider) override;
};
} // namespace vyre
