// SPDX-License-Identifier: AGPL-3.0-or-later
#include "BenchmarkCounters.h"
#include "BenchmarkSignals.h"
#include "dsp/FiniteInput.h"

// The processor copies each input channel into its dry and wet buffers once per block.
// These two benchmarks price that copy with and without reading NaN and infinity as 0;
// the difference is what the guard costs per sample.
namespace
{
struct InputCopySetup
{
    explicit InputCopySetup (const benchmark::State& state)
        : sampleRate (static_cast<double> (state.range (0))),
          blockSize (static_cast<int> (state.range (1))),
          input (2, blockSize),
          dry (2, blockSize),
          wet (2, blockSize)
    {
        vyre::bench::fillVoiceBlock (input, 0);
    }

    double sampleRate;
    int blockSize;
    juce::AudioBuffer<float> input;
    juce::AudioBuffer<float> dry;
    juce::AudioBuffer<float> wet;
};

void plainInputCopy (benchmark::State& state)
{
    InputCopySetup setup (state);
    for (auto _ : state)
    {
        for (int channel = 0; channel < setup.input.getNumChannels(); ++channel)
        {
            setup.dry.copyFrom (channel, 0, setup.input, channel, 0, setup.blockSize);
            setup.wet.copyFrom (channel, 0, setup.input, channel, 0, setup.blockSize);
        }
        benchmark::DoNotOptimize (setup.dry.getReadPointer (0));
        benchmark::DoNotOptimize (setup.wet.getReadPointer (1));
        benchmark::ClobberMemory();
    }
    vyre::bench::reportAudioRate (state, setup.sampleRate, setup.blockSize);
}

void guardedInputCopy (benchmark::State& state)
{
    InputCopySetup setup (state);
    for (auto _ : state)
    {
        for (int channel = 0; channel < setup.input.getNumChannels(); ++channel)
            vyre::dsp::copyFiniteOrZero (setup.input.getReadPointer (channel),
                                    setup.dry.getWritePointer (channel),
                                    setup.wet.getWritePointer (channel),
                                    setup.blockSize);
        benchmark::DoNotOptimize (setup.dry.getReadPointer (0));
        benchmark::DoNotOptimize (setup.wet.getReadPointer (1));
        benchmark::ClobberMemory();
    }
    vyre::bench::reportAudioRate (state, setup.sampleRate, setup.blockSize);
}

// The copy does not depend on the settings, so only the default column is measured.
void inputCopyArguments (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "rate", "block", "full" });
    for (const long block : { 32L, 128L, 512L })
        benchmark->Args ({ 48000L, block, 0L });
}
} // namespace

BENCHMARK (plainInputCopy)->Apply (inputCopyArguments);
BENCHMARK (guardedInputCopy)->Apply (inputCopyArguments);
