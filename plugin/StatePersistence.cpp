// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/StatePersistence.h"

#include "plugin/Parameters.h"
#include "plugin/Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace vyre::state
{
namespace
{
    const juce::Identifier entryType { "PARAM" };
    const juce::Identifier idAttribute { "id" };
    const juce::Identifier valueAttribute { "value" };
    constexpr const char* formerDryEnabledId = "dryEnabled";

    constexpr juce::uint32 blockMagicNumber = 0x21324356; // "VC2!" in little-endian order
    constexpr int blockHeaderBytes = 8;
    constexpr int lengthFieldOffset = 4;

    /*  The framework's parser loops for ever on a processing instruction followed by text
        inside an element; a saved state holds none but its leading XML declaration.
    */
    bool hasInnerProcessingInstruction (const juce::String& text)
    {
        const auto documentStart = text.length() - text.trimStart().length();
        return text.indexOf (documentStart + 1, "<?") >= 0;
    }

    struct ReadDocument
    {
        std::unique_ptr<juce::XmlElement> xml;
        RestoreResult result;
    };

    /*  The framework's XML-in-binary reader, with checks of its own: text that is not UTF-8
        or that would hang the parser is refused before parsing, and the root must name the
        public tree exactly (the framework's tag check ignores case).
    */
    ReadDocument readDocument (const void* data, int sizeInBytes, const juce::Identifier& rootType)
    {
        if (data == nullptr || sizeInBytes <= blockHeaderBytes || juce::ByteOrder::littleEndianInt (data) != blockMagicNumber)
            return { nullptr, RestoreResult::notASavedBlock };

        const auto storedLength = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, lengthFieldOffset)));
        if (storedLength <= 0)
            return { nullptr, RestoreResult::notASavedBlock };

        const auto* text = static_cast<const char*> (data) + blockHeaderBytes;
        const auto textBytes = std::min (storedLength, sizeInBytes - blockHeaderBytes);
        // The text ends at its terminating 0 byte, as the framework reads it.
        const std::string_view stored (text, static_cast<size_t> (textBytes));
        if (! isUtf8Text (stored.substr (0, stored.find ('\0'))))
            return { nullptr, RestoreResult::textNotUtf8 };

        const auto documentText = juce::String::fromUTF8 (text, textBytes);
        if (hasInnerProcessingInstruction (documentText))
            return { nullptr, RestoreResult::processingInstruction };

        auto xml = juce::parseXML (documentText);
        if (xml == nullptr)
            return { nullptr, RestoreResult::notXml };
        if (xml->getTagName() != rootType.toString())
            return { nullptr, RestoreResult::otherRoot };
        return { std::move (xml), RestoreResult::restored };
    }

    /*  A name given twice (a repeated attribute, or "x" beside "base64:x") is read from its
        first occurrence but saved from its last; keeping only the first saves what was read.
    */
    juce::ValueTree copyWithUniquePropertyNames (const juce::ValueTree& source)
    {
        juce::ValueTree copy { source.getType() };
        for (int i = 0; i < source.getNumProperties(); ++i)
        {
            const auto name = source.getPropertyName (i);
            if (! copy.hasProperty (name))
                copy.setProperty (name, source[name], nullptr);
        }

        for (const auto& child : source)
            copy.appendChild (copyWithUniquePropertyNames (child), nullptr);
        return copy;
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

juce::String describe (RestoreResult result)
{
    switch (result)
    {
        case RestoreResult::restored:              return {};
        case RestoreResult::notASavedBlock:        return "it does not start with a saved state's header";
        case RestoreResult::textNotUtf8:           return "its text is not UTF-8";
        case RestoreResult::processingInstruction: return "its XML holds a processing instruction";
        case RestoreResult::notXml:                return "its text is not XML";
        case RestoreResult::otherRoot:             return juce::String ("its XML root is not \"") + publicTreeType + "\"";
    }
    return {};
}

RestoreResult restore (juce::AudioProcessorValueTreeState& publicTree,
                       juce::AudioProcessorValueTreeState& internalTree,
                       const void* data,
                       int sizeInBytes)
{
    const auto read = readDocument (data, sizeInBytes, publicTree.state.getType());
    if (read.xml == nullptr)
        return read.result;

    const auto document = copyWithUniquePropertyNames (juce::ValueTree::fromXml (*read.xml));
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
    return RestoreResult::restored;
}
} // namespace vyre::state
