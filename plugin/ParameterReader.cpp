#include "plugin/ParameterReader.h"

namespace vyre
{
namespace
{
    std::atomic<float>& require (std::atomic<float>* value, const juce::String& id)
    {
        if (value == nullptr)
            throw std::invalid_argument ("unknown parameter ID " + id.toStdString());
        return *value;
    }
} // namespace

ParameterReader::ParameterReader (juce::AudioProcessorValueTreeState& publicTreeToUse,
                                  juce::AudioProcessorValueTreeState& internalTreeToUse) noexcept
    : publicTree (publicTreeToUse), internalTree (internalTreeToUse)
{
}

std::atomic<float>& ParameterReader::raw (const juce::String& id) const
{
    if (auto* value = publicTree.getRawParameterValue (id))
        return *value;
    return internalRaw (id);
}

std::atomic<float>& ParameterReader::publicRaw (const juce::String& id) const
{
    return require (publicTree.getRawParameterValue (id), id);
}

std::atomic<float>& ParameterReader::internalRaw (const juce::String& id) const
{
    return require (internalTree.getRawParameterValue (id), id);
}
} // namespace vyre
