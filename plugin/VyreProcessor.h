// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "dsp/BypassCrossfade.h"
#include "dsp/LevelMeter.h"
#include "dsp/VocalChain.h"
#include "plugin/ChainParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace vyre
{
/**
    The plug-in as hosts see it: buses, the two parameter trees, bypass, the saved state and
    the values published to the editor. Each processed block runs the vocal chain with the
    settings the parameters hold at the start of the block.
*/
class VyreProcessor final : public juce::AudioProcessor
{
public:
    /** Makes the editor for a processor; the plug-in's entry point supplies the product's own. */
    using EditorFactory = juce::AudioProcessorEditor* (*) (VyreProcessor&);

    /** A processor whose editor comes from the factory, or is the framework's generic one without it. */
    explicit VyreProcessor (EditorFactory editorFactory = nullptr);
    ~VyreProcessor() override;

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
    void processorLayoutsChanged() override;

    /** The host-facing tree: "Mix", "Stereo", "Wet Only", "Output Gain", "Bypass". */
    juce::AudioProcessorValueTreeState& getPublicParameters() noexcept { return publicParameters; }
    /** The hidden tree that voices the chain. */
    juce::AudioProcessorValueTreeState& getInternalParameters() noexcept { return internalParameters; }

    /** Input level in dB (floor -100), published once per block. */
    float getInputLevelDb() const noexcept { return inputMeter.getLevelDb(); }
    /** Output level in dB (floor -100), published once per block. */
    float getOutputLevelDb() const noexcept { return outputMeter.getLevelDb(); }
    /** The last block was bypassed, by the parameter or by the host. */
    bool wasBypassed() const noexcept { return bypassed.load (std::memory_order_relaxed); }
    /** The host's transport was playing at the start of the last block. */
    bool wasHostPlaying() const noexcept { return hostPlaying.load (std::memory_order_relaxed); }

    /** The vocal chain, for inspection by tests and tools. */
    const dsp::VocalChain& getChain() const noexcept { return chain; }

private:
    /** What the host's play head says at the start of a block. */
    struct HostTransport
    {
        bool playing = false;
        std::optional<juce::int64> positionSamples;
    };

    static BusesProperties stereoInAndOut();
    HostTransport readHostTransport() const noexcept;
    void processBlockWithBypass (juce::AudioBuffer<float>& buffer, bool bypassOn) noexcept;
    void followTimeline (const dsp::ChainSettings& settings, const HostTransport& transport, int numSamples) noexcept;
    void copyMonoResultToSecondOutput (juce::AudioBuffer<float>& buffer) const noexcept;
    void mirrorMacro() noexcept;

    EditorFactory makeEditor;
    juce::AudioProcessorGraph innerProcessor;
    juce::AudioProcessorValueTreeState publicParameters;
    juce::AudioProcessorValueTreeState internalParameters;
    ChainParameters chainParameters;

    std::atomic<float>& bypassParameter;
    std::atomic<float>& publicMacro;
    std::atomic<float>& internalMacro;

    dsp::VocalChain chain;
    dsp::BypassCrossfade bypassCrossfade;
    // Where a playing transport should stand at the next block; none while stopped or not reported.
    std::optional<juce::int64> expectedTimelinePosition;
    dsp::LevelMeter inputMeter;
    dsp::LevelMeter outputMeter;

    // A VST3 host asked for a mono output but is given two channels, the mono result on both.
    std::atomic<bool> monoResultOnTwoOutputs { false };
    std::atomic<bool> bypassed { false };
    std::atomic<bool> hostPlaying { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyreProcessor)
};

} // namespace vyre
