// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/VyreProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

using vyre::VyreProcessor;

// Arbitrary bytes go to the state loader of one long-lived processor. Whatever it
// keeps must leave every parameter inside its range, and a save of the result,
// restored again, must change nothing and save the same bytes.
namespace
{
struct Harness
{
    // The parameter trees expect a message manager on the calling thread.
    juce::ScopedJuceInitialiser_GUI juce;
    VyreProcessor processor;
};

Harness& harness()
{
    static Harness instance;
    return instance;
}

void require (bool condition)
{
    if (! condition)
        std::abort();
}

void appendRawValues (juce::AudioProcessorValueTreeState& tree, std::vector<float>& values)
{
    for (auto* parameter : tree.processor.getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
        require (ranged != nullptr);
        const auto value = tree.getRawParameterValue (ranged->paramID)->load();
        const auto range = ranged->getNormalisableRange();
        require (value >= range.start && value <= range.end);
        values.push_back (value);
    }
}

// Every raw value of both trees, each checked against its range.
std::vector<float> checkedRawValues (VyreProcessor& processor)
{
    std::vector<float> values;
    appendRawValues (processor.getPublicParameters(), values);
    appendRawValues (processor.getInternalParameters(), values);
    return values;
}

juce::MemoryBlock save (VyreProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (VyreProcessor& processor, const void* data, std::size_t size)
{
    const auto largestBlock = static_cast<std::size_t> (std::numeric_limits<int>::max());
    processor.setStateInformation (data, static_cast<int> (std::min (size, largestBlock)));
}
} // namespace

// The entry point libFuzzer calls once per input.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& processor = harness().processor;

    restore (processor, data, size);
    const auto values = checkedRawValues (processor);
    const auto saved = save (processor);

    restore (processor, saved.getData(), saved.getSize());
    require (checkedRawValues (processor) == values);
    require (save (processor) == saved);
    return 0;
}
