// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "visuals/BandedImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vyre
{
/**
    A component buffered to an image, as Component::setBufferedToImage does, but drawn in bands of
    rows: when the particles below repaint a few small areas of it, only the bands they meet are
    clipped and drawn. The pixels are the same as with the framework's buffering.
*/
class BandedComponentCache final : public juce::CachedComponentImage
{
public:
    /** Buffers the component through a new cache, which the component then owns. */
    static void attachTo (juce::Component& component);

    /** Renders what is no longer valid, then draws the image. */
    void paint (juce::Graphics& g) override;
    /** Everything is rendered again at the next paint. */
    bool invalidateAll() override;
    /** The area (component pixels) is rendered again at the next paint. */
    bool invalidate (const juce::Rectangle<int>& area) override;
    /** Drops the image. */
    void releaseResources() override;

private:
    explicit BandedComponentCache (juce::Component& component) noexcept : owner (component) {}

    juce::Component& owner;
    BandedImage image;
    juce::RectangleList<int> validArea;
};
} // namespace vyre
