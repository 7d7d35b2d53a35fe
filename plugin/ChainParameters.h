// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "dsp/VocalChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace vyre
{
/**
    The parameter table bound to the two trees: each parameter's atomic raw value linked to the
    field of the chain's settings it lands in, resolved once off the audio thread, so that a block
    reads plain atomics and never looks up a string. A parameter both trees hold lands from the
    internal copy, which the processor mirrors from the public one every block.
*/
class ChainParameters
{
public:
    /** Links every parameter the chain reads; the trees must outlive this object. */
    ChainParameters (juce::AudioProcessorValueTreeState& publicTree, juce::AudioProcessorValueTreeState& internalTree);

    /** Every setting at its parameter's current raw value; a switch is on at 0.5 or more. Runs once per block. */
    const dsp::ChainSettings& read() noexcept;

private:
    struct FloatLink
    {
        const std::atomic<float>* raw;
        float* field;
    };

    struct BoolLink
    {
        const std::atomic<float>* raw;
        bool* field;
    };

    dsp::ChainSettings settings;
    std::vector<FloatLink> floatLinks;
    std::vector<BoolLink> boolLinks;

    JUCE_DECLARE_NON_COPYABLE (ChainParameters)
};

/** The raw value of an ID in one tree; throws std::invalid_argument when the tree has no such parameter. */
std::atomic<float>& rawValueIn (juce::AudioProcessorValueTreeState& tree, const juce::String& id);

/** A bool parameter's raw value read as a switch: on at 0.5 or more. */
inline bool isOn (const std::atomic<float>& raw) noexcept
{
    return raw.load (std::memory_order_relaxed) >= 0.5f;
}
} // namespace vyre
