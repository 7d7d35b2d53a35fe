// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/shadows/PathShadow.h"

#include <algorithm>

namespace vyre::shadows
{
namespace
{
// A blur radius is twice the Gaussian's standard deviation, as in CSS and design tools.
constexpr float sigmaPerRadius = 0.5f;

float sigmaInPixels (const ShadowParameters& shadow, float pixelScale)
{
    return static_cast<float> (std::max (shadow.radius, 0)) * sigmaPerRadius * pixelScale;
}

juce::Point<float> offsetInPixels (const ShadowParameters& shadow, float pixelScale)
{
    return shadow.offset.toFloat() * pixelScale;
}

// The mask's alpha at pixel x of a row.
float levelAt (const ShadowMask::RowPair& rows, size_t x)
{
    return std::clamp (rows.above[x] + rows.weight * (rows.below[x] - rows.above[x]), 0.0f, 1.0f);
}

// The colour's premultiplied channels at an alpha level from 0 to 1.
struct PremultipliedColour
{
    explicit PremultipliedColour (juce::Colour colour)
        : alpha (255.0f * colour.getFloatAlpha()),
          red (static_cast<float> (colour.getRed()) * colour.getFloatAlpha()),
          green (static_cast<float> (colour.getGreen()) * colour.getFloatAlpha()),
          blue (static_cast<float> (colour.getBlue()) * colour.getFloatAlpha())
    {
    }

    static juce::uint32 toByte (float channel, float level) { return static_cast<juce::uint32> (static_cast<int> (channel * level + 0.5f)); }

    // As a 0xAARRGGBB word, the framework's ARGB pixel layout on every desktop platform.
    juce::uint32 packedAt (float level) const
    {
        return (toByte (alpha, level) << 24) | (toByte (red, level) << 16) | (toByte (green, level) << 8) | toByte (blue, level);
    }

    juce::PixelARGB pixelAt (float level) const
    {
        return { static_cast<juce::uint8> (toByte (alpha, level)), static_cast<juce::uint8> (toByte (red, level)),
                 static_cast<juce::uint8> (toByte (green, level)), static_cast<juce::uint8> (toByte (blue, level)) };
    }

