// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/formats/lv2/Lv2ParameterRoute.h"

#include <cmath>
#include <utility>

namespace vyre::lv2
{
namespace
{
    thread_local bool deliveringHostValue = false;
}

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
    slot.pendingValue.store (parameterValue, std::memory_order_relaxed);
    slot.hasPendingValue.store (true, std::memory_order_release);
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

        const auto value = legalParameterValue (slot, i, portValue);
        slot.rawValue->store (value, std::memory_order_relaxed);
        post (slot, value);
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
    {
        if (slot.inEditorGesture.load (std::memory_order_relaxed) || ! slot.hasPendingValue.exchange (false, std::memory_order_acquire))
            continue;

        auto& parameter = *slot.parameter;
        const auto normalised = parameter.convertTo0to1 (slot.pendingValue.load (std::memory_order_relaxed));
        if (! juce::exactlyEqual (normalised, parameter.getValue()))
            parameter.setValueNotifyingHost (normalised);
    }
}

void ParameterRoute::followPortsFromNowOn() noexcept
{
    // The ports as they stand now do not overrule the restored state: a host restores its own
    // copy of the port values with the state, and a session from before the ports existed has none.
    for (auto& slot : slots)
    {
        slot.hasPendingValue.store (false, std::memory_order_relaxed);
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
                slot.hasPendingValue.store (false, std::memory_order_relaxed);
        }
}
} // namespace vyre::lv2
