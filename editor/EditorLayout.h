#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Where the editor's children go for one window size. The editor is designed in a
    1493 x 1068 unit space, scaled uniformly to fit the window and centred in it.
*/
struct EditorLayout
{
    static constexpr int designWidth = 1493;
    static constexpr int designHeight = 1068;
    /** The window's fixed width-to-height ratio: the design's, as the framework stores it. */
    static constexpr double aspectRatio = 1.3979400396347046;

    /** The layout of a window of width x height pixels. */
    static EditorLayout forWindow (int width, int height) noexcept;
    /** Pixels per design unit for a window of the given size: the design fits in both directions. */
    static float designScale (int width, int height) noexcept;
    /** True when one side is the other at the aspect ratio, rounded: such a window is filled by the
        design, and a host that offers it gets it unchanged. */
    static bool hasDesignProportions (int width, int height) noexcept;
    /** Nearest integer, ties to even, as every layout figure rounds. */
    static int roundToEven (double value) noexcept;

    float scale = 0.0f;                     // pixels per design unit
    juce::Rectangle<int> content;           // the scaled design, centred in the window
    juce::Rectangle<int> amountKnob;
    juce::Rectangle<int> outputMeter;
    juce::Rectangle<int> outputSlider;
    juce::Rectangle<int> stereoRow;         // the caption and the value label share this row
    juce::Rectangle<int> stereoSlider;
    juce::Rectangle<int> stereoValueLabel;  // the right end of the stereo row
    juce::Rectangle<int> menuButton;
};
