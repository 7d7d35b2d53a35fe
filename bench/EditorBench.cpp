// SPDX-License-Identifier: AGPL-3.0-or-later
#include "WindowSizes.h"
#include "editor/CompactAudioProcessorEditor.h"
#include "plugin/VyreProcessor.h"
#include "plugin/Parameters.h"
#include "testkit/TemporaryHome.h"
#include "visuals/SparkleComponent.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vyre
{
namespace
{
namespace id = vyre::ParameterIds;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr float voiceLevel = 0.1f;
// Steps a little slower than the editor's 30 per second, so that every call is a step.
constexpr double frameSeconds = 0.04;
constexpr int warmUpFrames = 150;

// The window at the default and the largest size, on a display of the given scale (in percent),
// with the processor running at the given Mix.
struct Window
{
    Window (const benchmark::State& state, float mix)
        : width (static_cast<int> (state.range (0))), height (static_cast<int> (state.range (1))),
          scale (static_cast<float> (state.range (2)) / 100.0f)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        setParameter (id::vyreAmount, mix);
        setParameter (id::microPitchMacro, 40.0f);
        editor.reset (dynamic_cast<CompactAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        editor->setSize (width, height);
        for (int frame = 0; frame < warmUpFrames; ++frame)
            step();
        // The first paint fills every cache; the timed frames are the ones that follow.
        paint (juce::Rectangle<int> (width, height));
    }

    // The window painted within the area (window units) onto the display's pixels, clipped as a
    // window's peer clips: to the area in the display's pixels, before the scale.
    void paint (const juce::RectangleList<int>& area)
    {
        juce::RectangleList<int> pixels;
        for (const auto& rectangle : area)
            pixels.add ((rectangle.toFloat() * scale).getSmallestIntegerContainer());
        juce::Graphics g (image);
        g.reduceClipRegion (pixels);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor->paintEntireComponent (g, true);
    }

    ~Window() { processor.editorBeingDeleted (editor.get()); }

    void setParameter (const char* parameterId, float value)
    {
        auto& parameter = *processor.getPublicParameters().getParameter (parameterId);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    }

    // One block of a steady tone, then the frame callback.
    void step()
    {
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (channel, i, voiceLevel * (i % 64 < 32 ? 1.0f : -1.0f));
        processor.processBlock (block, midi);
        time += frameSeconds;
        editor->frameCallback (time, true);
    }

    // One step, then the repaint that the particles ask for, clipped to their areas as a window's
    // repaint is. Not inlined, so that a profiler can tell the frames from the set-up.
    [[gnu::noinline]] void animateFrame();

    vyre::test::TemporaryHome home;
    int width;
    int height;
    float scale;
    VyreProcessor processor { CompactAudioProcessorEditor::create };
    std::unique_ptr<CompactAudioProcessorEditor> editor;
    juce::Image image { juce::Image::ARGB, juce::roundToInt (scale * static_cast<float> (width)),
                        juce::roundToInt (scale * static_cast<float> (height)), true };
    juce::AudioBuffer<float> block { 2, blockSize };
    juce::MidiBuffer midi;
    double time = 1.0;
};

// The areas the particles asked to repaint in the last step, in the window's coordinates.
juce::RectangleList<int> particleRepaints (const CompactAudioProcessorEditor& editor)
{
    juce::RectangleList<int> areas;
    for (auto* child : editor.getChildren())
        if (const auto* sparkles = dynamic_cast<const SparkleComponent*> (child))
            for (const auto& area : sparkles->getRepaintedAreas())
                areas.add (area + sparkles->getPosition());
    return areas;
}

void Window::animateFrame()
{
    step();
    paint (particleRepaints (*editor));
}

// One animation step of the whole window at Mix 50: the frame callback, then the repaint that the
// particles ask for, clipped to their areas as a window's repaint is.
void editorFrame (benchmark::State& state)
{
    Window window (state, 0.5f);
    for (auto _ : state)
    {
        window.animateFrame();
        benchmark::ClobberMemory();
    }
}

// The same window painted once with nothing moving (Mix 0: no particles).
void editorPaint (benchmark::State& state)
{
    Window window (state, 0.0f);
    for (auto _ : state)
    {
        window.paint (juce::Rectangle<int> (window.width, window.height));
        benchmark::ClobberMemory();
    }
}
} // namespace

// The default and the largest window at a display scale of 1, and the default one at scales of
// 1.5 and 2, five repetitions and their minimum, in milliseconds.
void windowsOnDisplays (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "width", "height", "scalePercent" })
        ->Args ({ 800, 572, 100 })
        ->Args ({ 1920, 1373, 100 })
        ->Args ({ 800, 572, 150 })
        ->Args ({ 800, 572, 200 })
        ->Unit (benchmark::kMillisecond)
        ->Repetitions (5)
        ->ComputeStatistics ("min", vyre::bench::minimum);
}

BENCHMARK (editorFrame)->Apply (windowsOnDisplays);
BENCHMARK (editorPaint)->Apply (windowsOnDisplays);
} // namespace vyre
