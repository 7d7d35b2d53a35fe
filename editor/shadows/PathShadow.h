// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "editor/shadows/ShadowMask.h"

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>
#include <vector>

namespace vyre::shadows
{
/** One shadow of a path, in the path's own (logical) pixels. */
struct ShadowParameters
{
    juce::Colour colour;     ///< Shadow colour; its alpha is the shadow's opacity.
    int radius = 0;          ///< Blur radius: the Gaussian's standard deviation is half of it; 0 or less is a hard edge.
    juce::Point<int> offset; ///< Shift of the shadow from the path.
    int spread = 0;          ///< How far the shadow's shape grows (negative: shrinks) before it is blurred.

    bool operator== (const ShadowParameters&) const = default;
};

/** A shadow length in whole pixels: truncated, and 0 for negative sizes. */
inline int wholeShadowPixels (float size) noexcept
{
    return size > 0.0f ? static_cast<int> (size) : 0;
}

/** One colour cast from the right, the top, the left and the bottom, offset pixels in: an even rim inside a path. */
inline std::vector<ShadowParameters> fromFourSides (juce::Colour colour, int radius, int offset)
{
    return { { colour, radius, { offset, 0 }, 0 },
             { colour, radius, { 0, -offset }, 0 },
             { colour, radius, { -offset, 0 }, 0 },
             { colour, radius, { 0, offset }, 0 } };
}

/** Where a shadow falls: under the path (drop) or inside it (inner). */
enum class ShadowKind
{
    drop,
    inner
};

/**
    The blurred shadows of one path, cached: a repaint with the same path, shadows and pixel
    scale draws one image; anything else re-renders first. Message thread only.
*/
class PathShadow
{
public:
    /** A shadow of this kind made of these shadows, drawn in order. */
    PathShadow (ShadowKind kind, std::initializer_list<ShadowParameters> initialShadows);

    /** Replaces the shadows; the next render re-renders if they differ. */
    void setShadows (std::vector<ShadowParameters> newShadows);
    /** The shadows as last set. */
    const std::vector<ShadowParameters>& getShadows() const noexcept { return shadows; }
    /** Draws the shadows of path into g at g's physical pixel scale (a drop shadow before, an inner shadow after filling the path). */
    void render (juce::Graphics& g, const juce::Path& path);

private:
    void rerender (const juce::Path& path, float pixelScale);
    juce::Rectangle<int> pixelAreaOf (const ShadowParameters& shadow, const juce::Path& pixelPath, float pixelScale) const;
    void renderShadow (const ShadowParameters& shadow, const juce::Path& pixelPath, float pixelScale, bool blendOver);
    void paintRows (juce::Rectangle<int> area, juce::Colour colour, const juce::Image& pathCoverage, bool blendOver);

    ShadowKind kind;
    std::vector<ShadowParameters> shadows;

    // The cache: what was rendered, and the image with its top-left corner in device pixels.
    std::vector<ShadowParameters> renderedShadows;
    juce::Path renderedPath;
    float renderedScale = 0.0f;
    juce::Image image;
    juce::Point<int> imageOrigin;

    ShadowMask mask;
    std::vector<float> levels;
};

/** A drop shadow: the offset, spread and blurred shape of a path, drawn under it. */
class DropShadow : public PathShadow
{
public:
    /** A drop shadow made of these shadows. */
    DropShadow (std::initializer_list<ShadowParameters> initialShadows = {}) : PathShadow (ShadowKind::drop, initialShadows) {}
};

/** An inner shadow: the blurred, offset outside of a path, seen only inside it. */
class InnerShadow : public PathShadow
{
public:
    /** An inner shadow made of these shadows. */
    InnerShadow (std::initializer_list<ShadowParameters> initialShadows = {}) : PathShadow (ShadowKind::inner, initialShadows) {}
};
} // namespace vyre::shadows

/** The names the controls use for the shadow kit. */
namespace melatonin
{
using DropShadow = vyre::shadows::DropShadow;
using InnerShadow = vyre::shadows::InnerShadow;
} // namespace melatonin
