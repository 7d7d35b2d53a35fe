#include "dsp/FilterBank.h"

namespace vyre::dsp
{
namespace
{
    using Factory = juce::dsp::IIR::ArrayCoefficients<float>;

    // Same normalisation as juce::dsp::IIR::Coefficients, without its heap array.
    BiquadCoefficients normalise (const std::array<float, 6>& raw) noexcept
    {
        const auto a0 = raw[3];
        const auto a0Inverse = ! juce::approximatelyEqual (a0, 0.0f) ? 1.0f / a0 : 0.0f;
        return { raw[0] * a0Inverse, raw[1] * a0Inverse, raw[2] * a0Inverse, raw[4] * a0Inverse, raw[5] * a0Inverse };
    }

    // Lower design frequencies would put a pole of the single-precision design on or outside the unit circle.
    float stableFrequency (double sampleRate, float frequencyHz) noexcept
    {
        return std::max (frequencyHz, minimumDesignFrequency (sampleRate));
    }

    float snappedToZero (float value) noexcept
    {
        constexpr float snapLimit = 1.0e-8f;
        return value < -snapLimit || value > snapLimit ? value : 0.0f;
    }

    // Banks fused into one pass at most; longer series run in consecutive groups.
    constexpr size_t longestFusedSeries = 4;

    // NumChannels adjacent channels, from firstChannel on, through NumBanks banks in one loop.
    // Each sample steps through the banks with all its channels side by side, the order that lets
    // the compiler keep every filter in registers.
    template <size_t NumBanks, size_t NumChannels>
    void filterAdjacentChannels (std::span<FilterBank* const, NumBanks> banks, float* const* channels, int firstChannel, int numSamples) noexcept
    {
        const auto filterIndex = [] (size_t bank, size_t channel) { return bank * NumChannels + channel; };

        std::array<Biquad, NumBanks * NumChannels> filters;
        for (size_t k = 0; k < NumBanks; ++k)
            for (size_t c = 0; c < NumChannels; ++c)
                filters[filterIndex (k, c)] = banks[k]->channelFilter (firstChannel + static_cast<int> (c));

        for (int i = 0; i < numSamples; ++i)
        {
            std::array<float, NumChannels> samples;
            for (size_t c = 0; c < NumChannels; ++c)
                samples[c] = channels[c][i];

            for (size_t k = 0; k < NumBanks; ++k)
                for (size_t c = 0; c < NumChannels; ++c)
                    samples[c] = filters[filterIndex (k, c)].process (samples[c]);

            for (size_t c = 0; c < NumChannels; ++c)
                channels[c][i] = samples[c];
        }

        for (size_t k = 0; k < NumBanks; ++k)
            for (size_t c = 0; c < NumChannels; ++c)
                banks[k]->keepMemory (firstChannel + static_cast<int> (c), filters[filterIndex (k, c)]);
    }

    template <size_t NumBanks>
    void filterChannels (std::span<FilterBank* const, NumBanks> banks, float* const* channels, int numChannels, int numSamples) noexcept
    {
        int channel = 0;
        for (; channel + 1 < numChannels; channel += 2)
            filterAdjacentChannels<NumBanks, 2> (banks, channels + channel, channel, numSamples);
        if (channel < numChannels)
            filterAdjacentChannels<NumBanks, 1> (banks, channels + channel, channel, numSamples);
    }
} // namespace

BiquadCoefficients BiquadDesign::highPass (double sampleRate, float frequencyHz, float q) noexcept
{
    return normalise (Factory::makeHighPass (sampleRate, stableFrequency (sampleRate, frequencyHz), q));
}

BiquadCoefficients BiquadDesign::bandPass (double sampleRate, float frequencyHz, float q) noexcept
{
    return normalise (Factory::makeBandPass (sampleRate, stableFrequency (sampleRate, frequencyHz), q));
}

BiquadCoefficients BiquadDesign::peak (double sampleRate, float frequencyHz, float q, float gainFactor) noexcept
{
    return normalise (Factory::makePeakFilter (sampleRate, stableFrequency (sampleRate, frequencyHz), q, gainFactor));
}

BiquadCoefficients BiquadDesign::lowShelf (double sampleRate, float frequencyHz, float q, float gainFactor) noexcept
{
    return normalise (Factory::makeLowShelf (sampleRate, stableFrequency (sampleRate, frequencyHz), q, gainFactor));
}

BiquadCoefficients BiquadDesign::highShelf (double sampleRate, float frequencyHz, float q, float gainFactor) noexcept
{
    return normalise (Factory::makeHighShelf (sampleRate, stableFrequency (sampleRate, frequencyHz), q, gainFactor));
}

void FilterBank::prepare (const juce::dsp::ProcessSpec& spec)
{
    memories.assign (std::max<size_t> (1, spec.numChannels), { 0.0f, 0.0f });
}

void FilterBank::reset() noexcept
{
    for (auto& memory : memories)
        memory = { 0.0f, 0.0f };
}

std::array<float, 2> Biquad::snappedMemory() const noexcept
{
    return { snappedToZero (z1), snappedToZero (z2) };
}

void FilterBank::process (juce::AudioBuffer<float>& buffer) noexcept
{
    FilterBank* const self[] { this };
    processInSeries (self, buffer);
}

void FilterBank::processChannel (int channel, float* samples, int numSamples) noexcept
{
    if (channel < 0 || channel >= getNumChannels())
        return;

    FilterBank* const self[] { this };
    float* const channels[] { samples };
    filterAdjacentChannels<1, 1> (std::span (self), channels, channel, numSamples);
}

void FilterBank::processInSeries (std::span<FilterBank* const> banks, juce::AudioBuffer<float>& buffer) noexcept
{
    auto channels = buffer.getNumChannels();
    for (const auto* bank : banks)
        channels = std::min (channels, bank->getNumChannels());

    // Nothing to filter leaves the buffer, and its silence flag, untouched.
    if (banks.empty() || channels == 0)
        return;

    auto* const* data = buffer.getArrayOfWritePointers();
    const auto samples = buffer.getNumSamples();

    for (; banks.size() > longestFusedSeries; banks = banks.subspan (longestFusedSeries))
        filterChannels (banks.first<longestFusedSeries>(), data, channels, samples);

    switch (banks.size())
    {
        case 1: filterChannels (banks.first<1>(), data, channels, samples); break;
        case 2: filterChannels (banks.first<2>(), data, channels, samples); break;
        case 3: filterChannels (banks.first<3>(), data, channels, samples); break;
        case 4: filterChannels (banks.first<4>(), data, channels, samples); break;
        default: break;
    }
}
} // namespace vyre::dsp
