// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/BandedComponentCache.h"

#include "visuals/DisplayPixels.h"

#include <algorithm>

namespace vyre
{
void BandedComponentCache::attachTo (juce::Component& component)
{
    component.setCachedComponentImage (new BandedComponentCache (component));
}

void BandedComponentCache::paint (juce::Graphics& g)
{
    // The framework's buffering step by step, at the display's pixel scale, drawn pixel for pixel.
    const auto scale = vyre::DisplayPixels::scaleOf (g);
    const auto componentBounds = owner.getLocalBounds();
    const auto imageBounds = componentBounds * scale;
    if (image.getImage().isNull() || image.getImage().getBounds() != imageBounds)
    {
        image.setImage ({ owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, std::max (1, imageBounds.getWidth()),
                          std::max (1, imageBounds.getHeight()), ! owner.isOpaque() });
        validArea.clear();
    }

    if (! validArea.containsRectangle (componentBounds))
    {
        juce::Graphics imageGraphics (image.getImage());
        auto& context = imageGraphics.getInternalContext();
        context.addTransform (juce::AffineTransform::scale (scale));
        for (const auto& valid : validArea)
            context.excludeClipRectangle (valid);
        if (! owner.isOpaque())
        {
            context.setFill (juce::Colours::transparentBlack);
            context.fillRect (componentBounds, true);
            context.setFill (juce::Colours::black);
        }
        owner.paintEntireComponent (imageGraphics, true);
        image.skipTransparentColumns();
    }
    validArea = componentBounds;

    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    image.drawAt (g, {});
}

bool BandedComponentCache::invalidateAll()
{
    validArea.clear();
    return true;
}

bool BandedComponentCache::invalidate (const juce::Rectangle<int>& area)
{
    validArea.subtract (area);
    return true;
}

void BandedComponentCache::releaseResources()
{
    image.setImage ({});
}
} // namespace vyre
