// SPDX-License-Identifier: AGPL-3.0-or-later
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
    // The block the processor is prepared for when the host does not say, and the longest it takes from a host.
    constexpr uint32_t defaultPreparedBlock = 4096;
    constexpr int64_t longestPreparedBlock = 1 << 20;

    /**
        The processor works in place on the outputs, so each output first takes its own channel's
        input. LV2 lets a host give an output any input's buffer: one that holds another channel's
        input is written only after that input has been read, and two channels whose buffers are
        crossed trade their contents.
    */
    void startOutputsAtInputs (const std::array<const float*, maxAudioChannels>& inputs,
                               const std::array<float*, maxAudioChannels>& outputs,
                               uint32_t numChannels, uint32_t frames) noexcept
    {
        // The crossing case below swaps exactly two buffers, so the channel count is held to two.
        static_assert (maxAudioChannels == 2, "only a pair of channels can cross");
        // Crossed means output 0 is input 1's buffer and output 1 is input 0's, so each output
        // already holds the other channel's input.
        const auto crossed = numChannels == 2 && outputs[0] == inputs[1] && outputs[1] == inputs[0];
        // When both inputs share one buffer, all four pointers name that buffer, and the loop
        // below finds every output already at its input and copies nothing.
        if (crossed && inputs[0] != inputs[1])
        {
            // Swapping the two buffers' contents in one pass gives each output its own channel's
            // input without a scratch buffer.
            std::swap_ranges (outputs[0], outputs[0] + frames, outputs[1]);
            return;
        }

        // If output 0 is input 1's buffer, channel 1 is copied first so input 1 is read before
        // channel 0's copy overwrites it. If instead output 1 is input 0's buffer, the usual order
        // 0 then 1 already reads input 0 first.
        const auto secondFirst = numChannels == 2 && outputs[0] == inputs[1];
        for (const auto channel : secondFirst ? std::array<uint32_t, 2> { 1, 0 } : std::array<uint32_t, 2> { 0, 1 })
            if (channel < numChannels && outputs[channel] != inputs[channel])
                std::memmove (outputs[channel], inputs[channel], frames * sizeof (float));
    }

    // Atoms in a sequence or an object each start on an 8-byte boundary.
    constexpr uint32_t paddedAtomSize (uint32_t size) noexcept
    {
        // Rounds up to a multiple of 8: a size of 13 becomes (13 + 7) & ~7 = 16, and 16 stays 16.
        return (size + 7u) & ~7u;
    }
} // namespace

// Members initialise in their declaration order, so map is set before preparedBlockFrom reads it,
// and the processor exists before route takes its public parameters.
Plugin::Plugin (Form form, double sampleRateHz, const LV2_Feature* const* features)
    : ports (portLayout (form)),
      sampleRate (sampleRateHz),
      map (featureData<const LV2_URID_Map> (features, LV2_URID__map)),
      preparedBlock (preparedBlockFrom (features, map)),
      processor (CompactAudioProcessorEditor::create),
      route (processor.getPublicParameters())
{
    // Without a map the URIDs keep their zero-initialised values; readTransport, save and restore
    // all return before using them.
    if (map != nullptr)
    {
        const auto mapUri = [this] (const char* uri) { return map->map (map->handle, uri); };
        // The order here must match the fields of Urids, from atomBlank through stateKey, because
        // the braces fill them by position.
        urids = { mapUri (LV2_ATOM__Blank), mapUri (LV2_ATOM__Object), mapUri (LV2_ATOM__Float), mapUri (LV2_ATOM__Double),
                  mapUri (LV2_ATOM__Int), mapUri (LV2_ATOM__Long), mapUri (LV2_ATOM__String), mapUri (LV2_TIME__Position),
                  mapUri (LV2_TIME__speed), mapUri (LV2_TIME__frame), mapUri (stateKeyUri()) };
    }

    // Layout, play head, rate and block size are set here so the processor is configured before
    // activate calls prepareToPlay.
    processor.setBusesLayout (busesFor (ports));
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (sampleRate, static_cast<int> (preparedBlock));
}

Plugin::~Plugin()
{
    // playHead is declared after processor and so is destroyed first; clearing it keeps the
    // processor from holding a pointer to a destroyed play head.
    processor.setPlayHead (nullptr);
}

