// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/VyreProcessor.h"
#include "plugin/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <vector>

namespace vyre::test
{
/** A parameter by ID, public tree first, as the chain resolves it. */
inline juce::RangedAudioParameter& parameterById (VyreProcessor& processor, const char* parameterId)
{
    if (auto* parameter = processor.getPublicParameters().getParameter (parameterId))
        return *parameter;
    return *processor.getInternalParameters().getParameter (parameterId);
}

/** The raw value of an ID, public tree first. */
inline float rawValue (VyreProcessor& processor, const juce::String& parameterId)
{
    if (auto* raw = processor.getPublicParameters().getRawParameterValue (parameterId))
        return raw->load();
    return processor.getInternalParameters().getRawParameterValue (parameterId)->load();
}

/** Sets a parameter to a plain (denormalised) value, as a host or the editor would. */
inline void setParameter (VyreProcessor& processor, const char* parameterId, float value)
{
    auto& parameter = parameterById (processor, parameterId);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

/** Every parameter ID, public and internal. */
inline std::vector<juce::RangedAudioParameter*> allParameters (VyreProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> parameters;
    for (auto* tree : { &processor.getPublicParameters(), &processor.getInternalParameters() })
        for (auto* parameter : tree->processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (tree == &processor.getPublicParameters() || ! isPublicParameterId (ranged->paramID))
                    parameters.push_back (ranged);
    return parameters;
}

/** The switch of every stage that can be turned off, in block order. */
inline const std::vector<const char*>& stageSwitches()
{
    namespace id = ParameterIds;
    static const std::vector<const char*> switches { id::inputAutoGainEnabled, id::preDeEsserEnabled, id::lowShelfEnabled,
                                                     id::eq1Enabled, id::eq2Enabled, id::axEnabled,
                                                     id::postDeEsserEnabled, id::chorusEnabled };
    return switches;
}

/** Main buses with the given channel counts (1 or 2). */
inline bool setLayout (VyreProcessor& processor, int inputChannels, int outputChannels)
{
    const auto set = [] (int channels) { return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(); };
    VyreProcessor::BusesLayout layout;
    layout.inputBuses.add (set (inputChannels));
    layout.outputBuses.add (set (outputChannels));
    return processor.setBusesLayout (layout);
}

/** One block through the processor, as the host's audio thread calls it. */
inline void process (VyreProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

/** True when no sample of the buffer is NaN or infinite. */
inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

/** Largest absolute sample over all channels. */
inline float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
    return peak;
}
} // namespace vyre::test
