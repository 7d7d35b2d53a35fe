// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vyre
{
/**
    The editor's resize limits at the design's aspect ratio. A size that already has the design's
    proportions to the pixel is kept as offered: the framework would derive one side from the other
    again and, rounding the other way, could take a pixel off a width the host chose.
*/
class WindowConstrainer final : public juce::ComponentBoundsConstrainer
{
public:
    /** Limits in pixels; the aspect ratio is the design's. */
    WindowConstrainer (int minimumWidth, int minimumHeight, int maximumWidth, int maximumHeight);

    /** The framework's limits and aspect ratio, unless the offered size already fits both. */
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds, const juce::Rectangle<int>& limits,
                      bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight) override;
};
} // namespace vyre
