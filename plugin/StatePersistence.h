#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vyre::state
{
/** Writes both trees as the framework's XML-in-binary block, the internal tree as the root's last child. */
void save (juce::AudioProcessorValueTreeState& publicTree,
           juce::AudioProcessorValueTreeState& internalTree,
           juce::MemoryBlock& destination);

/**
    Restores both trees from a saved block, including the older single-list layout
    and the former dryEnabled switch. Anything that is not such a block changes nothing.
*/
void restore (juce::AudioProcessorValueTreeState& publicTree,
              juce::AudioProcessorValueTreeState& internalTree,
              const void* data,
              int sizeInBytes);
} // namespace vyre::state
