#include "plugin/formats/lv2/Lv2Plugin.h"
#include "plugin/formats/lv2/Lv2Features.h"

#include "editor/CompactAudioProcessorEditor.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace vyre::lv2
{
namespace
{
    // The block the processor is prepared for when the host does not say.
    constexpr uint32_t defaultMaximumBlock = 4096;

    // Atoms in a sequence or an object each start on an 8-byte boundary.
    constexpr uint32_t paddedAtomSize (uint32_t size) noexcept
    {
        return (size + 7u) & ~7u;
    }
} // namespace

Plugin::Plugin (double sampleRateHz, const LV2_Feature* const* features)
    : sampleRate (sampleRateHz),
      map (*featureData<LV2_URID_Map> (features, LV2_URID__map)),
      maximumBlock (maximumBlockFrom (features, map)),
      processor (CompactAudioProcessorEditor::create)
{
    const auto mapUri = [this] (const char* uri) { return map.map (map.handle, uri); };
    urids = { mapUri (LV2_ATOM__Blank), mapUri (LV2_ATOM__Object), mapUri (LV2_ATOM__Float), mapUri (LV2_ATOM__Double),
              mapUri (LV2_ATOM__String), mapUri (LV2_TIME__Position), mapUri (LV2_TIME__speed), mapUri (stateKeyUri()) };

    auto& tree = processor.getPublicParameters();
    for (size_t i = 0; i < parameterInputs.size(); ++i)
    {
        const auto* id = parameterPorts()[i].parameterId;
        parameterInputs[i].parameter = tree.getParameter (id);
        parameterInputs[i].rawValue = tree.getRawParameterValue (id);
    }

    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (sampleRate, static_cast<int> (maximumBlock));
}

Plugin::~Plugin()
{
    processor.setPlayHead (nullptr);
}

uint32_t Plugin::maximumBlockFrom (const LV2_Feature* const* features, const LV2_URID_Map& uridMap)
{
    const auto* options = featureData<const LV2_Options_Option> (features, LV2_OPTIONS__options);
    if (options == nullptr)
        return defaultMaximumBlock;

    const auto maxBlock = uridMap.map (uridMap.handle, LV2_BUF_SIZE__maxBlockLength);
    const auto nominalBlock = uridMap.map (uridMap.handle, LV2_BUF_SIZE__nominalBlockLength);
    const auto atomInt = uridMap.map (uridMap.handle, LV2_ATOM__Int);
    const auto atomLong = uridMap.map (uridMap.handle, LV2_ATOM__Long);

    int64_t largest = 0;
    for (const auto* option = options; option->key != 0; ++option)
    {
        if (option->key != maxBlock && option->key != nominalBlock)
            continue;
        if (option->type == atomInt && option->size == sizeof (int32_t))
            largest = std::max<int64_t> (largest, *static_cast<const int32_t*> (option->value));
        else if (option->type == atomLong && option->size == sizeof (int64_t))
            largest = std::max<int64_t> (largest, *static_cast<const int64_t*> (option->value));
    }
    return largest > 0 ? static_cast<uint32_t> (std::min<int64_t> (largest, 1 << 20)) : defaultMaximumBlock;
}

void Plugin::connectPort (uint32_t port, void* data) noexcept
{
    if (port >= firstAudioInputPort && port < firstAudioInputPort + numAudioChannels)
        audioInputs[port - firstAudioInputPort] = static_cast<const float*> (data);
    else if (port >= firstAudioOutputPort && port < firstAudioOutputPort + numAudioChannels)
        audioOutputs[port - firstAudioOutputPort] = static_cast<float*> (data);
    else if (port >= firstParameterPort && port < firstParameterPort + numParameterPorts)
        parameterInputs[port - firstParameterPort].port = static_cast<const float*> (data);
    else if (port == inputLevelPort)
        inputLevel = static_cast<float*> (data);
    else if (port == outputLevelPort)
        outputLevel = static_cast<float*> (data);
    else if (port == transportPort)
        transport = static_cast<const LV2_Atom_Sequence*> (data);
}

void Plugin::activate()
{
    processor.prepareToPlay (sampleRate, static_cast<int> (maximumBlock));
}

void Plugin::deactivate()
{
    processor.releaseResources();
}

void Plugin::run (uint32_t frames) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    readTransport();
    applyPortValues();

    // A host may run longer blocks than it announced: they go through in prepared-size pieces.
    for (uint32_t offset = 0; offset < frames; offset += maximumBlock)
        processChunk (offset, std::min (maximumBlock, frames - offset));

    if (inputLevel != nullptr)
        *inputLevel = processor.getInputLevelDb();
    if (outputLevel != nullptr)
        *outputLevel = processor.getOutputLevelDb();
}

void Plugin::applyPortValues() noexcept
{
    for (size_t i = 0; i < parameterInputs.size(); ++i)
    {
        auto& input = parameterInputs[i];
        if (input.port == nullptr || ! std::isfinite (*input.port))
            continue;

        const auto portValue = *input.port;
        if (input.hasLastPortValue && juce::exactlyEqual (portValue, input.lastPortValue))
            continue;
        const auto adopt = std::exchange (input.adoptNextPortValue, false);
        input.hasLastPortValue = true;
        input.lastPortValue = portValue;
        if (adopt)
            continue;

        // The raw value is what the chain reads; the tree catches up when the state is saved.
        auto& parameter = *input.parameter;
        parameter.setValue (parameter.convertTo0to1 (parameterPorts()[i].parameterValue (portValue)));
        input.rawValue->store (parameter.convertFrom0to1 (parameter.getValue()), std::memory_order_relaxed);
    }
}

