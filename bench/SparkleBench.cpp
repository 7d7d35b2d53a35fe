#include "visuals/SparkleComponent.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
constexpr float frameSeconds = 1.0f / 30.0f;

int countLive (const SparkleComponent& sparkles)
{
    const auto& particles = sparkles.getParticles();
    return static_cast<int> (std::count_if (particles.begin(), particles.end(),
                                            [] (const SparkleComponent::Particle& p) { return p.isLive(); }));
}

// One frame step and one paint at the window's size, with all 80 particles alive, at full amount
// and a loud input, so that the particles spread furthest and the sprites are drawn largest.
void sparkleFrame (benchmark::State& state)
{
    const auto width = static_cast<int> (state.range (0));
    const auto height = static_cast<int> (state.range (1));

    // Only the spawn rate differs from the product's settings: at 22.5 per second the pool
    // never holds more than about 79 particles.
    SparkleComponent::Settings settings;
    settings.density = 200.0f;
    SparkleComponent sparkles (Palette::shared(), settings);
    sparkles.setBounds (0, 0, width, height);
    sparkles.setVisible (true);

    const SparkleComponent::Targets targets { -20.0f, 1.0f, 50.0f };
    for (int frame = 0; frame < 120; ++frame)
        sparkles.advanceFrame (frameSeconds, targets);

    juce::Image window (juce::Image::ARGB, width, height, true);
    juce::Graphics g (window);
    sparkles.paint (g);

    auto liveParticles = 0.0;
    for (auto _ : state)
    {
        sparkles.advanceFrame (frameSeconds, targets);
        sparkles.paint (g);
        liveParticles += countLive (sparkles);
        benchmark::ClobberMemory();
    }
    // Every step refills the pool; the few that die in its motion are missing from the paint.
    state.counters["live_particles"] = liveParticles / static_cast<double> (state.iterations());
}
} // namespace

BENCHMARK (sparkleFrame)
    ->ArgNames ({ "width", "height" })
    ->Args ({ 800, 572 })
    ->Args ({ 1920, 1373 })
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (5)
    ->ComputeStatistics ("min", [] (const std::vector<double>& values) { return *std::min_element (values.begin(), values.end()); });
