// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>

namespace vyre::bench
{
/** Reports cost per sample and how many seconds of audio one core processes per second. */
inline void reportAudioRate (benchmark::State& state, double sampleRate, int blockSize)
{
    const auto samples = static_cast<double> (state.iterations()) * blockSize;
    state.counters["s_per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
    state.counters["sample_rate"] = sampleRate;
    state.counters["block_size"] = blockSize;
}

/** Benchmark arguments: sample rate index, block size, and whether Mix 1 / Stereo 100 is set. */
inline void audioArguments (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "rate", "block", "full" });
    for (const long rate : { 48000L, 96000L })
        for (const long block : { 32L, 128L, 512L })
            for (const long full : { 0L, 1L })
                benchmark->Args ({ rate, block, full });
}
} // namespace vyre::bench
