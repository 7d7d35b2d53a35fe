// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace vyre::dsp
{
/** Linear ramp to each new target; a target approximately equal to the current one is ignored. */
using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

/** Every smoother of the chain ramps over 30 ms. */
inline constexpr double smootherRampSeconds = 0.03;

/** floor(0.03 x sample rate): the ramp length in samples. */
inline int smootherRampSamples (double sampleRate) noexcept
{
    return static_cast<int> (std::floor (smootherRampSeconds * sampleRate));
}

/** Sets the 30 ms ramp for this sample rate and ends any ramp pending: the value jumps to the target. */
inline void prepareSmoother (LinearSmoother& smoother, double sampleRate) noexcept
{
    smoother.reset (smootherRampSamples (sampleRate));
}

/** A new target; the usual block, whose target has not moved, costs one comparison. */
inline void setSmootherTarget (LinearSmoother& smoother, float target) noexcept
{
    if (! juce::exactlyEqual (target, smoother.getTargetValue()))
        smoother.setTargetValue (target);
}

/** Puts the smoother at a value with no ramp pending. */
inline void snapSmoother (LinearSmoother& smoother, float value) noexcept
{
    smoother.setCurrentAndTargetValue (value);
}

/** True when no smoother has a ramp pending, so that each yields its target for every sample. */
template <typename... Smoothers>
bool allAtRest (const Smoothers&... smoothers) noexcept
{
    return ! (smoothers.isSmoothing() || ...);
}

/**
    Runs kernel (channel, sample, values) over a block, values being derive (one value per
    smoother). With every smoother at rest, derive runs once on the targets and the block runs
    channel by channel, a loop the compiler can vectorise; otherwise every smoother advances once
    per sample index, never once per channel, and derive runs for every sample. Always inlined, so
    that its loops are built for the processor its caller is built for.
*/
template <typename Derive, typename Kernel, typename... Smoothers>
[[gnu::always_inline]] inline void forEachSmoothedSample (int numChannels, int numSamples, Derive derive, Kernel kernel, Smoothers&... smoothers) noexcept
{
    if (allAtRest (smoothers...))
    {
        const auto values = derive (smoothers.getTargetValue()...);
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                kernel (channel, i, values);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto values = derive (smoothers.getNextValue()...);
        for (int channel = 0; channel < numChannels; ++channel)
            kernel (channel, i, values);
    }
}
} // namespace vyre::dsp
