#include "plugin/StatePersistence.h"

#include "plugin/Parameters.h"

#include <cmath>

namespace vyre::state
{
namespace
{
    const juce::Identifier entryType { "PARAM" };
    const juce::Identifier idAttribute { "id" };
    const juce::Identifier valueAttribute { "value" };
    constexpr const char* formerDryEnabledId = "dryEnabled";

    // The framework's own tag check ignores case; a saved root must name the public tree exactly.
    std::unique_ptr<juce::XmlElement> readDocument (const void* data, int sizeInBytes, const juce::Identifier& rootType)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
        if (xml == nullptr || xml->getTagName() != rootType.toString())
            return {};
        return xml;
    }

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

    // A value that is not a number cannot be limited to a range; it would reach the audio thread as NaN.
    bool hasUsableValue (const juce::ValueTree& entry)
    {
        return entry.hasProperty (valueAttribute) && ! std::isnan (static_cast<float> (entry[valueAttribute]));
    }

    float defaultValueOf (const juce::RangedAudioParameter& parameter)
    {
        return parameter.convertFrom0to1 (parameter.getDefaultValue());
    }

    /*  The framework gives a parameter without a value its default but leaves the entry
        without one when the parameter already sat there, and the next save would lose it.
        Returns whether any entry named the parameter.
    */
    bool giveEntriesAUsableValue (juce::ValueTree& newState, const juce::RangedAudioParameter& parameter)
    {
        auto named = false;
        for (auto entry : newState)
        {
            if (entry[idAttribute].toString() != parameter.paramID)
                continue;

            named = true;
            if (! hasUsableValue (entry))
                entry.setProperty (valueAttribute, defaultValueOf (parameter), nullptr);
        }
        return named;
    }

    // Every parameter of the tree ends up named by an entry with a usable value.
    void completeWithDefaults (const juce::AudioProcessorValueTreeState& tree, juce::ValueTree& newState)
    {
        for (auto* parameter : tree.processor.getParameters())
        {
            const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
            if (ranged == nullptr || giveEntriesAUsableValue (newState, *ranged))
                continue;

            juce::ValueTree entry { entryType };
            entry.setProperty (idAttribute, ranged->paramID, nullptr);
            entry.setProperty (valueAttribute, defaultValueOf (*ranged), nullptr);
            newState.appendChild (entry, nullptr);
        }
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
    const auto xml = readDocument (data, sizeInBytes, publicTree.state.getType());
    if (xml == nullptr)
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

    completeWithDefaults (publicTree, newPublic);
    completeWithDefaults (internalTree, newInternal);

    publicTree.replaceState (newPublic);
    internalTree.replaceState (newInternal);
}
} // namespace vyre::state
