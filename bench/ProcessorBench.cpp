// SPDX-License-Identifier: AGPL-3.0-or-later
#include "BenchmarkCounters.h"
#include "BenchmarkSignals.h"
#include "plugin/VyreProcessor.h"
#include "plugin/Parameters.h"

using vyre::VyreProcessor;

namespace
{
void setParameter (VyreProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getPublicParameters().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void wholeProcessor (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    const auto blockSize = static_cast<int> (state.range (1));

    VyreProcessor processor;
    if (state.range (2) != 0)
    {
        setParameter (processor, vyre::ParameterIds::vyreAmount, 1.0f);
        setParameter (processor, vyre::ParameterIds::microPitchMacro, 100.0f);
    }
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int index = 0;
    for (auto _ : state)
    {
        vyre::bench::fillVoiceBlock (block, index++);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    vyre::bench::reportAudioRate (state, sampleRate, blockSize);
}
} // namespace

BENCHMARK (wholeProcessor)->Apply (vyre::bench::audioArguments);
