// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "visuals/DesignSpace.h"

#include <juce_graphics/juce_graphics.h>

namespace vyre
{
/**
    Where the editor's children go for one window size, and the window's limits. The editor is
    designed in a 1493 x 1068 unit space, scaled uniformly to fit the window and centred in it.
*/
struct EditorLayout
{
    static constexpr int designWidth = vyre::DesignSpace::width;
    static constexpr int designHeight = vyre::DesignSpace::height;

    /** Width over height that the window keeps while the user resizes it. */
    static constexpr double aspectRatio = 1.3979400396347046;
    /** The window sizes the user can resize to, and the only ones a saved size is restored within. */
    static constexpr int minimumWidth = 349;
    static constexpr int minimumHeight = 250;
    static constexpr int maximumWidth = 1920;
    static constexpr int maximumHeight = 1373;

    /** A rectangle in design units, relative to the design's origin. */
    struct DesignRect
    {
        float x, y, width, height;

        constexpr float getRight() const noexcept { return x + width; }
    };

    static constexpr DesignRect amountKnobDesign { 416.5f, 180.0f, 660.0f, 660.0f };
    static constexpr DesignRect outputMeterDesign { 0.0f, 256.0f, 298.0f, 594.0f };
    static constexpr DesignRect outputSliderDesign { 1102.0f, 268.0f, 391.0f, 571.0f };
    static constexpr DesignRect stereoRowDesign { 551.0f, 848.0f, 391.0f, 38.0f };
    static constexpr DesignRect stereoSliderDesign { 541.0f, 894.0f, 411.0f, 38.0f };
    static constexpr DesignRect menuButtonDesign { 1450.0f, 22.0f, 40.0f, 40.0f };
    static constexpr float stereoValueWidth = 110.0f;

    /** The layout of a window of width x height pixels. */
    static EditorLayout forWindow (int width, int height) noexcept;
    /** Pixels per design unit for a window of the given size: the design fits in both directions. */
    static float designScale (int width, int height) noexcept;
    /** True when one side is the other at the aspect ratio, rounded: such a window is filled by the
        design, and a host that offers it gets it unchanged. */
    static bool hasDesignProportions (int width, int height) noexcept;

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
} // namespace vyre
