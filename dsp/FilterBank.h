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
    One channel's biquad held by value, so that a loop running it keeps its
    coefficients and memory in registers. The arithmetic is the framework's
    transposed direct form II in double precision, with one sum reordered.
*/
class Biquad
{
public:
    Biquad() noexcept = default;
    /** A filter with this design and memory. */
    Biquad (const BiquadCoefficients& coefficients, const BiquadMemory& memory) noexcept
        : b0 (coefficients[0]), b1 (coefficients[1]), b2 (coefficients[2]), a1 (coefficients[3]), a2 (coefficients[4]),
          z1 (memory[0]), z2 (memory[1])
    {
    }

    /** Filters one sample. */
    double process (double input) noexcept
    {
        const auto output = input * b0 + z1;
        // z2 joins before the feedback term, so that the next sample waits on one multiply and two adds, not three adds.
        z1 = input * b1 + z2 - output * a1;
        z2 = input * b2 - output * a2;
        return output;
    }

    /** The memory after a run, with values of magnitude at most 1e-8 set to 0 as the framework does. */
    BiquadMemory snappedMemory() const noexcept { return { snappedToZero (z1), snappedToZero (z2) }; }

private:
    // Values of magnitude at most 1e-8 become 0, as the framework's filters do after a run.
    static double snappedToZero (double value) noexcept
    {
        constexpr double snapLimit = 1.0e-8;
        return value < -snapLimit || value > snapLimit ? value : 0.0;
    }

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;
};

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
    /** One channel's two memory values, for inspection. */
    const BiquadMemory& getMemory (int channel) const noexcept { return memories[static_cast<size_t> (channel)]; }

    /** One channel's filter by value, to run in a loop of the caller's; hand it back with keepMemory(). */
    Biquad channelFilter (int channel) const noexcept { return { coefficients, getMemory (channel) }; }
    /** Takes a channel's memory back from a filter that has run, snapping tiny values to 0. */
    void keepMemory (int channel, const Biquad& filter) noexcept { memories[static_cast<size_t> (channel)] = filter.snappedMemory(); }

    /**
        Runs the buffer through the banks one after the other in a single pass
        per pair of channels, so that the filters' recursions overlap instead of
        waiting on each other. A sample stays in double precision from the first
        bank to the last. Only channels that every bank has a memory for are filtered.
    */
    static void processInSeries (std::span<FilterBank* const> banks, juce::AudioBuffer<float>& buffer) noexcept;

private:
    BiquadCoefficients coefficients { 1.0, 0.0, 0.0, 0.0, 0.0 };
    std::vector<BiquadMemory> memories;
};
} // namespace vyre::dsp
