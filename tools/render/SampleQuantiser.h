// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vyre::render
{
/**
    Turns float samples into the integer samples of an output word length. A float
    that already sits on the word's grid (a 16- or 24-bit input read as float) comes
    back as exactly that integer; the framework's own conversion scales by 2^31 - 1
    and then drops bits, which moves such values one step down. Optional TPDF dither
    adds the difference of two uniform random values of up to one step before rounding
    (triangular, at most one step either way).
*/
class SampleQuantiser
{
public:
    /** For bitsPerSample from 8 to 24; dither adds TPDF dither, from a fixed seed so that a render repeats exactly. */
    SampleQuantiser (int bitsPerSample, bool dither, int numChannels, int maximumBlockSize);

    /**
        The block's first numSamples as integers, left-justified in 32 bits as the
        framework's writers take them; one pointer per channel and a null pointer after
        the last. Valid until the next call.
    */
    const int** quantise (const juce::AudioBuffer<float>& block, int numSamples);

private:
    int quantiseSample (float sample);

    double stepsPerUnit;
    double lowestStep;
    double highestStep;
    int justification;
    bool dither;
    juce::Random random;
    std::vector<std::vector<int>> channels;
    std::vector<const int*> channelPointers;
};
} // namespace vyre::render
