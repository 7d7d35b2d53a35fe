// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/shadows/PathShadow.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The four shadows of the amount knob at 660 x 660 pixels, drawn as the knob paints them: after
// a resize by one pixel, so that every shadow renders again; the same into a canvas clipped to
// nothing, which times the rendering alone; and on a repaint from the caches, which only draws.
namespace
{
using vyre::shadows::DropShadow;
using vyre::shadows::InnerShadow;

constexpr int knobSize = 660;

juce::Path circleAbout (juce::Point<float> centre, float radius)
{
    juce::Path path;
    path.addEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
    return path;
}

struct KnobShadows
{
    // The knob's resized(): its paths and shadow parameters for a square of size pixels.
    void layOut (int size)
    {
        const auto centre = juce::Point<float> (static_cast<float> (size) / 2.0f, static_cast<float> (size) / 2.0f);
        const auto radius = 0.405f * static_cast<float> (size);
        outerDisc = circleAbout (centre, radius);
        innerDisc = circleAbout (centre, 0.67195f * radius);
        dot = circleAbout ({}, 0.06434f * radius);
        dotCentre = centre + juce::Point<float> (std::sin (3.4026964f), -std::cos (3.4026964f)) * (0.53002f * radius);

        const auto discRadius = static_cast<int> (0.0646f * radius);
        const auto dotDropRadius = static_cast<int> (0.01615f * radius);
        const auto dotInnerRadius = static_cast<int> (0.0143f * radius);
        outer.setShadows ({ { juce::Colour (0xFFFFD6E3), discRadius, { 0, discRadius }, 0 } });
        inner.setShadows ({ { juce::Colour (0xFFFFE3EB), discRadius, { 0, discRadius }, 0 } });
        dotDrop.setShadows ({ { juce::Colour (0xFFFFE3EB), dotDropRadius, { 0, dotDropRadius }, 0 } });
        dotInner.setShadows ({ { juce::Colour (0xFFC0447F), dotInnerRadius, { 0, dotInnerRadius }, 0 } });
    }

    void paint (juce::Graphics& g)
    {
        outer.render (g, outerDisc);
        inner.render (g, innerDisc);
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::translation (dotCentre));
        dotDrop.render (g, dot);
        dotInner.render (g, dot);
    }

    juce::Path outerDisc, innerDisc, dot;
    juce::Point<float> dotCentre;
    DropShadow outer, inner, dotDrop;
    InnerShadow dotInner;
};

// Resizes by one pixel before every paint, so that every shadow renders again; a canvas clipped
// to nothing leaves only the rendering, without the drawing.
void paintAfterEachResize (benchmark::State& state, bool clipToNothing)
{
    juce::Image canvas (juce::Image::ARGB, knobSize + 1, knobSize + 1, true);
    juce::Graphics g (canvas);
    if (clipToNothing)
        g.reduceClipRegion (juce::Rectangle<int>());
    KnobShadows shadows;
    auto size = knobSize;
    for (auto _ : state)
    {
        size = size == knobSize ? knobSize + 1 : knobSize;
        shadows.layOut (size);
        shadows.paint (g);
        benchmark::ClobberMemory();
    }
}

void knobShadowsRerendered (benchmark::State& state)
{
    paintAfterEachResize (state, false);
}

void knobShadowsRenderedOnly (benchmark::State& state)
{
    paintAfterEachResize (state, true);
}

void knobShadowsCached (benchmark::State& state)
{
    juce::Image canvas (juce::Image::ARGB, knobSize, knobSize, true);
    juce::Graphics g (canvas);
    KnobShadows shadows;
    shadows.layOut (knobSize);
    shadows.paint (g);
    for (auto _ : state)
    {
        shadows.paint (g);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (knobShadowsRerendered)->Unit (benchmark::kMicrosecond);
BENCHMARK (knobShadowsRenderedOnly)->Unit (benchmark::kMicrosecond);
BENCHMARK (knobShadowsCached)->Unit (benchmark::kMicrosecond);
