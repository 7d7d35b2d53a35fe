#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace vyre
{
/**
    Resolves parameter IDs to their atomic raw values once, off the audio thread,
    so that the block reads plain atomics and never looks up a string.
*/
class ParameterReader
{
public:
    /** Reads from both trees; they must outlive the reader. */
    ParameterReader (juce::AudioProcessorValueTreeState& publicTree, juce::AudioProcessorValueTreeState& internalTree) noexcept;

    /** The raw value of an ID: the public tree's if it holds the ID, else the internal tree's. */
    std::atomic<float>& raw (const juce::String& id) const;
    /** The raw value of an ID in the public tree only. */
    std::atomic<float>& publicRaw (const juce::String& id) const;
    /** The raw value of an ID in the internal tree only. */
    std::atomic<float>& internalRaw (const juce::String& id) const;

private:
    juce::AudioProcessorValueTreeState& publicTree;
    juce::AudioProcessorValueTreeState& internalTree;
};

/** A raw parameter value as the chain reads it. */
inline float read (const std::atomic<float>& value) noexcept
{
    return value.load (std::memory_order_relaxed);
}

/** A bool parameter is on at a raw value of 0.5 or more. */
inline bool readOn (const std::atomic<float>& value) noexcept
{
    return read (value) >= 0.5f;
}
} // namespace vyre
