#include "dsp/FilterBank.h"

#include "dsp/FeedbackLastBiquad.h"
#include "dsp/QuadDouble.h"
#include "dsp/Simd.h"
#include "dsp/StereoDouble.h"

#include <algorithm>
#include <type_traits>

namespace vyre::dsp
{
namespace
{
    using Formulas = juce::dsp::IIR::ArrayCoefficients<double>;

    // Same normalisation as juce::dsp::IIR::Coefficients, without its heap array.
    BiquadCoefficients normalise (const std::array<double, 6>& raw) noexcept
    {
        const auto a0 = raw[3];
        const auto a0Inverse = ! juce::approximatelyEqual (a0, 0.0) ? 1.0 / a0 : 0.0;
        return { raw[0] * a0Inverse, raw[1] * a0Inverse, raw[2] * a0Inverse, raw[4] * a0Inverse, raw[5] * a0Inverse };
    }

    // The framework's floor under a bell's gain, -300 dB.
    const double lowestPeakGain = juce::Decibels::decibelsToGain (-300.0, -301.0);

    // Banks fused into one pass at most; longer series run in consecutive groups.
    constexpr size_t longestFusedSeries = 4;

    // NumChannels adjacent channels, from firstChannel on, through NumBanks banks in one loop.
    // Each sample steps through the banks with all its channels side by side, the order that lets
    // the compiler keep every filter in registers.
    template <size_t NumBanks, size_t NumChannels>
    VYRE_DSP_HOT_LOOP void filterAdjacentChannels (std::span<FilterBank* const, NumBanks> banks, float* const* channels, int firstChannel, int numSamples) noexcept
    {
        const auto filterIndex = [] (size_t bank, size_t channel) { return bank * NumChannels + channel; };

        std::array<Biquad, NumBanks * NumChannels> filters;
        for (size_t k = 0; k < NumBanks; ++k)
            for (size_t c = 0; c < NumChannels; ++c)
                filters[filterIndex (k, c)] = banks[k]->channelFilter (firstChannel + static_cast<int> (c));

        for (int i = 0; i < numSamples; ++i)
        {
            std::array<double, NumChannels> samples;
            for (size_t c = 0; c < NumChannels; ++c)
                samples[c] = static_cast<double> (channels[c][i]);

            for (size_t k = 0; k < NumBanks; ++k)
                for (size_t c = 0; c < NumChannels; ++c)
                    samples[c] = filters[filterIndex (k, c)].process (samples[c]);

            for (size_t c = 0; c < NumChannels; ++c)
                channels[c][i] = static_cast<float> (samples[c]);
        }

        for (size_t k = 0; k < NumBanks; ++k)
            for (size_t c = 0; c < NumChannels; ++c)
                banks[k]->keepMemory (firstChannel + static_cast<int> (c), filters[filterIndex (k, c)]);
    }

    // Two channels of a buffer filtered side by side by the same channels' memories in each bank of a series.
    struct ChannelPair
    {
        std::span<FilterBank* const> banks;
        float* left = nullptr;
        float* right = nullptr;
        int firstChannel = 0;
    };

