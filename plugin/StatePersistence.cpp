#include "plugin/StatePersistence.h"

#include "plugin/Parameters.h"

namespace vyre::state
{
namespace
{
    const juce::Identifier idAttribute { "id" };
    const juce::Identifier valueAttribute { "value" };
    constexpr const char* formerDryEnabledId = "dryEnabled";

    // dryEnabled became wetOnly with the opposite sense.
    void convertFormerDryEnabled (juce::ValueTree& entry)
    {
        if (entry[idAttribute].toString() != formerDryEnabledId)
            return;

        const auto dryEnabled = static_cast<float> (entry[valueAttribute]);
        entry.setProperty (idAttribute, ParameterIds::wetOnly, nullptr);
        entry.setProperty (valueAttribute, 1.0f - dryEnabled, nullptr);
    }

    void appendCopiesOfChildren (const juce::ValueTree& source, juce::ValueTree& destination)
    {
        for (const auto& child : source)
            destination.appendChild (child.createCopy(), nullptr);
    }
} // namespace

void save (juce::AudioProcessorValueTreeState& publicTree,
           juce::AudioProcessorValueTreeState& internalTree,
           juce::MemoryBlock& destination)
{
    auto document = publicTree.copyState();
    auto internalState = internalTree.copyState();
    if (document.isValid())
        document.appendChild (internalState, nullptr);

    if (auto xml = document.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

void restore (juce::AudioProcessorValueTreeState& publicTree,
              juce::AudioProcessorValueTreeState& internalTree,
              const void* data,
              int sizeInBytes)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (publicTree.state.getType()))
        return;

    const auto document = juce::ValueTree::fromXml (*xml);
    juce::ValueTree newPublic { publicTree.state.getType() };
    juce::ValueTree newInternal { internalTree.state.getType() };

    for (const auto& child : document)
    {
        if (child.hasType (internalTree.state.getType()))
        {
            appendCopiesOfChildren (child, newInternal);
            continue;
        }

        auto entry = child.createCopy();
        convertFormerDryEnabled (entry);
        const auto id = entry[idAttribute].toString();
        if (publicTree.getParameter (id) != nullptr)
            newPublic.appendChild (entry, nullptr);
        else
            newInternal.appendChild (entry, nullptr);
    }

    publicTree.replaceState (newPublic);
    internalTree.replaceState (newInternal);
}
} // namespace vyre::state
