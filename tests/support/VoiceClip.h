// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vyre::test
{
/** The rates the chain's precision is checked at, from the lowest to the highest it supports. */
inline constexpr std::array precisionSampleRates { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 };

/**
    The first seconds of the bundled voice clip at a sample rate, stereo: the right channel is the
    left 5 ms later, so that the sides differ.
*/
juce::AudioBuffer<float> voiceClip (double sampleRate, double seconds);
} // namespace vyre::test
