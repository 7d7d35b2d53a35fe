// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <span>
#include <vector>

namespace vyre::dsp
{
/** Second-order coefficients b0, b1, b2, a1, a2, normalised by a0. */
using BiquadCoefficients = std::array<double, 5>;
/** One channel's two state values of the transposed direct form II. */
using BiquadMemory = std::array<double, 2>;

/**
    The framework's coefficient formulas in double precision, normalised in place without
    allocating. Poles this precise stay inside the unit circle down to the lowest frequency any
    control reaches at 384 kHz, so every filter has its designed response at every rate.
*/
namespace BiquadDesign
{
    /** Second-order high-pass (cookbook, as juce::dsp::IIR::ArrayCoefficients::makeHighPass). */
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

/**
    Peaking bells at one frequency and Q, of any gain: BiquadDesign::peak's coefficients bit for
    bit, with the frequency's sine and cosine worked out once instead of for every gain.
*/
class PeakDesigner
{
public:
    /** Works out what the bell's frequency and Q fix. */
    void setFrequency (double sampleRate, float frequencyHz, float q) noexcept;
    /** The bell with this linear gain at the frequency and Q set last. */
    BiquadCoefficients design (float gainFactor) const noexcept;

private:
    double alpha = 0.0;
    double cosineTerm = 0.0;
};

/** Frequencies are designed at most at this fraction of the sample rate. */
inline constexpr double maximumDesignFrequencyRatio = 0.45;

/** 0.45 x sample rate, computed in double and returned as float. */
inline float maximumDesignFrequency (double sampleRate) noexcept
{
    return static_cast<float> (maximumDesignFrequencyRatio * sampleRate);
}

/**
    One biquad design shared by all channels, with filter memory per channel.
    The arithmetic is the framework's transposed direct form II in double
    precision, including the snap of memories of magnitude at most 1e-8 to 0
    after each run; the audio between runs stays float.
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
    /** Number of channels with a memory. */
    int getNumChannels() const noexcept { return static_cast<int> (memories.size()); }
    /** One channel's two memory values, in the framework's form. */
    const BiquadMemory& getMemory (int channel) const noexcept { return memories[static_cast<size_t> (channel)]; }

    /** Takes a channel's memory back from a filter that has run (dsp/Biquad.h), with values of
        magnitude at most 1e-8 set to 0 as the framework does. */
    void keepMemory (int channel, const BiquadMemory& memory) noexcept
    {
        memories[static_cast<size_t> (channel)] = { snappedToZero (memory[0]), snappedToZero (memory[1]) };
    }

    /**
        Runs the buffer through the banks one after the other in a single pass
        per pair of channels, so that the filters' recursions overlap instead of
        waiting on each other. A sample stays in double precision from the first
        bank to the last. Only channels that every bank has a memory for are filtered.
    */
    static void processInSeries (std::span<FilterBank* const> banks, juce::AudioBuffer<float>& buffer) noexcept;

private:
    static double snappedToZero (double value) noexcept
    {
        constexpr double snapLimit = 1.0e-8;
        return value < -snapLimit || value > snapLimit ? value : 0.0;
    }

    BiquadCoefficients coefficients { 1.0, 0.0, 0.0, 0.0, 0.0 };
    std::vector<BiquadMemory> memories;
};
} // namespace vyre::dsp