    float alpha, red, green, blue;
};

// Interpolates the pixels from begin to end of a row, then packs them: two loops that vectorise.
void writeRun (const ShadowMask::RowPair& rows, int begin, int end, float* levels, juce::uint32* line, const PremultipliedColour& colour)
{
    const auto first = static_cast<size_t> (begin);
    const auto last = static_cast<size_t> (std::max (begin, end));
    for (size_t x = first; x < last; ++x)
        levels[x] = levelAt (rows, x);
    for (size_t x = first; x < last; ++x)
        line[x] = colour.packedAt (levels[x]);
}
} // namespace

PathShadow::PathShadow (ShadowKind shadowKind, std::initializer_list<ShadowParameters> initialShadows)
    : kind (shadowKind), shadows (initialShadows)
{
}

void PathShadow::setShadows (std::vector<ShadowParameters> newShadows)
{
    shadows = std::move (newShadows);
}

void PathShadow::render (juce::Graphics& g, const juce::Path& path)
{
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (shadows.empty() || path.isEmpty() || ! (pixelScale > 0.0f))
        return;

    if (! (path == renderedPath && juce::exactlyEqual (pixelScale, renderedScale) && shadows == renderedShadows))
        rerender (path, pixelScale);

    if (! image.isValid())
        return;

    const juce::Graphics::ScopedSaveState state (g);
    g.setColour (juce::Colours::black); // the image is drawn at the opacity of the current colour
    g.drawImageTransformed (image, juce::AffineTransform::translation (imageOrigin.toFloat()).scaled (1.0f / pixelScale));
}

void PathShadow::rerender (const juce::Path& path, float pixelScale)
{
    renderedPath = path;
    renderedScale = pixelScale;
    renderedShadows = shadows;

    auto pixelPath = path;
    pixelPath.applyTransform (juce::AffineTransform::scale (pixelScale));

    juce::Rectangle<int> area;
    for (const auto& shadow : shadows)
    {
        const auto shadowArea = pixelAreaOf (shadow, pixelPath, pixelScale);
        area = area.isEmpty() ? shadowArea : area.getUnion (shadowArea);
    }

    if (area.isEmpty())
    {
        image = {};
        return;
    }

    // Reused unless a copy of this shadow still shares its pixels.
    if (image.getWidth() != area.getWidth() || image.getHeight() != area.getHeight() || image.getReferenceCount() > 1)
        image = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
    imageOrigin = area.getPosition();

    const auto layered = shadows.size() > 1;
    if (layered)
        image.clear (image.getBounds());

    for (const auto& shadow : shadows)
        renderShadow (shadow, pixelPath, pixelScale, layered);
}

juce::Rectangle<int> PathShadow::pixelAreaOf (const ShadowParameters& shadow, const juce::Path& pixelPath, float pixelScale) const
{
    const auto bounds = pixelPath.getBounds();
    if (kind == ShadowKind::inner)
        return bounds.getSmallestIntegerContainer();

    const auto grownBy = std::max (0.0f, static_cast<float> (shadow.spread) * pixelScale);
    const auto reach = static_cast<float> (ShadowMask::reachInPixels (sigmaInPixels (shadow, pixelScale)));
    return (bounds.expanded (grownBy + reach) + offsetInPixels (shadow, pixelScale)).getSmallestIntegerContainer();
}

// A drop shadow is cast by the grown, offset path; an inner shadow by everything outside the
// shrunk, offset path, and it is then cut to the path itself.
void PathShadow::renderShadow (const ShadowParameters& shadow, const juce::Path& pixelPath, float pixelScale, bool blendOver)
{
    const auto area = pixelAreaOf (shadow, pixelPath, pixelScale);
    if (area.isEmpty())
        return;

    auto castingShape = pixelPath;
    castingShape.applyTransform (juce::AffineTransform::translation (offsetInPixels (shadow, pixelScale)));
    const auto inner = kind == ShadowKind::inner;
    const auto spreadPixels = static_cast<float> (shadow.spread) * pixelScale;
    mask.build (castingShape, inner ? -spreadPixels : spreadPixels, inner, sigmaInPixels (shadow, pixelScale), area);

    juce::Image pathCoverage;
    if (inner)
    {
        pathCoverage = juce::Image (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (pathCoverage);
        g.setColour (juce::Colours::white);
        g.fillPath (pixelPath, juce::AffineTransform::translation (-area.getPosition().toFloat()));
    }

    paintRows (area, shadow.colour, pathCoverage, blendOver);
}

// Writes (or, over earlier shadows, blends) the colour at the mask's alpha into the image,
// cut to the path's coverage when one is given.
void PathShadow::paintRows (juce::Rectangle<int> area, juce::Colour colour, const juce::Image& pathCoverage, bool blendOver)
{
    const auto local = area - imageOrigin;
    juce::Image::BitmapData pixels (image, local.getX(), local.getY(), local.getWidth(), local.getHeight(), juce::Image::BitmapData::readWrite);
    const PremultipliedColour premultiplied (colour);
    const auto width = static_cast<size_t> (area.getWidth());
    levels.resize (width);

    for (int y = 0; y < area.getHeight(); ++y)
    {
        const auto rows = mask.rowPair (y);
        if (! blendOver && ! pathCoverage.isValid())
        {
            // The solid run needs no interpolation: one colour, copied.
            auto* line = reinterpret_cast<juce::uint32*> (pixels.getLinePointer (y));
            writeRun (rows, 0, rows.solidBegin, levels.data(), line, premultiplied);
            std::fill (line + rows.solidBegin, line + rows.solidEnd, premultiplied.packedAt (1.0f));
            writeRun (rows, rows.solidEnd, area.getWidth(), levels.data(), line, premultiplied);
            continue;
        }

        for (size_t x = 0; x < width; ++x)
            levels[x] = levelAt (rows, x);

        if (pathCoverage.isValid())
        {
            const juce::Image::BitmapData coverage (pathCoverage, 0, y, area.getWidth(), 1);
            const auto* covered = coverage.getLinePointer (0);
            for (size_t x = 0; x < width; ++x)
                levels[x] *= static_cast<float> (covered[x]) * (1.0f / 255.0f);
        }

        auto* line = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));
        for (size_t x = 0; x < width; ++x)
        {
            if (blendOver)
                line[x].blend (premultiplied.pixelAt (levels[x]));
            else
                line[x] = premultiplied.pixelAt (levels[x]);
        }
    }
}
} // namespace vyre::shadows
