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

/** Sets the 30 ms ramp for this sample rate and snaps the current value to the target. */
inline void prepareSmoother (LinearSmoother& smoother, double sampleRate) noexcept
{
    smoother.reset (smootherRampSamples (sampleRate));
}

/** Puts the smoother at a value with no ramp pending. */
inline void snapSmoother (LinearSmoother& smoother, float value) noexcept
{
    smoother.setCurrentAndTargetValue (value);
}
} // namespace vyre::dsp
