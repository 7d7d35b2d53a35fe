// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/formats/lv2/Lv2ParameterRoute.h"

#include <bit>
#include <cmath>
#include <utility>

namespace vyre::lv2
{
namespace
{
    thread_local bool deliveringHostValue = false;

    // A post packs its number above the value's bits.
    constexpr int numberShift = 32;

    uint32_t numberOf (uint64_t post) noexcept
    {
        return static_cast<uint32_t> (post >> numberShift);
    }

    float valueOf (uint64_t post) noexcept
    {
        return std::bit_cast<float> (static_cast<uint32_t> (post));
    }

    uint64_t nextPost (uint64_t previous, float value) noexcept
    {
        const uint64_t number = numberOf (previous) + 1u; // wraps: only equality matters
        return (number << numberShift) | std::bit_cast<uint32_t> (value);
    }
} // namespace

ParameterRoute::ParameterRoute (juce::AudioProcessorValueTreeState& publicTree)
{
    for (size_t i = 0; i < slots.size(); ++i)
    {
        const auto* id = parameterPorts()[i].parameterId;
        slots[i].parameter = publicTree.getParameter (id);
        slots[i].rawValue = publicTree.getRawParameterValue (id);
        slots[i].parameter->addListener (this);
    }
}

ParameterRoute::~ParameterRoute()
{
    for (auto& slot : slots)
        slot.parameter->removeListener (this);
}

void ParameterRoute::connect (uint32_t parameterIndex, const float* port) noexcept
{
    slots[parameterIndex].port = port;
}

float ParameterRoute::legalParameterValue (const Slot& slot, uint32_t parameterIndex, float portValue) const noexcept
{
    // What the parameter would hold after being set: clamped to its range and snapped to its steps.
    const auto& parameter = *slot.parameter;
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (parameterPorts()[parameterIndex].parameterValue (portValue)));
}

void ParameterRoute::post (Slot& slot, float parameterValue) noexcept
{
    // The audio thread and the editor's port events both post.
    auto previous = slot.post.load();
    while (! slot.post.compare_exchange_weak (previous, nextPost (previous, parameterValue)))
    {
    }
}

void ParameterRoute::readPorts() noexcept
{
    for (uint32_t i = 0; i < slots.size(); ++i)
    {
        auto& slot = slots[i];
        if (slot.port == nullptr || ! std::isfinite (*slot.port))
            continue;

        const auto portValue = *slot.port;
        if (slot.hasLastPortValue && juce::exactlyEqual (portValue, slot.lastPortValue))
            continue;
        const auto adopt = std::exchange (slot.adoptNextPortValue, false);
        slot.hasLastPortValue = true;
        slot.lastPortValue = portValue;
        if (adopt)
            continue;

        // Posted before it is played: a delivery that sets an older value over it then finds this
        // post after its own store, and sets this one too. (Both orders are sequentially consistent.)
        const auto value = legalParameterValue (slot, i, portValue);
        post (slot, value);
        slot.rawValue->store (value);
    }
}

void ParameterRoute::hostSets (uint32_t parameterIndex, float portValue) noexcept
{
    if (parameterIndex < slots.size() && std::isfinite (portValue))
        post (slots[parameterIndex], legalParameterValue (slots[parameterIndex], parameterIndex, portValue));
}

void ParameterRoute::deliver()
{
    const std::scoped_lock lock (deliveryLock);
    const juce::ScopedValueSetter<bool> fromHost (deliveringHostValue, true);
    for (auto& slot : slots)
        if (! slot.inEditorGesture.load (std::memory_order_relaxed))
            deliver (slot);
}

void ParameterRoute::deliver (Slot& slot)
{
    // Until no post came while the last one was being set: a newer one may have been overwritten.
    for (auto post = slot.post.load(); numberOf (post) != slot.deliveredNumber.load(); post = slot.post.load())
    {
        auto& parameter = *slot.parameter;
        const auto normalised = parameter.convertTo0to1 (valueOf (post));
        if (! juce::exactlyEqual (normalised, parameter.getValue()))
            parameter.setValueNotifyingHost (normalised);
        slot.deliveredNumber.store (numberOf (post));
    }
}

void ParameterRoute::forgetPosts (Slot& slot) noexcept
{
    slot.deliveredNumber.store (numberOf (slot.post.load()));
}

void ParameterRoute::followPortsFromNowOn() noexcept
{
    // The ports as they stand now do not overrule the restored state: a host restores its own
    // copy of the port values with the state, and a session from before the ports existed has none.
    for (auto& slot : slots)
    {
        forgetPosts (slot);
        slot.adoptNextPortValue = slot.port == nullptr;
        slot.hasLastPortValue = slot.port != nullptr;
        if (slot.port != nullptr)
            slot.lastPortValue = *slot.port;
    }
}

bool ParameterRoute::isDeliveringHostValue() noexcept
{
    return deliveringHostValue;
}

void ParameterRoute::parameterGestureChanged (int parameterIndex, bool starting)
{
    // What the host sent during a drag are the drag's own values coming back, older than the knob's.
    for (auto& slot : slots)
        if (slot.parameter->getParameterIndex() == parameterIndex)
        {
            slot.inEditorGesture.store (starting, std::memory_order_relaxed);
            if (! starting)
                forgetPosts (slot);
        }
}
} // namespace vyre::lv2
