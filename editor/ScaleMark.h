// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "editor/FontRegistry.h"
#include "visuals/Palette.h"

#include <juce_graphics/juce_graphics.h>

namespace vyre
{
/** One labelled tick of a control's scale: where it sits, what it reads, and whether it is a major mark. */
struct ScaleMark
{
    float value = 0.0f;
    juce::String text;
    bool major = false;
};

/** Where a control draws its scale marks, in pixels: labels right-aligned left of the ticks. */
struct ScaleMarkGeometry
{
    float textRight = 0.0f;     // the labels' right edge
    float tickLeft = 0.0f;
    float tickRight = 0.0f;
    float tickThickness = 0.0f;
    float majorTextSize = 0.0f; // em sizes of the labels
    float minorTextSize = 0.0f;
};

/** Draws one mark centred on y: its label (major marks larger and darker) and its tick. */
void drawScaleMark (juce::Graphics& g, const ScaleMark& mark, float y, const ScaleMarkGeometry& geometry,
                    const FontRegistry& fonts, const Palette& palette);
} // namespace vyre
