// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace vyre::bench
{
/** The smallest of the repetitions: the machines are shared, so the fastest run is the cost. */
inline double minimum (const std::vector<double>& values)
{
    return *std::min_element (values.begin(), values.end());
}

/** The editor's default and largest window, five repetitions and their minimum, in milliseconds. */
inline void windowSizes (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "width", "height" })
        ->Args ({ 800, 572 })
        ->Args ({ 1920, 1373 })
        ->Unit (benchmark::kMillisecond)
        ->Repetitions (5)
        ->ComputeStatistics ("min", minimum);
}
} // namespace vyre::bench
