#pragma once

#include "dsp/AxStage.h"
#include "dsp/DeEsser.h"
#include "dsp/InputAutoGain.h"
#include "dsp/MicroPitchDoubler.h"
#include "dsp/OutputStage.h"
#include "dsp/ToneEq.h"
#include "plugin/ParameterReader.h"
#include "plugin/StageBindings.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The plug-in: owns both parameter trees, the dry and wet working buffers and
    every stage of the vocal chain, and runs the chain once per block.
*/
class AudioProcessor final : public juce::AudioProcessor
{
public:
    AudioProcessor();
    ~AudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The host-facing tree: "Mix", "Stereo", "Wet Only", "Output Gain", "Bypass". */
    juce::AudioProcessorValueTreeState& getPublicParameters() noexcept { return publicParameters; }
    /** The hidden tree that voices the chain. */
    juce::AudioProcessorValueTreeState& getInternalParameters() noexcept { return internalParameters; }

    /** Input level in dB (floor -100), published once per block. */
    float getInputLevelDb() const noexcept { return outputStage.getInputMeter().getLevelDb(); }
    /** Output level in dB (floor -100), published once per block. */
    float getOutputLevelDb() const noexcept { return outputStage.getOutputMeter().getLevelDb(); }
    /** The last block was bypassed, by the parameter or by the host. */
    bool wasBypassed() const noexcept { return bypassed.load (std::memory_order_relaxed); }
    /** The host's transport was playing at the start of the last block. */
    bool wasHostPlaying() const noexcept { return hostPlaying.load (std::memory_order_relaxed); }

    /** The output stage, for inspection by tests and tools. */
    const vyre::dsp::OutputStage& getOutputStage() const noexcept { return outputStage; }

private:
    static BusesProperties stereoInAndOut();
    bool readHostPlaying() const noexcept;
    void fillWorkingBuffers (const juce::AudioBuffer<float>& buffer, int numOutputChannels) noexcept;
    void mirrorMacro() noexcept;
    void runChain (juce::AudioBuffer<float>& buffer, int numOutputChannels) noexcept;
    void runInputAutoGain() noexcept;
    void sizeWorkingBuffers (int channels, int samples);

    juce::AudioProcessorGraph innerProcessor;
    juce::AudioProcessorValueTreeState publicParameters;
    juce::AudioProcessorValueTreeState internalParameters;
    vyre::ParameterReader parameters;

    std::atomic<float>& bypassParameter;
    std::atomic<float>& publicMacro;
    std::atomic<float>& internalMacro;

    double processorSampleRate = 44100.0;
    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> wetBuffer;

    vyre::dsp::InputAutoGain inputAutoGain;
    vyre::InputAutoGainBinding inputAutoGainBinding;
    vyre::dsp::DeEsser preDeEsser;
    vyre::DeEsserBinding preDeEsserBinding;
    vyre::dsp::DeEsser postDeEsser;
    vyre::DeEsserBinding postDeEsserBinding;
    vyre::dsp::ToneEq toneEq;
    vyre::ToneEqBinding toneEqBinding;
    vyre::dsp::AxStage axStage;
    vyre::AxStageBinding axStageBinding;
    vyre::dsp::MicroPitchDoubler microPitchDoubler;
    vyre::MicroPitchDoublerBinding microPitchDoublerBinding;
    vyre::dsp::OutputStage outputStage;
    vyre::OutputStageBinding outputStageBinding;

    std::atomic<bool> bypassed { false };
    std::atomic<bool> hostPlaying { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessor)
};
