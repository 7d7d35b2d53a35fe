// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/ChainParameters.h"

#include "plugin/Parameters.h"

namespace vyre
{
std::atomic<float>& rawValueIn (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    if (auto* raw = tree.getRawParameterValue (id))
        return *raw;
    throw std::invalid_argument ("unknown parameter ID " + id.toStdString());
}

ChainParameters::ChainParameters (juce::AudioProcessorValueTreeState& publicTree, juce::AudioProcessorValueTreeState& internalTree)
{
    for (const auto& definition : parameterTable())
    {
        auto& tree = definition.home == ParameterHome::publicTree ? publicTree : internalTree;
        if (definition.floatField != nullptr)
            floatLinks.push_back ({ &rawValueIn (tree, definition.id), &definition.floatField (settings) });
        if (definition.boolField != nullptr)
            boolLinks.push_back ({ &rawValueIn (tree, definition.id), &definition.boolField (settings) });
    }
}

const dsp::ChainSettings& ChainParameters::read() noexcept
{
    for (const auto& link : floatLinks)
        *link.field = link.raw->load (std::memory_order_relaxed);
    for (const auto& link : boolLinks)
        *link.field = isOn (*link.raw);
    return settings;
}
} // namespace vyre
