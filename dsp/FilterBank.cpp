#include "dsp/FilterBank.h"

#include <algorithm>

#if VYRE_FILTER_PAIRS_IN_SSE2
 #include <emmintrin.h>
#endif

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

#if VYRE_FILTER_PAIRS_IN_SSE2
    // One design run on up to four channels at once, one channel per lane of each register.
    // Unused lanes carry zeros.
    struct LanedBiquad
    {
        __m128 b0, b1, b2, a1, a2, z1, z2;

        LanedBiquad (const BiquadCoefficients& c, const std::array<std::array<float, 2>, 4>& memories) noexcept
            : b0 (_mm_set1_ps (c[0])), b1 (_mm_set1_ps (c[1])), b2 (_mm_set1_ps (c[2])), a1 (_mm_set1_ps (c[3])), a2 (_mm_set1_ps (c[4])),
              z1 (_mm_setr_ps (memories[0][0], memories[1][0], memories[2][0], memories[3][0])),
              z2 (_mm_setr_ps (memories[0][1], memories[1][1], memories[2][1], memories[3][1]))
        {
        }

        // The operations of Biquad::process, in its order, on every lane at once.
        __m128 process (__m128 input) noexcept
        {
            const auto output = _mm_add_ps (_mm_mul_ps (input, b0), z1);
            z1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (input, b1), _mm_mul_ps (output, a1)), z2);
            z2 = _mm_sub_ps (_mm_mul_ps (input, b2), _mm_mul_ps (output, a2));
            return output;
        }

        // Each lane's memory as a scalar filter of that design.
        std::array<Biquad, 4> laneFilters (const BiquadCoefficients& c) const noexcept
        {
            alignas (16) std::array<float, 4> first, second;
            _mm_store_ps (first.data(), z1);
            _mm_store_ps (second.data(), z2);
            return { Biquad { c, { first[0], second[0] } }, Biquad { c, { first[1], second[1] } },
                     Biquad { c, { first[2], second[2] } }, Biquad { c, { first[3], second[3] } } };
        }
    };

    // Where one lane's samples and memories come from: a channel of a buffer, filtered by the
    // same channel's memory in each bank of a series.
    struct Lane
    {
        std::span<FilterBank* const> banks;
        float* samples = nullptr;
        int channel = 0;
    };

    template <size_t NumBanks, size_t NumLanes>
    void filterLanes (const std::array<Lane, NumLanes>& lanes, int numSamples) noexcept
    {
        static_assert (NumLanes == 2 || NumLanes == 4);
        const auto memoriesOfBank = [&] (size_t k)
        {
            std::array<std::array<float, 2>, 4> memories {};
            for (size_t lane = 0; lane < NumLanes; ++lane)
                memories[lane] = lanes[lane].banks[k]->getMemory (lanes[lane].channel);
            return memories;
        };
        const auto filters = [&]<size_t... k> (std::index_sequence<k...>) {
            return std::array<LanedBiquad, NumBanks> { LanedBiquad { lanes[0].banks[k]->getCoefficients(), memoriesOfBank (k) }... };
        };
        auto series = filters (std::make_index_sequence<NumBanks>());

        for (int i = 0; i < numSamples; ++i)
        {
            __m128 samples;
            if constexpr (NumLanes == 4)
                samples = _mm_setr_ps (lanes[0].samples[i], lanes[1].samples[i], lanes[2].samples[i], lanes[3].samples[i]);
            else
                samples = _mm_unpacklo_ps (_mm_load_ss (lanes[0].samples + i), _mm_load_ss (lanes[1].samples + i));

            for (auto& filter : series)
                samples = filter.process (samples);

            _mm_store_ss (lanes[0].samples + i, samples);
            _mm_store_ss (lanes[1].samples + i, _mm_shuffle_ps (samples, samples, _MM_SHUFFLE (1, 1, 1, 1)));
            if constexpr (NumLanes == 4)
            {
                _mm_store_ss (lanes[2].samples + i, _mm_shuffle_ps (samples, samples, _MM_SHUFFLE (2, 2, 2, 2)));
                _mm_store_ss (lanes[3].samples + i, _mm_shuffle_ps (samples, samples, _MM_SHUFFLE (3, 3, 3, 3)));
            }
        }

        for (size_t k = 0; k < NumBanks; ++k)
        {
            const auto laneFilters = series[k].laneFilters (lanes[0].banks[k]->getCoefficients());
            for (size_t lane = 0; lane < NumLanes; ++lane)
                lanes[lane].banks[k]->keepMemory (lanes[lane].channel, laneFilters[lane]);
        }
    }

    template <size_t NumBanks>
    void filterChannelPair (std::span<FilterBank* const, NumBanks> banks, float* const* channels, int firstChannel, int numSamples) noexcept
    {
        filterLanes<NumBanks, 2> ({ Lane { banks, channels[0], firstChannel }, Lane { banks, channels[1], firstChannel + 1 } }, numSamples);
    }
#endif

    template <size_t NumBanks>
    void filterChannels (std::span<FilterBank* const, NumBanks> banks, float* const* channels, int numChannels, int numSamples) noexcept
    {
        int channel = 0;
        for (; channel + 1 < numChannels; channel += 2)
#if VYRE_FILTER_PAIRS_IN_SSE2
            filterChannelPair<NumBanks> (banks, channels + channel, channel, numSamples);
#else
            filterAdjacentChannels<NumBanks, 2> (banks, channels + channel, channel, numSamples);
#endif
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

void FilterBank::processInSeriesTogether (std::span<FilterBank* const> first, juce::AudioBuffer<float>& firstBuffer,
                                          std::span<FilterBank* const> second, juce::AudioBuffer<float>& secondBuffer) noexcept
{
#if VYRE_FILTER_PAIRS_IN_SSE2
    constexpr int stereo = 2;
    const auto isStereoPair = [] (std::span<FilterBank* const> banks, const juce::AudioBuffer<float>& buffer)
    {
        return buffer.getNumChannels() == stereo
            && std::all_of (banks.begin(), banks.end(), [] (const FilterBank* bank) { return bank->getNumChannels() >= stereo; });
    };
    const auto sameDesigns = std::equal (first.begin(), first.end(), second.begin(), second.end(),
                                         [] (const FilterBank* a, const FilterBank* b) { return a->getCoefficients() == b->getCoefficients(); });

    if (! first.empty() && first.size() <= longestFusedSeries && sameDesigns && isStereoPair (first, firstBuffer)
        && isStereoPair (second, secondBuffer) && firstBuffer.getNumSamples() == secondBuffer.getNumSamples())
    {
        auto* const* a = firstBuffer.getArrayOfWritePointers();
        auto* const* b = secondBuffer.getArrayOfWritePointers();
        const std::array<Lane, 4> lanes { Lane { first, a[0], 0 }, Lane { first, a[1], 1 }, Lane { second, b[0], 0 }, Lane { second, b[1], 1 } };
        const auto samples = firstBuffer.getNumSamples();
        switch (first.size())
        {
            case 1: filterLanes<1, 4> (lanes, samples); break;
            case 2: filterLanes<2, 4> (lanes, samples); break;
            case 3: filterLanes<3, 4> (lanes, samples); break;
            case 4: filterLanes<4, 4> (lanes, samples); break;
            default: break;
        }
        return;
    }
#endif
    processInSeries (first, firstBuffer);
    processInSeries (second, secondBuffer);
}
} // namespace vyre::dsp
