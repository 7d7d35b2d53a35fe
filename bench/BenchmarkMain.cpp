// SPDX-License-Identifier: AGPL-3.0-or-later
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

// Parameter trees expect a message manager on the calling thread.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
