// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace vyre::test
{
/** A sine of the given amplitude on every channel. */
inline juce::AudioBuffer<float> makeSine (int channels, int samples, double sampleRate, double frequencyHz, float amplitude, int startSample = 0)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequencyHz * (startSample + i) / sampleRate)));
    return buffer;
}

/** Reproducible white noise in [-amplitude, amplitude], different on every channel. */
inline juce::AudioBuffer<float> makeNoise (int channels, int samples, float amplitude, juce::int64 seed = 1)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

/** The energy of a against that of b, over every channel and sample, in dB. */
inline double energyRatioDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    const auto energy = [] (const juce::AudioBuffer<float>& buffer)
    {
        double sum = 0.0;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                sum += static_cast<double> (buffer.getSample (c, i)) * buffer.getSample (c, i);
        return sum;
    };
    return 10.0 * std::log10 (energy (a) / energy (b));
}

/** True when both buffers have the same shape and bit-identical samples. */
inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp (a.getReadPointer (c) + i, b.getReadPointer (c) + i, sizeof (float)) != 0)
                return false;
    return true;
}
} // namespace vyre::test