    template <size_t NumBanks, size_t NumPairs>
    VYRE_DSP_HOT_LOOP void filterPairs (const std::array<ChannelPair, NumPairs>& pairs, int numSamples) noexcept
    {
        std::array<std::array<StereoBiquad, NumBanks>, NumPairs> series;
        for (size_t p = 0; p < NumPairs; ++p)
            for (size_t k = 0; k < NumBanks; ++k)
                series[p][k] = StereoBiquad (*pairs[p].banks[k], pairs[p].firstChannel);

        for (int i = 0; i < numSamples; ++i)
        {
            StereoDouble samples[NumPairs];
            for (size_t p = 0; p < NumPairs; ++p)
                samples[p] = loadStereo (pairs[p].left, pairs[p].right, i);

            // Bank by bank with every pair side by side, so that the pairs' recursions overlap.
            for (size_t k = 0; k < NumBanks; ++k)
                for (size_t p = 0; p < NumPairs; ++p)
                    samples[p] = series[p][k].process (samples[p]);

            for (size_t p = 0; p < NumPairs; ++p)
                storeStereo (samples[p], pairs[p].left, pairs[p].right, i);
        }

        for (size_t p = 0; p < NumPairs; ++p)
            for (size_t k = 0; k < NumBanks; ++k)
                series[p][k].keepMemory (*pairs[p].banks[k], pairs[p].firstChannel);
    }

#if VYRE_DSP_QUAD_LANES
    // A series of two to four banks on a stereo pair, two neighbouring banks at a time: each bank
    // runs a sample behind the one before it, so that the two share a register and a step. Every
    // bank still filters every sample in order with Biquad's arithmetic. Step t feeds sample t to
    // the first bank and each bank's output of step t - 1 to the next; the first and last
    // NumBanks - 1 steps leave the banks without a sample as they are.
    template <size_t NumBanks>
    VYRE_DSP_HOT_LOOP void filterSkewedSeries (std::span<FilterBank* const, NumBanks> banks, float* left, float* right, int firstChannel, int numSamples) noexcept
    {
        static_assert (NumBanks >= 2 && NumBanks <= 4);
        constexpr auto numPairs = NumBanks / 2;
        constexpr auto lastBank = static_cast<int> (NumBanks) - 1;

        std::array<QuadBiquad, numPairs> pairs;
        for (size_t p = 0; p < numPairs; ++p)
            pairs[p] = QuadBiquad (*banks[2 * p], *banks[2 * p + 1], firstChannel);
        auto odd = NumBanks % 2 == 1 ? StereoBiquad (*banks[lastBank], firstChannel) : StereoBiquad {};

        std::array<StereoDouble, NumBanks> outputs {};
        const auto step = [&] (int t, auto edge) noexcept
        {
            // Each bank's input is the output of the bank before at the step before.
            std::array<StereoDouble, NumBanks> inputs;
            inputs[0] = t < numSamples ? loadStereo (left, right, t) : bothLanes (0.0);
            for (size_t k = 1; k < NumBanks; ++k)
                inputs[k] = outputs[k - 1];

            const auto hasSample = [t, numSamples] (size_t bank) { return t - static_cast<int> (bank) >= 0 && t - static_cast<int> (bank) < numSamples; };
            for (size_t p = 0; p < numPairs; ++p)
            {
                const auto joined = joinLanes (inputs[2 * p], inputs[2 * p + 1]);
                QuadLanes filtered;
                if constexpr (decltype (edge)::value)
                {
                    const long long earlier = hasSample (2 * p) ? -1 : 0, later = hasSample (2 * p + 1) ? -1 : 0;
                    filtered = pairs[p].process (joined, QuadMask { earlier, earlier, later, later });
                }
                else
                {
                    filtered = pairs[p].process (joined);
                }
                outputs[2 * p] = firstPair (filtered);
                outputs[2 * p + 1] = secondPair (filtered);
            }
            if constexpr (NumBanks % 2 == 1)
                if (! decltype (edge)::value || hasSample (lastBank))
                    outputs[lastBank] = odd.process (inputs[lastBank]);

            if (t >= lastBank)
                storeStereo (outputs[lastBank], left, right, t - lastBank);
        };

        const auto middleEnd = std::max (numSamples, lastBank);
        for (int t = 0; t < lastBank; ++t)
            step (t, std::true_type {});
        for (int t = lastBank; t < middleEnd; ++t)
            step (t, std::false_type {});
        for (int t = middleEnd; t < numSamples + lastBank; ++t)
            step (t, std::true_type {});

        for (size_t p = 0; p < numPairs; ++p)
            pairs[p].keepMemory (*banks[2 * p], *banks[2 * p + 1], firstChannel);
        if constexpr (NumBanks % 2 == 1)
            odd.keepMemory (*banks[lastBank], firstChannel);
    }
#endif

    // One bank alone, on one channel or a pair: its own recursion is all that its loop waits on,
    // so it runs with the feedback last.
    VYRE_DSP_HOT_LOOP void filterLoneChannel (FilterBank& bank, float* samples, int channel, int numSamples) noexcept
    {
        FeedbackLastBiquad<double> filter (bank, channel);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = static_cast<float> (filter.process (static_cast<double> (samples[i])));
        filter.keepMemory (bank, channel);
    }

