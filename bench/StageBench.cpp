#include "BenchmarkCounters.h"
#include "BenchmarkSignals.h"
#include "plugin/AudioProcessor.h"
#include "plugin/Parameters.h"
#include "plugin/StageBindings.h"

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

    AudioProcessor processor;
    vyre::ParameterReader parameters { processor.getPublicParameters(), processor.getInternalParameters() };
    double sampleRate;
    int blockSize;
    juce::dsp::ProcessSpec spec;
    juce::AudioBuffer<float> block;
    int index = 0;
};

template <typename Stage, typename Binding, typename... BindingArguments>
void runStage (benchmark::State& state, BindingArguments... bindingArguments)
{
    StageBenchSetup setup (state);
    Stage stage;
    stage.prepare (setup.spec);
    stage.reset();
    const Binding binding (setup.parameters, bindingArguments...);

    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        setup.nextBlock();
        stage.process (binding.read(), setup.block);
        benchmark::DoNotOptimize (setup.block.getReadPointer (0));
    }
    vyre::bench::reportAudioRate (state, setup.sampleRate, setup.blockSize);
}

void inputAutoGain (benchmark::State& state)
{
    StageBenchSetup setup (state);
    vyre::dsp::InputAutoGain stage;
    stage.prepare (setup.spec);
    const vyre::InputAutoGainBinding binding (setup.parameters);

    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        setup.nextBlock();
        stage.process (binding.read(), setup.block);
        stage.undo (setup.block);
        benchmark::DoNotOptimize (setup.block.getReadPointer (0));
    }
    vyre::bench::reportAudioRate (state, setup.sampleRate, setup.blockSize);
}

void deEsser (benchmark::State& state)
{
    runStage<vyre::dsp::DeEsser, vyre::DeEsserBinding> (state, "pre");
}

void toneEq (benchmark::State& state)
{
    runStage<vyre::dsp::ToneEq, vyre::ToneEqBinding> (state);
}

void axStage (benchmark::State& state)
{
    runStage<vyre::dsp::AxStage, vyre::AxStageBinding> (state);
}

void microPitchDoubler (benchmark::State& state)
{
    runStage<vyre::dsp::MicroPitchDoubler, vyre::MicroPitchDoublerBinding> (state);
}

void outputStage (benchmark::State& state)
{
    StageBenchSetup setup (state);
    vyre::dsp::OutputStage stage;
    stage.prepare (setup.spec);
    stage.reset();
    const vyre::OutputStageBinding binding (setup.parameters);
    juce::AudioBuffer<float> wet (2, setup.blockSize), output (2, setup.blockSize);

    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        setup.nextBlock();
        wet.makeCopyOf (setup.block, true);
        stage.process (binding.read(), wet, setup.block, output, 2);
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
