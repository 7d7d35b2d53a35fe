// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/FilterBank.h"

#include "dsp/Biquad.h"
#include "dsp/Simd.h"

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

    // A pair of neighbouring banks' lanes through their filter at one step. At the edges of a
    // series a bank without a sample keeps its memory.
    template <bool atEdge, size_t C>
    forcedinline Lanes<2 * C> filterPair (Biquad<2 * C>& pair, Lanes<C> first, Lanes<C> second, bool firstHasSample,
                                          bool secondHasSample) noexcept
    {
        const auto joined = join (first, second);
        if constexpr (atEdge)
        {
            std::array<bool, 2 * C> moves;
            for (size_t k = 0; k < moves.size(); ++k)
                moves[k] = k < C ? firstHasSample : secondHasSample;
            return pair.process (joined, moves);
        }
        else
        {
            return pair.process (joined);
        }
    }

    // Calls step (t, atEdge) for t from 0 to numSamples + lag - 1, atEdge as std::true_type where
    // some bank of a series lag banks long has no sample: the first lag steps and those past the end.
    template <typename Step>
    forcedinline void runSteps (int lag, int numSamples, Step&& step) noexcept
    {
        const auto middleEnd = std::max (numSamples, lag);
        for (int t = 0; t < lag; ++t)
            step (t, std::true_type {});
        for (int t = lag; t < middleEnd; ++t)
            step (t, std::false_type {});
        for (int t = middleEnd; t < numSamples + lag; ++t)
            step (t, std::true_type {});
    }

    // A series of one to four banks on C adjacent channels (one, or a stereo pair) in one loop,
    // two neighbouring banks at a time: each bank runs a sample behind the one before it, so that
    // the two share registers and a step, and their recursions overlap. Every bank still filters
    // every sample in order with its own arithmetic. Step t feeds sample t to the first bank and
    // each bank's output of step t - 1 to the next; the first and last NumBanks - 1 steps leave the
    // banks without a sample as they are. A bank left over runs on its own lanes, and a lone bank
    // (nothing to overlap with) runs with the feedback last.
    template <size_t C, size_t NumBanks>
    VYRE_DSP_HOT_LOOP void filterSeries (std::span<FilterBank* const, NumBanks> banks, float* const* channels, int firstChannel, int numSamples) noexcept
    {
        constexpr auto numPairs = NumBanks / 2;
        constexpr auto lastBank = static_cast<int> (NumBanks) - 1;
        constexpr auto leftOverForm = NumBanks == 1 ? BiquadForm::feedbackLast : BiquadForm::transposed;
        using LeftOver = Biquad<C, leftOverForm>;

        std::array<Biquad<2 * C>, numPairs> pairs;
        for (size_t p = 0; p < numPairs; ++p)
            pairs[p] = Biquad<2 * C> (banks.subspan (2 * p, 2), firstChannel);
        auto leftOver = NumBanks % 2 == 1 ? LeftOver (banks.last (1), firstChannel) : LeftOver {};

        std::array<Lanes<C>, NumBanks> outputs {};
        runSteps (lastBank, numSamples, [&] (int t, auto edge) noexcept
        {
            // Each bank's input is the output of the bank before at the step before.
            std::array<Lanes<C>, NumBanks> inputs;
            inputs[0] = t < numSamples ? Lanes<C>::load (channels, t) : Lanes<C>::all (0.0);
            for (size_t k = 1; k < NumBanks; ++k)
                inputs[k] = outputs[k - 1];

            const auto hasSample = [t, numSamples] (size_t bank) { return t - static_cast<int> (bank) >= 0 && t - static_cast<int> (bank) < numSamples; };
            for (size_t p = 0; p < numPairs; ++p)
            {
                const auto filtered = filterPair<decltype (edge)::value> (pairs[p], inputs[2 * p], inputs[2 * p + 1], hasSample (2 * p),
                                                                          hasSample (2 * p + 1));
                outputs[2 * p] = half (filtered, 0);
                outputs[2 * p + 1] = half (filtered, 1);
            }
            if constexpr (NumBanks % 2 == 1)
                if (! decltype (edge)::value || hasSample (lastBank))
                    outputs[lastBank] = leftOver.process (inputs[lastBank]);

            if (t >= lastBank)
                outputs[lastBank].store (channels, t - lastBank);
        });

        for (size_t p = 0; p < numPairs; ++p)
            pairs[p].keepMemory (banks.subspan (2 * p, 2), firstChannel);
        if constexpr (NumBanks % 2 == 1)
            leftOver.keepMemory (banks.last (1), firstChannel);
    }

    template <size_t NumBanks>
    void filterChannels (std::span<FilterBank* const, NumBanks> banks, float* const* channels, int numChannels, int numSamples) noexcept
    {
        int channel = 0;
        for (; channel + 1 < numChannels; channel += 2)
            filterSeries<2> (banks, channels + channel, channel, numSamples);
        if (channel < numChannels)
            filterSeries<1> (banks, channels + channel, channel, numSamples);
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