    VYRE_DSP_HOT_LOOP void filterLonePair (FilterBank& bank, float* left, float* right, int firstChannel, int numSamples) noexcept
    {
        FeedbackLastBiquad<StereoDouble> filter (bank, firstChannel);
        for (int i = 0; i < numSamples; ++i)
            storeStereo (filter.process (loadStereo (left, right, i)), left, right, i);
        filter.keepMemory (bank, firstChannel);
    }

    template <size_t NumBanks>
    void filterChannelPair (std::span<FilterBank* const, NumBanks> banks, float* const* channels, int firstChannel, int numSamples) noexcept
    {
        if constexpr (NumBanks == 1)
            filterLonePair (*banks[0], channels[0], channels[1], firstChannel, numSamples);
#if VYRE_DSP_QUAD_LANES
        else
            filterSkewedSeries<NumBanks> (banks, channels[0], channels[1], firstChannel, numSamples);
#else
        else
            filterPairs<NumBanks, 1> ({ ChannelPair { banks, channels[0], channels[1], firstChannel } }, numSamples);
#endif
    }

    template <size_t NumBanks>
    void filterChannels (std::span<FilterBank* const, NumBanks> banks, float* const* channels, int numChannels, int numSamples) noexcept
    {
        int channel = 0;
        for (; channel + 1 < numChannels; channel += 2)
            filterChannelPair<NumBanks> (banks, channels + channel, channel, numSamples);
        if (channel < numChannels)
        {
            if constexpr (NumBanks == 1)
                filterLoneChannel (*banks[0], channels[channel], channel, numSamples);
            else
                filterAdjacentChannels<NumBanks, 1> (banks, channels + channel, channel, numSamples);
        }
    }
} // namespace

BiquadCoefficients BiquadDesign::highPass (double sampleRate, float frequencyHz, float q) noexcept
{
    return normalise (Formulas::makeHighPass (sampleRate, frequencyHz, q));
}

BiquadCoefficients BiquadDesign::bandPass (double sampleRate, float frequencyHz, float q) noexcept
{
    return normalise (Formulas::makeBandPass (sampleRate, frequencyHz, q));
}

BiquadCoefficients BiquadDesign::peak (double sampleRate, float frequencyHz, float q, float gainFactor) noexcept
{
    return normalise (Formulas::makePeakFilter (sampleRate, frequencyHz, q, gainFactor));
}

BiquadCoefficients BiquadDesign::lowShelf (double sampleRate, float frequencyHz, float q, float gainFactor) noexcept
{
    return normalise (Formulas::makeLowShelf (sampleRate, frequencyHz, q, gainFactor));
}

BiquadCoefficients BiquadDesign::highShelf (double sampleRate, float frequencyHz, float q, float gainFactor) noexcept
{
    return normalise (Formulas::makeHighShelf (sampleRate, frequencyHz, q, gainFactor));
}

// The framework's peak formula, split where the frequency's terms end, in its operation order.
void PeakDesigner::setFrequency (double sampleRate, float frequencyHz, float q) noexcept
{
    const auto omega = (2 * juce::MathConstants<double>::pi * std::max (static_cast<double> (frequencyHz), 2.0)) / sampleRate;
    alpha = std::sin (omega) / (static_cast<double> (q) * 2);
    cosineTerm = -2 * std::cos (omega);
}

BiquadCoefficients PeakDesigner::design (float gainFactor) const noexcept
{
    const auto a = std::sqrt (std::max (static_cast<double> (gainFactor), lowestPeakGain));
    const auto alphaTimesA = alpha * a;
    const auto alphaOverA = alpha / a;
    return normalise ({ 1 + alphaTimesA, cosineTerm, 1 - alphaTimesA, 1 + alphaOverA, cosineTerm, 1 - alphaOverA });
}

void FilterBank::prepare (const juce::dsp::ProcessSpec& spec)
{
    memories.assign (std::max<size_t> (1, spec.numChannels), { 0.0, 0.0 });
}

void FilterBank::reset() noexcept
{
    for (auto& memory : memories)
        memory = { 0.0, 0.0 };
}


void FilterBank::process (juce::AudioBuffer<float>& buffer) noexcept
{
    FilterBank* const self[] { this };
    processInSeries (self, buffer);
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
