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
    reads plain atomics and never looks up a string. The values are read again only after a tree
    has reported a change, or a writer that stores raw values itself has said so. A parameter both
    trees hold lands from the internal copy, which the processor mirrors from the public one.
*/
class ChainParameters : private juce::AudioProcessorValueTreeState::Listener
{
public:
    /** Links every parameter the chain reads; the trees must outlive this object. */
    ChainParameters (juce::AudioProcessorValueTreeState& publicTree, juce::AudioProcessorValueTreeState& internalTree);
    ~ChainParameters() override;

    /** Every setting at its parameter's current raw value; a switch is on at 0.5 or more. Runs once per block. */
    const dsp::ChainSettings& read() noexcept;
    /** For a writer that stores raw values without the trees' notice: the next read takes them in. Any thread. */
    void noteRawValuesStored() noexcept;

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

    struct Subscription
    {
        juce::AudioProcessorValueTreeState* tree;
        juce::String id;
    };

    void parameterChanged (const juce::String& parameterId, float newValue) override;

    dsp::ChainSettings settings;
    std::vector<FloatLink> floatLinks;
    std::vector<BoolLink> boolLinks;
    std::vector<Subscription> subscriptions;
    // Set after a tree has stored a new value, cleared before the values are read.
    std::atomic<bool> changed { true };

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
