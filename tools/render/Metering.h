// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "dsp/Biquad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <limits>
#include <vector>

namespace vyre::render
{
/** Loudness and peak figures of silence. */
inline constexpr double silenceDb = -std::numeric_limits<double>::infinity();

/** The highest absolute sample value over all channels, as dBFS. */
class PeakMeter
{
public:
    /** Follows the first numSamples samples of every channel. */
    void process (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    /** 20 log10 of the peak; minus infinity for silence. */
    double getPeakDbfs() const noexcept;

private:
    float peak = 0.0f;
};

/**
    Gated integrated loudness in LUFS, for broadcast-style loudness reports:
    K-weighted mean square per channel (all channel weights 1), 400 ms blocks
    every 100 ms, an absolute gate at -70 LUFS and a relative gate 10 LU below
    the loudness of the blocks that pass the absolute gate.
*/
class LoudnessMeter
{
public:
    /** Designs the weighting for this rate and clears everything measured. */
    void prepare (double sampleRate, int numChannels);
    /** Measures the first numSamples samples of every prepared channel. */
    void process (const juce::AudioBuffer<float>& buffer, int numSamples);
    /** The gated loudness of everything measured; minus infinity when no block passes the gates. */
    double getIntegratedLoudnessLufs() const;

private:
    double weigh (int channel, double sample) noexcept;
    void finishSubBlock();

    // Per channel, the K-weighting's two sections.
    std::vector<std::array<dsp::Biquad<1>, 2>> weightings;
    int subBlockLength = 0;
    int samplesInSubBlock = 0;
    double subBlockEnergy = 0.0;
    std::vector<double> subBlockMeanSquares;
};
} // namespace vyre::render