void Plugin::readTransport() noexcept
{
    if (transport == nullptr)
        return;

    // The sequence's events, each padded to 8 bytes; a position object carries the speed.
    const auto* bytes = reinterpret_cast<const uint8_t*> (transport + 1);
    const auto* end = reinterpret_cast<const uint8_t*> (&transport->body) + transport->atom.size;
    while (bytes + sizeof (LV2_Atom_Event) <= end)
    {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*> (bytes);
        if (const auto speed = transportSpeed (event->body))
            playHead.playing.store (! juce::exactlyEqual (*speed, 0.0), std::memory_order_relaxed);
        bytes += paddedAtomSize (static_cast<uint32_t> (sizeof (LV2_Atom_Event)) + event->body.size);
    }
}

std::optional<double> Plugin::transportSpeed (const LV2_Atom& atom) const noexcept
{
    if (atom.type != urids.atomObject && atom.type != urids.atomBlank)
        return std::nullopt;
    const auto& object = reinterpret_cast<const LV2_Atom_Object&> (atom);
    if (object.body.otype != urids.timePosition)
        return std::nullopt;

    const auto* bytes = reinterpret_cast<const uint8_t*> (&object.body + 1);
    const auto* end = reinterpret_cast<const uint8_t*> (&object.body) + object.atom.size;
    while (bytes + sizeof (LV2_Atom_Property_Body) <= end)
    {
        const auto* property = reinterpret_cast<const LV2_Atom_Property_Body*> (bytes);
        if (property->key == urids.timeSpeed)
        {
            if (property->value.type == urids.atomFloat)
                return reinterpret_cast<const LV2_Atom_Float&> (property->value).body;
            if (property->value.type == urids.atomDouble)
                return reinterpret_cast<const LV2_Atom_Double&> (property->value).body;
        }
        bytes += paddedAtomSize (static_cast<uint32_t> (sizeof (LV2_Atom_Property_Body)) + property->value.size);
    }
    return std::nullopt;
}

void Plugin::processChunk (uint32_t offset, uint32_t frames) noexcept
{
    std::array<float*, numAudioChannels> channels {};
    for (size_t channel = 0; channel < numAudioChannels; ++channel)
    {
        auto* output = audioOutputs[channel];
        const auto* input = audioInputs[channel];
        if (output == nullptr || input == nullptr)
            return;
        // The processor works in place; a host may already have given the same buffer for both.
        if (output != input)
            std::memmove (output + offset, input + offset, frames * sizeof (float));
        channels[channel] = output + offset;
    }

    buffer.setDataToReferTo (channels.data(), static_cast<int> (numAudioChannels), static_cast<int> (frames));
    processor.processBlock (buffer, midi);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> Plugin::TransportPlayHead::getPosition() const
{
    PositionInfo info;
    info.setIsPlaying (playing.load (std::memory_order_relaxed));
    return info;
}

void Plugin::writeParameterValuesToTree()
{
    // The audio thread writes host values straight into the parameters; the tree that the saved
    // state is made from learns them here.
    auto& tree = processor.getPublicParameters();
    for (const auto& input : parameterInputs)
    {
        auto entry = tree.state.getChildWithProperty ("id", input.parameter->getParameterID());
        const auto value = input.rawValue->load (std::memory_order_relaxed);
        if (entry.isValid() && ! juce::exactlyEqual (static_cast<float> (entry.getProperty ("value")), value))
            entry.setProperty ("value", value, nullptr);
    }
}

LV2_State_Status Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    writeParameterValuesToTree();
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto text = block.toBase64Encoding();
    return store (handle, urids.stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, urids.atomString,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    const auto* data = retrieve (handle, urids.stateKey, &size, &type, &flags);
    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != urids.atomString)
        return LV2_STATE_ERR_BAD_TYPE;

    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (juce::String::fromUTF8 (static_cast<const char*> (data), static_cast<int> (strnlen (static_cast<const char*> (data), size)))))
        return LV2_STATE_ERR_UNKNOWN;
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    // The ports as they stand now do not overrule the restored state: a host restores its own
    // copy of the port values with the state, and a session from before the ports existed has none.
    for (auto& input : parameterInputs)
    {
        input.adoptNextPortValue = input.port == nullptr;
        if (input.port != nullptr)
        {
            input.hasLastPortValue = true;
            input.lastPortValue = *input.port;
        }
    }
    return LV2_STATE_SUCCESS;
}
} // namespace vyre::lv2

namespace
{
using vyre::lv2::Plugin;

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
{
    if (vyre::lv2::featureData<LV2_URID_Map> (features, LV2_URID__map) == nullptr)
        return nullptr;
    return new Plugin (sampleRate, features);
}

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state {
        [] (LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*)
        { return static_cast<Plugin*> (instance)->save (store, handle); },
        [] (LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*)
        { return static_cast<Plugin*> (instance)->restore (retrieve, handle); }
    };
    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const LV2_Descriptor descriptor {
        vyre::lv2::pluginUri(),
        instantiate,
        [] (LV2_Handle instance, uint32_t port, void* data) { static_cast<Plugin*> (instance)->connectPort (port, data); },
        [] (LV2_Handle instance) { static_cast<Plugin*> (instance)->activate(); },
        [] (LV2_Handle instance, uint32_t frames) { static_cast<Plugin*> (instance)->run (frames); },
        [] (LV2_Handle instance) { static_cast<Plugin*> (instance)->deactivate(); },
        [] (LV2_Handle instance) { delete static_cast<Plugin*> (instance); },
        extensionData
    };
    return index == 0 ? &descriptor : nullptr;
}