juce::AudioProcessor::BusesLayout Plugin::busesFor (PortLayout layout)
{
    // Input and output get the same set: one channel gives mono and two give stereo.
    const auto channels = juce::AudioChannelSet::canonicalChannelSet (static_cast<int> (layout.numAudioChannels));
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (channels);
    buses.outputBuses.add (channels);
    return buses;
}

uint32_t Plugin::preparedBlockFrom (const LV2_Feature* const* features, const LV2_URID_Map* uridMap)
{
    if (uridMap == nullptr)
        return defaultPreparedBlock;

    // The URIs are mapped locally because this runs in the initialiser list, before the
    // constructor body fills urids.
    const auto maxBlock = uridMap->map (uridMap->handle, LV2_BUF_SIZE__maxBlockLength);
    const auto nominalBlock = uridMap->map (uridMap->handle, LV2_BUF_SIZE__nominalBlockLength);
    const auto atomInt = uridMap->map (uridMap->handle, LV2_ATOM__Int);
    const auto atomLong = uridMap->map (uridMap->handle, LV2_ATOM__Long);

    // The meters' ballistics count blocks, so they are timed for the length the host usually runs
    // (which may be far below its longest, as in Ardour); longer blocks the processor runs in pieces.
    int64_t nominal = 0;
    int64_t maximum = 0;
    forEachOption (features, [&] (const LV2_Options_Option& option)
    {
        // Only the nominal and maximum block-length options are read; every other option key is
        // skipped.
        auto* length = option.key == nominalBlock ? &nominal : option.key == maxBlock ? &maximum : nullptr;
        if (length == nullptr)
            return;
        // The type and size must agree, so an option of any other type or size leaves its length
        // at 0.
        if (option.type == atomInt && option.size == sizeof (int32_t))
            *length = *static_cast<const int32_t*> (option.value);
        else if (option.type == atomLong && option.size == sizeof (int64_t))
            *length = *static_cast<const int64_t*> (option.value);
    });
    // The nominal length wins over the maximum. Nominal 256 with maximum 8192 gives 256; maximum
    // 8192 alone gives 8192; maximum 2,000,000 is capped to 1,048,576; neither set, or only
    // non-positive values, gives 4096.
    const auto offered = nominal > 0 ? nominal : maximum;
    return offered > 0 ? static_cast<uint32_t> (std::min<int64_t> (offered, longestPreparedBlock)) : defaultPreparedBlock;
}

void Plugin::connectPort (uint32_t port, void* data) noexcept
{
    // The ranges follow PortLayout. In stereo, ports 0–1 are inputs, 2–3 outputs, 4–8 parameters,
    // then 9 input level, 10 output level and 11 transport. In mono these are 0, 1, 2–6, 7, 8 and
    // 9. A port past the transport is ignored.
    if (port < ports.firstAudioOutputPort())
        audioInputs[port - ports.firstAudioInputPort()] = static_cast<const float*> (data);
    else if (port < ports.firstParameterPort())
        audioOutputs[port - ports.firstAudioOutputPort()] = static_cast<float*> (data);
    else if (const auto parameter = ports.parameterOfPort (port); parameter < numParameterPorts)
        route.connect (parameter, static_cast<const float*> (data));
    else if (port == ports.inputLevelPort())
        inputLevel = static_cast<float*> (data);
    else if (port == ports.outputLevelPort())
        outputLevel = static_cast<float*> (data);
    else if (port == ports.transportPort())
        transport = static_cast<const LV2_Atom_Sequence*> (data);
}

void Plugin::activate()
{
    // Preparing resets the processor's state, so the flag set next makes the first run start from
    // the port values read in that block.
    processor.prepareToPlay (sampleRate, static_cast<int> (preparedBlock));
    startsAtPortValues = true;
}

void Plugin::deactivate()
{
    processor.releaseResources();
}

void Plugin::run (uint32_t frames) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    // Transport events and port values are read before the reset and the processing, so both act
    // on this block.
    readTransport();
    route.readPorts();

    // The values a host set before the first block are where the chain starts, not targets to glide to.
    if (std::exchange (startsAtPortValues, false))
        processor.reset();

    process (frames);
    // Advancing after processing leaves the play head's frame at the start of the next block.
    playHead.advance (frames);

    // A meter port the host left unconnected stays null and is skipped.
    if (inputLevel != nullptr)
        *inputLevel = processor.getInputLevelDb();
    if (outputLevel != nullptr)
        *outputLevel = processor.getOutputLevelDb();
}

