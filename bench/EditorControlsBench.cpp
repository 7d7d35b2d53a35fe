// SPDX-License-Identifier: AGPL-3.0-or-later
// Paint cost of each editor control at its size in the editor's default 800 x 572 window,
// once with the value held (the shadow kit's caches warm) and once with the value moving every frame.
#include "editor/KnobComponent.h"
#include "editor/MeterComponent.h"
#include "editor/SliderComponent.h"
#include "editor/StereoLookAndFeel.h"
#include "visuals/Palette.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace vyre
{
namespace
{
// Sizes at the default window: design sizes x 572 / 1068, rounded.
constexpr int knobSize = 353;
constexpr int outputSliderWidth = 209, outputSliderHeight = 306;
constexpr int meterWidth = 160, meterHeight = 318;
constexpr int stereoSliderWidth = 220, stereoSliderHeight = 20;

void paintFrames (benchmark::State& state, juce::Component& component, const std::function<void (bool)>& nextFrame)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    const auto moving = state.range (0) != 0;
    auto odd = false;

    for (auto _ : state)
    {
        if (moving)
            nextFrame (odd = ! odd);

        juce::Graphics g (image);
        component.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}

void paintKnob (benchmark::State& state)
{
    vyre::KnobComponent knob (Palette::shared());
    knob.setBounds (0, 0, knobSize, knobSize);
    knob.setValue (50.0, juce::dontSendNotification);
    paintFrames (state, knob, [&] (bool odd) { knob.setValue (odd ? 51.0 : 50.0, juce::dontSendNotification); });
}

void paintOutputSlider (benchmark::State& state)
{
    vyre::SliderComponent slider (vyre::SliderComponent::Configuration::outputGain(), Palette::shared());
    slider.setBounds (0, 0, outputSliderWidth, outputSliderHeight);
    paintFrames (state, slider, [&] (bool odd) { slider.setValue (odd ? 0.1 : 0.0, juce::dontSendNotification); });
}

void paintMeter (benchmark::State& state)
{
    vyre::MeterComponent meter (vyre::MeterComponent::Configuration::outputMeter(), Palette::shared());
    meter.setBounds (0, 0, meterWidth, meterHeight);
    meter.setLevels (-6.4f, -100.0f, -3.0f);
    paintFrames (state, meter, [&] (bool odd) { meter.setLevels (odd ? -12.0f : -6.4f, -100.0f, -3.0f); });
}

void paintStereoSlider (benchmark::State& state)
{
    vyre::StereoLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange (0.0, 100.0, 0.1);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setBounds (0, 0, stereoSliderWidth, stereoSliderHeight);
    slider.setValue (20.0, juce::dontSendNotification);
    paintFrames (state, slider, [&] (bool odd) { slider.setValue (odd ? 21.0 : 20.0, juce::dontSendNotification); });
    slider.setLookAndFeel (nullptr);
}
} // namespace

BENCHMARK (paintKnob)->ArgName ("moving")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintOutputSlider)->ArgName ("moving")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintMeter)->ArgName ("moving")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintStereoSlider)->ArgName ("moving")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace vyre
