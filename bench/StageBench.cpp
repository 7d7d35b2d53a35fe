// SPDX-License-Identifier: AGPL-3.0-or-later
#include "BenchmarkCounters.h"
#include "BenchmarkSignals.h"
#include "plugin/VyreProcessor.h"
#include "plugin/ChainParameters.h"
#include "plugin/Parameters.h"

using vyre::VyreProcessor;

namespace
{
// A processor supplies the parameter trees, so each stage runs at the product's real settings.
struct StageBenchSetup
{
    explicit StageBenchSetup (const benchmark::State& state)
        : sampleRate (static_cast<double> (state.range (0))),
          blockSize (static_cast<int> (state.range (1))),
          spec { sampleRate, static_cast<juce::uint32> (blockSize), 2 },
          block (2, blockSize)
    {
        if (state.range (2) != 0)
        {
            set (vyre::ParameterIds::vyreAmount, 1.0f);
            set (vyre::ParameterIds::microPitchMacro, 100.0f);
            // The doubler reads the internal copy, which the processor mirrors every block.
            processor.getInternalParameters().getRawParameterValue (vyre::ParameterIds::microPitchMacro)->store (100.0f);
        }
    }

    void set (const char* id, float value)
    {
        auto* parameter = processor.getPublicParameters().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void nextBlock() noexcept { vyre::bench::fillVoiceBlock (block, index++); }

    VyreProcessor processor;
    vyre::ChainParameters parameters { processor.getPublicParameters(), processor.getInternalParameters() };
    double sampleRate;
    int blockSize;
    juce::dsp::ProcessSpec spec;
    juce::AudioBuffer<float> block;
    int index = 0;
};

// The settings are read once: reading the parameters every block is timed with the whole processor.
template <typename Stage, typename StageSettings>
void runStage (benchmark::State& state, StageSettings vyre::dsp::ChainSettings::*settingsOf)
{
    StageBenchSetup setup (state);
    Stage stage;
    stage.prepare (setup.spec);
    const auto settings = setup.parameters.read().*settingsOf;

    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        setup.nextBlock();
        stage.process (settings, setup.block);
        benchmark::DoNotOptimize (setup.block.getReadPointer (0));
    }
    vyre::bench::reportAudioRate (state, setup.sampleRate, setup.blockSize);
}

void inputAutoGain (benchmark::State& state)
{
    StageBenchSetup setup (state);
    vyre::dsp::InputAutoGain stage;
    stage.prepare (setup.spec);
    const auto settings = setup.parameters.read().inputAutoGain;

    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        setup.nextBlock();
        stage.process (settings, setup.block);
        stage.undo (setup.block);
        benchmark::DoNotOptimize (setup.block.getReadPointer (0));
    }
    vyre::bench::reportAudioRate (state, setup.sampleRate, setup.blockSize);
}

void deEsser (benchmark::State& state)
{
    runStage<vyre::dsp::DeEsser> (state, &vyre::dsp::ChainSettings::preDeEsser);
}

void toneEq (benchmark::State& state)
{
    runStage<vyre::dsp::ToneEq> (state, &vyre::dsp::ChainSettings::toneEq);
}

void axStage (benchmark::State& state)
{
    runStage<vyre::dsp::AxStage> (state, &vyre::dsp::ChainSettings::axStage);
}

void microPitchDoubler (benchmark::State& state)
{
    runStage<vyre::dsp::MicroPitchDoubler> (state, &vyre::dsp::ChainSettings::microPitchDoubler);
}

void outputStage (benchmark::State& state)
{
    StageBenchSetup setup (state);
    const auto settings = setup.parameters.read().outputStage;
    vyre::dsp::OutputStage stage;
    stage.prepare (setup.spec, settings);
    juce::AudioBuffer<float> wet (2, setup.blockSize), output (2, setup.blockSize);

    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        setup.nextBlock();
        wet.makeCopyOf (setup.block, true);
        stage.process (settings, wet, setup.block, output, 2);
        benchmark::DoNotOptimize (output.getReadPointer (0));
    }
    vyre::bench::reportAudioRate (state, setup.sampleRate, setup.blockSize);
}
} // namespace

BENCHMARK (inputAutoGain)->Apply (vyre::bench::audioArguments);
BENCHMARK (deEsser)->Apply (vyre::bench::audioArguments);
BENCHMARK (toneEq)->Apply (vyre::bench::audioArguments);
BENCHMARK (axStage)->Apply (vyre::bench::audioArguments);
BENCHMARK (microPitchDoubler)->Apply (vyre::bench::audioArguments);
BENCHMARK (outputStage)->Apply (vyre::bench::audioArguments);