void Plugin::readTransport() noexcept
{
    // With no transport port, or no map to recognise its types, the play head keeps its last speed
    // and frame.
    if (transport == nullptr || map == nullptr)
        return;

    // The sequence's events, each padded to 8 bytes; a position object carries the speed and the frame.
    const auto* bytes = reinterpret_cast<const uint8_t*> (transport + 1);
    // The atom size counts the sequence body, so the end is measured from the body.
    const auto* end = reinterpret_cast<const uint8_t*> (&transport->body) + transport->atom.size;
    // The loop stops once a whole event header no longer fits before the end.
    while (bytes + sizeof (LV2_Atom_Event) <= end)
    {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*> (bytes);
        if (const auto update = transportUpdate (event->body))
            applyTransport (*update, event->time.frames);
        // Steps over the 16-byte event header and its body, padded. A 4-byte float body gives 20,
        // rounded to 24.
        bytes += paddedAtomSize (static_cast<uint32_t> (sizeof (LV2_Atom_Event)) + event->body.size);
    }
}

void Plugin::applyTransport (const TransportUpdate& update, int64_t eventFrame) noexcept
{
    // Any non-zero speed, reverse included, counts as playing; exactly 0 is stopped.
    if (update.speed.has_value())
    {
        playHead.speed = *update.speed;
        playHead.playing.store (! juce::exactlyEqual (*update.speed, 0.0), std::memory_order_relaxed);
    }
    // The frame is where the transport stands at the event; the block began that far before it.
    if (update.frame.has_value())
        playHead.frame = static_cast<double> (*update.frame) - static_cast<double> (eventFrame) * playHead.speed;
}

std::optional<Plugin::TransportUpdate> Plugin::transportUpdate (const LV2_Atom& atom) const noexcept
{
    // Both object and blank atoms are read as objects.
    if (atom.type != urids.atomObject && atom.type != urids.atomBlank)
        return std::nullopt;
    const auto& object = reinterpret_cast<const LV2_Atom_Object&> (atom);
    if (object.body.otype != urids.timePosition)
        return std::nullopt;

    TransportUpdate update;
    // Properties start right after the object body's id and type.
    const auto* bytes = reinterpret_cast<const uint8_t*> (&object.body + 1);
    const auto* end = reinterpret_cast<const uint8_t*> (&object.body) + object.atom.size;
    // Each property is a key, a context and a value atom. When a key repeats, the later value
    // wins.
    while (bytes + sizeof (LV2_Atom_Property_Body) <= end)
    {
        const auto* property = reinterpret_cast<const LV2_Atom_Property_Body*> (bytes);
        const auto& value = property->value;
        if (property->key == urids.timeSpeed && value.type == urids.atomFloat)
            update.speed = reinterpret_cast<const LV2_Atom_Float&> (value).body;
        else if (property->key == urids.timeSpeed && value.type == urids.atomDouble)
            update.speed = reinterpret_cast<const LV2_Atom_Double&> (value).body;
        else if (property->key == urids.timeFrame && value.type == urids.atomLong)
            update.frame = reinterpret_cast<const LV2_Atom_Long&> (value).body;
        else if (property->key == urids.timeFrame && value.type == urids.atomInt)
            update.frame = reinterpret_cast<const LV2_Atom_Int&> (value).body;
        // A property's header is 16 bytes plus the value's body: a double gives 16 + 8 = 24, and a
        // float gives 20, padded to 24.
        bytes += paddedAtomSize (static_cast<uint32_t> (sizeof (LV2_Atom_Property_Body)) + value.size);
    }
    // An object with neither speed nor frame still returns an update, and applyTransport then
    // changes nothing.
    return update;
}

