// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vyre::state
{
/** Writes both trees as the framework's XML-in-binary block, the internal tree as the root's last child. */
void save (juce::AudioProcessorValueTreeState& publicTree,
           juce::AudioProcessorValueTreeState& internalTree,
           juce::MemoryBlock& destination);

/** Whether restore() took a block, or why it refused it. */
enum class RestoreResult
{
    restored,
    notASavedBlock,        // too short, another magic number or a length of 0 or less
    textNotUtf8,           // broken or cut-short UTF-8 sequences
    processingInstruction, // one inside the document, which would hang the framework's parser
    notXml,
    otherRoot              // well-formed, but its root is not the public tree
};

/** Why a block was refused, as a few words for a message ("its text is not UTF-8"); empty for a restored block. */
juce::String describe (RestoreResult result);

/**
    Restores both trees from a saved block, including the older single-list layout
    and the former dryEnabled switch. Anything that is not such a block changes nothing.
    The one reader of state bytes from outside: it parses the block once and says whether it took it.
*/
RestoreResult restore (juce::AudioProcessorValueTreeState& publicTree,
                       juce::AudioProcessorValueTreeState& internalTree,
                       const void* data,
                       int sizeInBytes);
} // namespace vyre::state
