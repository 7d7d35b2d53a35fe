// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vyre
{
/** The look of the editor's resize corner: nothing is drawn, the corner still resizes. */
class InvisibleCorner : public juce::LookAndFeel_V4
{
public:
    /** Draws nothing. */
    void drawCornerResizer (juce::Graphics&, int width, int height, bool isMouseOver, bool isMouseDragging) override;
};
} // namespace vyre