void Plugin::process (uint32_t frames) noexcept
{
    const auto numChannels = ports.numAudioChannels;
    // If any channel of the form lacks a buffer, the whole block is skipped and no output is
    // written.
    for (size_t channel = 0; channel < numChannels; ++channel)
        if (audioOutputs[channel] == nullptr || audioInputs[channel] == nullptr)
            return;

    // The processor works in place, so the outputs must hold the inputs before the buffer is
    // pointed at them.
    startOutputsAtInputs (audioInputs, audioOutputs, numChannels, frames);
    // Blocks longer than the prepared size go to the processor whole: it runs them in pieces.
    buffer.setDataToReferTo (audioOutputs.data(), static_cast<int> (numChannels), static_cast<int> (frames));
    processor.processBlock (buffer, midi);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> Plugin::TransportPlayHead::getPosition() const
{
    PositionInfo info;
    info.setIsPlaying (playing.load (std::memory_order_relaxed));
    // No time is reported until a host has sent a frame. llround turns 10,000.6 into 10,001.
    if (frame.has_value())
        info.setTimeInSamples (std::llround (*frame));
    return info;
}

void Plugin::TransportPlayHead::advance (uint32_t frames) noexcept
{
    // At speed 0.5 a 256-frame block moves the frame by 128; at speed 0 it stays put.
    if (frame.has_value())
        *frame += static_cast<double> (frames) * speed;
}

LV2_State_Status Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    // The key and type URIDs come from the map, so there is no state without it.
    if (map == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    // The parameters and the tree the state is made from learn the last port values first.
    route.deliver();
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // The binary state block travels as base64 text so it can be stored as an atom string.
    const auto text = block.toBase64Encoding();
    // The size counts the terminating NUL, hence the + 1.
    return store (handle, urids.stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, urids.atomString,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (map == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    const auto* data = retrieve (handle, urids.stateKey, &size, &type, &flags);
    // A missing key and a wrong type each return their own status, and the processor's state is
    // left unchanged.
    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != urids.atomString)
        return LV2_STATE_ERR_BAD_TYPE;

    juce::MemoryBlock block;
    // strnlen stops at the first NUL or at the stored size, whichever comes first, so stored text
    // with or without a terminator decodes alike.
    if (! block.fromBase64Encoding (juce::String::fromUTF8 (static_cast<const char*> (data), static_cast<int> (strnlen (static_cast<const char*> (data), size)))))
        return LV2_STATE_ERR_UNKNOWN;
    // The processor's state is applied inside route.restore, which is given the call as a
    // callback.
    route.restore ([&] { processor.setStateInformation (block.getData(), static_cast<int> (block.getSize())); });
    return LV2_STATE_SUCCESS;
}
} // namespace vyre::lv2

namespace
{
using vyre::lv2::Plugin;

// One instantiation per form gives each descriptor a plain function that knows its form.
template <vyre::lv2::Form form>
LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
{
    // The instance is owned by the host's handle and freed by the descriptor's cleanup function.
    return new Plugin (form, sampleRate, features);
}

const void* extensionData (const char* uri)
{
    // Captureless lambdas convert to the C function pointers the interface takes; the flags and
    // features arguments are ignored.
    static const LV2_State_Interface state {
        [] (LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*)
        { return static_cast<Plugin*> (instance)->save (store, handle); },
        [] (LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*)
        { return static_cast<Plugin*> (instance)->restore (retrieve, handle); }
    };
    // Only the state interface is offered; any other URI gets null.
    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

template <vyre::lv2::Form form>
const LV2_Descriptor* descriptorOf()
{
    // One static descriptor per form, with its fields in LV2_Descriptor's order: URI, instantiate,
    // connect_port, activate, run, deactivate, cleanup, extension_data.
    static const LV2_Descriptor descriptor {
        vyre::lv2::pluginUri (form),
        instantiate<form>,
        [] (LV2_Handle instance, uint32_t port, void* data) { static_cast<Plugin*> (instance)->connectPort (port, data); },
        [] (LV2_Handle instance) { static_cast<Plugin*> (instance)->activate(); },
        [] (LV2_Handle instance, uint32_t frames) { static_cast<Plugin*> (instance)->run (frames); },
        [] (LV2_Handle instance) { static_cast<Plugin*> (instance)->deactivate(); },
        [] (LV2_Handle instance) { delete static_cast<Plugin*> (instance); },
        extensionData
    };
    return &descriptor;
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // The stereo plug-in first, as it always was.
    using vyre::lv2::Form;
    // Index 0 is stereo and 1 is mono; any other index returns null, which ends the host's
    // enumeration.
    switch (index)
    {
        case 0: return descriptorOf<Form::stereo>();
        case 1: return descriptorOf<Form::mono>();
        default: return nullptr;
    }
}
