// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/VyreProcessor.h"
#include "plugin/formats/lv2/Lv2MessageLoop.h"
#include "plugin/formats/lv2/Lv2ParameterRoute.h"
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
    One LV2 instance of the processor, in one of the bundle's forms. The host's control ports are
    the five host parameters, which reach the processor through the parameter route. The
    processor's whole state travels through LV2 state, in the processor's own saved-state block;
    state and transport need the host's URID map, audio and control ports do not.
*/
class Plugin
{
public:
    Plugin (Form form, double sampleRate, const LV2_Feature* const* features);
    ~Plugin();

    void connectPort (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t frames) noexcept;
    void deactivate();

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    /** The processor, for the editor (through the host's instance access). */
    VyreProcessor& getProcessor() noexcept { return processor; }
    /** Where the host's values reach the parameters, for the editor. */
    ParameterRoute& getParameterRoute() noexcept { return route; }
    /** The ports of this instance's form. */
    PortLayout getPortLayout() const noexcept { return ports; }

    Plugin (const Plugin&) = delete;
    Plugin& operator= (const Plugin&) = delete;

private:
    /** The host's transport as the processor's play head: playing or not, and where, once the host has said. */
    class TransportPlayHead final : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override;
        /** Moves the frame on by a block at the transport's speed. */
        void advance (uint32_t frames) noexcept;

        std::atomic<bool> playing { false };
        double speed = 0.0;
        std::optional<double> frame; // at the start of the next block
    };

    /** What one time:Position object says; a host leaves out what it does not know. */
    struct TransportUpdate
    {
        std::optional<double> speed;
        std::optional<int64_t> frame;
    };

    static uint32_t preparedBlockFrom (const LV2_Feature* const* features, const LV2_URID_Map* map);
    static juce::AudioProcessor::BusesLayout busesFor (PortLayout ports);
    void readTransport() noexcept;
    std::optional<TransportUpdate> transportUpdate (const LV2_Atom& atom) const noexcept;
    void applyTransport (const TransportUpdate& update, int64_t eventFrame) noexcept;
    void process (uint32_t frames) noexcept;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    PluginMessageThread messageThread;

    const PortLayout ports;
    const double sampleRate;
    const LV2_URID_Map* map; // null where the host offers none
    uint32_t preparedBlock; // the host's usual block length where it says
    VyreProcessor processor;
    ParameterRoute route;
    TransportPlayHead playHead;
    bool startsAtPortValues = true; // the first block after activation

    std::array<const float*, maxAudioChannels> audioInputs {};
    std::array<float*, maxAudioChannels> audioOutputs {};
    float* inputLevel = nullptr;
    float* outputLevel = nullptr;
    const LV2_Atom_Sequence* transport = nullptr;

    juce::AudioBuffer<float> buffer; // refers to the host's output buffers, block by block
    juce::MidiBuffer midi;

    struct Urids
    {
        LV2_URID atomBlank, atomObject, atomFloat, atomDouble, atomInt, atomLong, atomString, timePosition, timeSpeed, timeFrame, stateKey;
    } urids {};
};
} // namespace vyre::lv2
