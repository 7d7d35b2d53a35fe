#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace vyre::dsp
{
/** Second-order coefficients b0, b1, b2, a1, a2, normalised by a0. */
using BiquadCoefficients = std::array<float, 5>;

/** The framework's coefficient factories, normalised in place without allocating. */
namespace BiquadDesign
{
    /** Second-order high-pass (cookbook, as juce::dsp::IIR::Coefficients::makeHighPass). */
    BiquadCoefficients highPass (double sampleRate, float frequencyHz, float q) noexcept;
    /** Band-pass with unity peak gain (as makeBandPass). */
    BiquadCoefficients bandPass (double sampleRate, float frequencyHz, float q) noexcept;
    /** Peaking bell with a linear gain factor (as makePeakFilter). */
    BiquadCoefficients peak (double sampleRate, float frequencyHz, float q, float gainFactor) noexcept;
    /** Low shelf with a linear gain factor (as makeLowShelf). */
    BiquadCoefficients lowShelf (double sampleRate, float frequencyHz, float q, float gainFactor) noexcept;
    /** High shelf with a linear gain factor (as makeHighShelf). */
    BiquadCoefficients highShelf (double sampleRate, float frequencyHz, float q, float gainFactor) noexcept;
}

/** Frequencies are designed at most at this fraction of the sample rate. */
inline constexpr double maximumDesignFrequencyRatio = 0.45;

/** 0.45 x sample rate, computed in double and returned as float. */
inline float maximumDesignFrequency (double sampleRate) noexcept
{
    return static_cast<float> (maximumDesignFrequencyRatio * sampleRate);
}

/**
    One biquad design shared by all channels, with filter memory per channel.
    The arithmetic is the framework's transposed direct form II, including the
    snap of memories of magnitude at most 1e-8 to 0 after each run.
*/
class FilterBank
{
public:
    /** Allocates memory for at least one channel, one per channel of the block, and zeroes it. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Zeroes every channel's memory; the design stays. */
    void reset() noexcept;
    /** Replaces the shared design in place; memories are kept so a change does not click. */
    void setCoefficients (const BiquadCoefficients& newCoefficients) noexcept { coefficients = newCoefficients; }
    /** The current shared design. */
    const BiquadCoefficients& getCoefficients() const noexcept { return coefficients; }
    /** Filters every channel of the buffer that has a memory, in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;
    /** Filters one channel's samples in place with that channel's memory. */
    void processChannel (int channel, float* samples, int numSamples) noexcept;
    /** Number of channels with a memory. */
    int getNumChannels() const noexcept { return static_cast<int> (memories.size()); }
    /** One channel's two memory values, for inspection. */
    const std::array<float, 2>& getMemory (int channel) const noexcept { return memories[static_cast<size_t> (channel)]; }

private:
    BiquadCoefficients coefficients { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    std::vector<std::array<float, 2>> memories;
};
} // namespace vyre::dsp
