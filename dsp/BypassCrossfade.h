// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace vyre::dsp
{
/**
    Bypass around a processing chain that keeps listening while bypassed: the chain runs on a copy
    of every block, so its filters, envelopes and delay lines hold the recent input rather than a
    moment long past. What is heard glides linearly between the input and the chain's output, so
    neither edge of a bypass change jumps. A block wholly inside a bypass is the input untouched.
*/
class BypassCrossfade
{
public:
    /** Either edge glides over this long: short enough to feel immediate, long enough not to click. */
    static constexpr double fadeSeconds = 0.01;

    /** Sizes the copy for pieces of pieceSamples on numChannels channels and sets the glide for the rate. */
    void prepare (double sampleRate, int pieceSamples, int numChannels);
    /** Frees the copy's memory. */
    void release();
    /** Settles at bypassed or processing, with no glide pending. */
    void reset (bool bypassed) noexcept;

    /**
        One block, in place: the chain hears every block, and the buffer ends as the input, the
        chain's output or, while gliding, a blend of the two (NaN and infinity in the input blend as
        0, as the chain reads them). A block longer than the prepared piece runs piece by piece.
    */
    template <typename RunChain>
    void process (bool bypassed, juce::AudioBuffer<float>& buffer, RunChain&& runChain) noexcept
    {
        targetSteps = bypassed ? 0 : fadeSamples;
        if (steps == targetSteps && ! bypassed)
        {
            runChain (buffer);
            return;
        }

        const auto inputCleared = buffer.hasBeenCleared();
        const auto pieceSamples = copy.getNumSamples();
        const auto channels = std::min (buffer.getNumChannels(), copy.getNumChannels());
        const auto numSamples = buffer.getNumSamples();
        if (pieceSamples == 0)
            return;

        for (int start = 0; start < numSamples; start += pieceSamples)
        {
            const auto length = std::min (pieceSamples, numSamples - start);
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), channels, start, length);
            juce::AudioBuffer<float> processed (copy.getArrayOfWritePointers(), channels, length);
            copyPiece (piece, inputCleared, processed);
            runChain (processed);
            blend (piece, processed);
        }
    }

    /** Whether the last block ended wholly on the input. */
    bool isBypassed() const noexcept { return steps == 0; }

private:
    static void copyPiece (const juce::AudioBuffer<float>& piece, bool inputCleared, juce::AudioBuffer<float>& processed) noexcept;
    void blend (juce::AudioBuffer<float>& piece, const juce::AudioBuffer<float>& processed) noexcept;

    juce::AudioBuffer<float> copy;
    int fadeSamples = 1;
    // How far the glide has come: 0 is the input alone, fadeSamples the chain's output alone.
    int steps = 1;
    int targetSteps = 1;
};
} // namespace vyre::dsp
