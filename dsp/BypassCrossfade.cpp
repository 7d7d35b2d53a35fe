// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/BypassCrossfade.h"

#include <cmath>

namespace vyre::dsp
{
namespace
{
    int stepToward (int from, int to, int count) noexcept
    {
        return from < to ? std::min (to, from + count) : std::max (to, from - count);
    }
} // namespace

void BypassCrossfade::prepare (double sampleRate, int pieceSamples, int numChannels)
{
    fadeSamples = std::max (1, static_cast<int> (std::floor (fadeSeconds * sampleRate)));
    copy.setSize (std::max (0, numChannels), std::max (0, pieceSamples));
}

void BypassCrossfade::release()
{
    copy.setSize (0, 0);
}

void BypassCrossfade::reset (bool bypassed) noexcept
{
    targetSteps = bypassed ? 0 : fadeSamples;
    steps = targetSteps;
}

void BypassCrossfade::copyPiece (const juce::AudioBuffer<float>& piece, bool inputCleared, juce::AudioBuffer<float>& processed) noexcept
{
    for (int channel = 0; channel < processed.getNumChannels(); ++channel)
    {
        if (inputCleared)
            juce::FloatVectorOperations::clear (processed.getWritePointer (channel), processed.getNumSamples());
        else
            juce::FloatVectorOperations::copy (processed.getWritePointer (channel), piece.getReadPointer (channel), processed.getNumSamples());
    }
}

void BypassCrossfade::blend (juce::AudioBuffer<float>& piece, const juce::AudioBuffer<float>& processed) noexcept
{
    const auto numSamples = piece.getNumSamples();
    const auto startSteps = steps;
    steps = stepToward (startSteps, targetSteps, numSamples);
    // Wholly on the input: the block stays exactly as it came.
    if (startSteps == 0 && steps == 0)
        return;

    const auto fade = static_cast<float> (fadeSamples);
    for (int channel = 0; channel < piece.getNumChannels(); ++channel)
    {
        auto* out = piece.getWritePointer (channel);
        const auto* wet = processed.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto step = stepToward (startSteps, targetSteps, i + 1);
            if (step == 0)
                continue;
            const auto gain = static_cast<float> (step) / fade;
            const auto input = std::isfinite (out[i]) ? out[i] : 0.0f;
            out[i] = wet[i] * gain + input * (1.0f - gain);
        }
    }
}
} // namespace vyre::dsp
