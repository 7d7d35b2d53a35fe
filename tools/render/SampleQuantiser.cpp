// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/SampleQuantiser.h"

#include <algorithm>
#include <cmath>

namespace vyre::render
{
namespace
{
    constexpr int wordBits = 32;
    constexpr juce::int64 ditherSeed = 0x56797265; // any fixed value: renders repeat exactly
} // namespace

SampleQuantiser::SampleQuantiser (int bitsPerSample, bool ditherOn, int numChannels, int maximumBlockSize)
    : stepsPerUnit (std::ldexp (1.0, bitsPerSample - 1)),
      lowestStep (-stepsPerUnit),
      highestStep (stepsPerUnit - 1.0),
      justification (1 << (wordBits - bitsPerSample)),
      dither (ditherOn),
      random (ditherSeed),
      channels (static_cast<size_t> (numChannels), std::vector<int> (static_cast<size_t> (maximumBlockSize))),
      channelPointers (static_cast<size_t> (numChannels) + 1, nullptr)
{
    jassert (bitsPerSample >= 8 && bitsPerSample <= 24);
    for (size_t channel = 0; channel < channels.size(); ++channel)
        channelPointers[channel] = channels[channel].data();
}

const int** SampleQuantiser::quantise (const juce::AudioBuffer<float>& block, int numSamples)
{
    jassert (block.getNumChannels() == static_cast<int> (channels.size()) && numSamples <= static_cast<int> (channels[0].size()));
    for (size_t channel = 0; channel < channels.size(); ++channel)
    {
        const auto* source = block.getReadPointer (static_cast<int> (channel));
        auto& destination = channels[channel];
        for (int i = 0; i < numSamples; ++i)
            destination[static_cast<size_t> (i)] = quantiseSample (source[i]);
    }
    return channelPointers.data();
}

int SampleQuantiser::quantiseSample (float sample)
{
    auto steps = static_cast<double> (sample) * stepsPerUnit;
    if (dither)
        steps += random.nextDouble() - random.nextDouble();
    if (std::isnan (steps))
        steps = 0.0;
    const auto rounded = std::clamp (std::round (steps), lowestStep, highestStep);
    return static_cast<int> (rounded) * justification;
}
} // namespace vyre::render
