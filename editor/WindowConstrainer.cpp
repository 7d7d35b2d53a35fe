// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/WindowConstrainer.h"

#include "editor/EditorLayout.h"

namespace vyre
{
WindowConstrainer::WindowConstrainer (int minimumWidth, int minimumHeight, int maximumWidth, int maximumHeight)
{
    setSizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    setFixedAspectRatio (EditorLayout::aspectRatio);
}

void WindowConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds, const juce::Rectangle<int>& limits,
                                     bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    const auto width = bounds.getWidth();
    const auto height = bounds.getHeight();
    const auto withinLimits = getMinimumWidth() <= width && width <= getMaximumWidth()
                              && getMinimumHeight() <= height && height <= getMaximumHeight();
    if (withinLimits && EditorLayout::hasDesignProportions (width, height))
        return;

    ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft, isStretchingBottom, isStretchingRight);
}
} // namespace vyre
