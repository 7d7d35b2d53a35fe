#pragma once

#include "plugin/AudioProcessor.h"
#include "plugin/formats/lv2/Lv2MessageLoop.h"
#include "plugin/formats/lv2/Lv2Ports.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <optional>

namespace vyre::lv2
{
/**
    One LV2 instance of the processor. The host's control ports are the five host parameters:
    a port value that changed since the last block is written into its parameter at the start
    of the next block, without allocation, lock or message. The processor's whole state travels
    through LV2 state, in the processor's own saved-state block.
*/
class Plugin
{
public:
    Plugin (double sampleRate, const LV2_Feature* const* features);
    ~Plugin();

    void connectPort (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t frames) noexcept;
    void deactivate();

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    /** The processor, for the editor (through the host's instance access). */
    AudioProcessor& getProcessor() noexcept { return processor; }

    Plugin (const Plugin&) = delete;
    Plugin& operator= (const Plugin&) = delete;

private:
    /** A control port and the parameter it drives. */
    struct ParameterInput
    {
        const float* port = nullptr;
        juce::RangedAudioParameter* parameter = nullptr;
        std::atomic<float>* rawValue = nullptr;
        float lastPortValue = 0.0f;
        bool hasLastPortValue = false;
        bool adoptNextPortValue = false; // after a restore that came before the port was connected
    };

    /** The host's transport as the processor's play head: playing or not. */
    class TransportPlayHead final : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override;
        std::atomic<bool> playing { false };
    };

    static uint32_t maximumBlockFrom (const LV2_Feature* const* features, const LV2_URID_Map& map);
    void applyPortValues() noexcept;
    void readTransport() noexcept;
    std::optional<double> transportSpeed (const LV2_Atom& atom) const noexcept;
    void processChunk (uint32_t offset, uint32_t frames) noexcept;
    void writeParameterValuesToTree();

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    PluginMessageThread messageThread;

    const double sampleRate;
    LV2_URID_Map map;
    uint32_t maximumBlock;
    AudioProcessor processor;
    TransportPlayHead playHead;

    std::array<ParameterInput, numParameterPorts> parameterInputs {};
    std::array<const float*, numAudioChannels> audioInputs {};
    std::array<float*, numAudioChannels> audioOutputs {};
    float* inputLevel = nullptr;
    float* outputLevel = nullptr;
    const LV2_Atom_Sequence* transport = nullptr;

    juce::AudioBuffer<float> buffer; // refers to the host's output buffers, block by block
    juce::MidiBuffer midi;

    struct Urids
    {
        LV2_URID atomBlank, atomObject, atomFloat, atomDouble, atomString, timePosition, timeSpeed, stateKey;
    } urids {};
};
} // namespace vyre::lv2
