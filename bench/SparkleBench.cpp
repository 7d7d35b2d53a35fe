// SPDX-License-Identifier: AGPL-3.0-or-later
#include "WindowSizes.h"
#include "visuals/SparkleComponent.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace vyre
{
namespace
{
constexpr float frameSeconds = 1.0f / 30.0f;

int countLive (const SparkleComponent& sparkles)
{
    const auto& particles = sparkles.getParticles();
    return static_cast<int> (std::count_if (particles.begin(), particles.end(),
                                            [] (const SparkleComponent::Particle& p) { return p.isLive(); }));
}

// An overlay at the window's size with all 80 particles alive, at full amount and a loud input,
// so that the particles spread furthest and move fastest.
struct FullPool
{
    explicit FullPool (const benchmark::State& state)
        : width (static_cast<int> (state.range (0))), height (static_cast<int> (state.range (1)))
    {
        sparkles.setBounds (0, 0, width, height);
        sparkles.setVisible (true);
        for (int frame = 0; frame < 120; ++frame)
            sparkles.advanceFrame (frameSeconds, targets);
    }

    // Only the spawn rate differs from the product's settings: at 22.5 per second the pool
    // never holds more than about 79 particles.
    static SparkleComponent::Settings crowded()
    {
        SparkleComponent::Settings settings;
        settings.density = 200.0f;
        return settings;
    }

    int width;
    int height;
    SparkleComponent sparkles { Palette::shared(), crowded() };
    const SparkleComponent::Targets targets { -20.0f, 1.0f, 50.0f };
};

// One frame step and one paint into a window-sized image, as the editor's frame callback and
// its repaint do.
void sparkleFrame (benchmark::State& state)
{
    FullPool pool (state);
    juce::Image window (juce::Image::ARGB, pool.width, pool.height, true);
    juce::Graphics g (window);
    pool.sparkles.paint (g);

    auto liveParticles = 0.0;
    for (auto _ : state)
    {
        pool.sparkles.advanceFrame (frameSeconds, pool.targets);
        pool.sparkles.paint (g);
        liveParticles += countLive (pool.sparkles);
        benchmark::ClobberMemory();
    }
    // Every step refills the pool; the few that die in its motion are missing from the paint.
    state.counters["live_particles"] = liveParticles / static_cast<double> (state.iterations());
}

// The same without the framework's final composite: the step, the sprites and the doubling.
void sparkleRender (benchmark::State& state)
{
    FullPool pool (state);
    for (auto _ : state)
    {
        pool.sparkles.advanceFrame (frameSeconds, pool.targets);
        benchmark::DoNotOptimize (pool.sparkles.renderFrame());
    }
}
} // namespace

BENCHMARK (sparkleFrame)->Apply (vyre::bench::windowSizes);
BENCHMARK (sparkleRender)->Apply (vyre::bench::windowSizes);
} // namespace vyre
