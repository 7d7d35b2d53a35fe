// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/formats/lv2/Lv2Ports.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace vyre::lv2
{
/**
    The one way a host's values reach the five parameters. The audio thread hands a changed port
    value over with atomic stores alone: into a numbered post, and into the raw value the chain
    reads, so that the block which sees it plays it. Off the audio thread (the editor's idle
    calls, a save) the newest post is set on its parameter with notification, so that the
    editor's controls and the value tree learn it as they learn any change, the tree under its
    own lock. Setting a parameter writes its raw value too, so a value the audio thread posted
    meanwhile is set after it: the newest value always plays. A restored state replaces the
    values on the same side.
*/
class ParameterRoute final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterRoute (juce::AudioProcessorValueTreeState& publicTree);
    ~ParameterRoute() override;

    /** Audio thread (or before the first block): the host's buffer for a parameter's port. */
    void connect (uint32_t parameterIndex, const float* port) noexcept;

    /** Audio thread: each port value that changed since the last call goes to the chain and waits for delivery. */
    void readPorts() noexcept;

    /** Any thread: a value the host reports for a port (the editor's port events). */
    void hostSets (uint32_t parameterIndex, float portValue) noexcept;

    /**
        Not the audio thread: sets the waiting values on the parameters, notifying their listeners.
        A parameter the editor is dragging keeps the drag's value.
    */
    void deliver();

    /** Not the audio thread, never while a block runs: replaces every value with a restored state's. */
    template <typename RestoreState>
    void restore (RestoreState&& restoreState)
    {
        const std::scoped_lock lock (deliveryLock);
        restoreState();
        followPortsFromNowOn();
    }

    /** True while this thread sets a host's value on a parameter: the editor does not send it back. */
    static bool isDeliveringHostValue() noexcept;

    ParameterRoute (const ParameterRoute&) = delete;
    ParameterRoute& operator= (const ParameterRoute&) = delete;

private:
    struct Slot
    {
        juce::RangedAudioParameter* parameter = nullptr;
        std::atomic<float>* rawValue = nullptr;
        const float* port = nullptr;

        // Audio thread only.
        float lastPortValue = 0.0f;
        bool hasLastPortValue = false;
        bool adoptNextPortValue = false; // after a restore that came before the port was connected

        // The last post: its number and the parameter's value (legal for its range), read together.
        std::atomic<uint64_t> post { 0 };
        std::atomic<uint32_t> deliveredNumber { 0 };
        std::atomic<bool> inEditorGesture { false };
    };
    static_assert (std::atomic<uint64_t>::is_always_lock_free, "the audio thread posts without a lock");

    float legalParameterValue (const Slot& slot, uint32_t parameterIndex, float portValue) const noexcept;
    static void post (Slot& slot, float parameterValue) noexcept;
    static void deliver (Slot& slot);
    static void forgetPosts (Slot& slot) noexcept;
    void followPortsFromNowOn() noexcept;

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool starting) override;

    std::array<Slot, numParameterPorts> slots;
    std::mutex deliveryLock;
};
} // namespace vyre::lv2
