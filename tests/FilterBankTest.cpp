// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/FilterBank.h"
#include "dsp/KWeighting.h"
#include "support/FrequencyResponse.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using vyre::dsp::BiquadCoefficients;
using vyre::dsp::FilterBank;
namespace design = vyre::dsp::BiquadDesign;
using Factory = juce::dsp::IIR::Coefficients<double>;

constexpr std::array sampleRates { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 };

void expectSameAsFactory (const BiquadCoefficients& ours, const Factory::Ptr& framework)
{
    const auto* raw = framework->getRawCoefficients();
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ (ours[i], raw[i]) << "coefficient " << i;
}

// Down to 20 Hz at 384 kHz: no design is moved up to keep its poles inside the unit circle.
TEST (BiquadDesign, MatchesTheFrameworkFormulasInDoublePrecisionBitForBit)
{
    for (const double fs : sampleRates)
    {
        SCOPED_TRACE (fs);
        expectSameAsFactory (design::highPass (fs, 20.0f, 0.707f), Factory::makeHighPass (fs, 20.0f, 0.707f));
        expectSameAsFactory (design::highPass (fs, 38.0f, 0.5f), Factory::makeHighPass (fs, 38.0f, 0.5f));
        expectSameAsFactory (design::bandPass (fs, 3000.0f, 0.35f), Factory::makeBandPass (fs, 3000.0f, 0.35f));
        expectSameAsFactory (design::peak (fs, 1000.0f, 0.5f, 0.4f), Factory::makePeakFilter (fs, 1000.0f, 0.5f, 0.4f));
        expectSameAsFactory (design::lowShelf (fs, 20.0f, 0.1f, 8.0f), Factory::makeLowShelf (fs, 20.0f, 0.1f, 8.0f));
        expectSameAsFactory (design::highShelf (fs, 1682.0f, 0.707f, 1.5849f), Factory::makeHighShelf (fs, 1682.0f, 0.707f, 1.5849f));
    }
}

// One designer, its frequency set once, through gains from far below the framework's -300 dB floor to a boost.
TEST (PeakDesigner, GivesThePeakDesignBitForBitAtEveryGain)
{
    const struct
    {
        float frequencyHz, q;
    } bells[] { { 8000.0f, 0.5f }, { 1.0f, 0.35f }, { 20.0f, 10.0f } };

    for (const double fs : sampleRates)
        for (const auto& bell : bells)
        {
            SCOPED_TRACE (testing::Message() << fs << " Hz, " << bell.frequencyHz << " Hz, Q " << bell.q);
            vyre::dsp::PeakDesigner designer;
            designer.setFrequency (fs, bell.frequencyHz, bell.q);
            for (const float gain : { 0.0f, 1.0e-20f, 0.398f, 1.0f, 2.5f })
            {
                const auto ours = designer.design (gain);
                const auto expected = design::peak (fs, bell.frequencyHz, bell.q, gain);
                for (size_t i = 0; i < ours.size(); ++i)
                    EXPECT_EQ (ours[i], expected[i]) << "gain " << gain << ", coefficient " << i;
            }
        }
}

TEST (BiquadDesign, HighPassFollowsTheClosedForm)
{
    const double fs = 48000.0, f = 120.0, q = 0.707;
    const double n = std::tan (juce::MathConstants<double>::pi * f / fs);
    const double c = 1.0 / (1.0 + n / q + n * n);
    const std::array<double, 5> expected { c, -2.0 * c, c, 2.0 * c * (n * n - 1.0), c * (1.0 - n / q + n * n) };

    const auto ours = design::highPass (fs, static_cast<float> (f), static_cast<float> (q));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (ours[i], expected[i], 1.0e-7 * std::abs (expected[i])) << i;
}

// An impulse through the wet low-cut's design, the loudness compensation's K-weighting and a
// bell: from 10 Hz to 0.4 of the rate, the measured response is the design's exact one.
TEST (FilterBank, ImpulseResponsesMatchTheExactDesignsAtEveryRate)
{
    constexpr double toleranceDb = 0.01;
    constexpr float lowCutHz = 20.0f, lowCutQ = 0.707f;
    for (const double fs : sampleRates)
    {
        const auto compensation = vyre::dsp::KWeighting::compensation (fs);
        const struct
        {
            const char* name;
            std::vector<BiquadCoefficients> ours;
            std::vector<vyre::test::ExactBiquad> exact;
            bool isLowCut;
        } filters[] {
            { "wet low-cut", { design::highPass (fs, lowCutHz, lowCutQ) }, { vyre::test::exactHighPass (fs, lowCutHz, lowCutQ) }, true },
            { "K-weighting",
              { compensation[0], compensation[1] },
              { vyre::test::exactHighPass (fs, 38.0L, 0.5L), vyre::test::exactHighShelf (fs, 1682.0L, 0.707L, std::pow (10.0L, 0.2L)) },
              false },
            { "bell", { design::peak (fs, 1000.0f, 0.7f, 2.0f) }, { vyre::test::exactPeak (fs, 1000.0L, 0.7L, 2.0L) }, false },
        };

        // A quarter of a second holds every response here down to far below the float rounding of its samples.
        const auto length = static_cast<int> (fs / 4.0);
        for (const auto& filter : filters)
        {
            SCOPED_TRACE (testing::Message() << filter.name << " at " << fs << " Hz");
            std::vector<FilterBank> banks (filter.ours.size());
            std::vector<FilterBank*> series;
            for (size_t k = 0; k < banks.size(); ++k)
            {
                banks[k].prepare ({ fs, static_cast<juce::uint32> (length), 2 });
                banks[k].setCoefficients (filter.ours[k]);
                series.push_back (&banks[k]);
            }
            juce::AudioBuffer<float> impulse (2, length);
            impulse.clear();
            impulse.setSample (0, 0, 1.0f);
            impulse.setSample (1, 0, 1.0f);
            FilterBank::processInSeries (series, impulse);

            double worstDb = 0.0;
            for (const auto f : vyre::test::logSpacedFrequencies (10.0, 0.4 * fs, 40))
            {
                const auto measuredDb = vyre::test::measuredMagnitudeDb (impulse.getReadPointer (1), length, fs, f);
                worstDb = std::max (worstDb, std::abs (measuredDb - vyre::test::exactMagnitudeDb (filter.exact, fs, f)));
            }
            EXPECT_LT (worstDb, toleranceDb);
            RecordProperty (std::string (filter.name) + " " + std::to_string (static_cast<int> (fs)), std::to_string (worstDb));

            if (filter.isLowCut)
            {
                // The -3 dB point, by bisection on the measured response.
                double low = 0.5 * lowCutHz, high = 2.0 * lowCutHz;
                for (int step = 0; step < 30; ++step)
                {
                    const auto middle = std::sqrt (low * high);
                    (vyre::test::measuredMagnitudeDb (impulse.getReadPointer (0), length, fs, middle) < -10.0 * std::log10 (2.0) ? low : high) = middle;
                }
                EXPECT_NEAR (low, lowCutHz, 0.01 * lowCutHz);
                RecordProperty ("minus3DbHz " + std::to_string (static_cast<int> (fs)), std::to_string (low));
            }
        }
    }
}

// The framework's filter in double precision on each channel, rounded to float after it.
struct FrameworkChannels
{
    FrameworkChannels (const BiquadCoefficients& d, int channels)
    {
        const Factory::Ptr coefficients = new Factory (d[0], d[1], d[2], 1.0, d[3], d[4]);
        for (int c = 0; c < channels; ++c)
            filters.emplace_back (coefficients);
    }

    void process (std::vector<std::vector<double>>& channels)
    {
        for (size_t c = 0; c < filters.size(); ++c)
        {
            for (auto& sample : channels[c])
                sample = filters[c].processSample (sample);
            filters[c].snapToZero();
        }
    }

    std::vector<juce::dsp::IIR::Filter<double>> filters;
};

// Our filters add one sum in another order than the framework's, so a float may round the other
// way: every sample within one float step of the framework's.
bool withinAFloatStep (const juce::AudioBuffer<float>& ours, const juce::AudioBuffer<float>& framework)
{
    if (ours.getNumChannels() != framework.getNumChannels() || ours.getNumSamples() != framework.getNumSamples())
        return false;
    constexpr auto step = std::numeric_limits<float>::epsilon();
    for (int c = 0; c < ours.getNumChannels(); ++c)
        for (int i = 0; i < ours.getNumSamples(); ++i)
            if (std::abs (ours.getSample (c, i) - framework.getSample (c, i)) > step * std::abs (framework.getSample (c, i)))
                return false;
    return true;
}

std::vector<std::vector<double>> toDouble (const juce::AudioBuffer<float>& buffer)
{
    std::vector<std::vector<double>> channels;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        channels.emplace_back (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());
    return channels;
}

void roundInto (const std::vector<std::vector<double>>& channels, juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, static_cast<float> (channels[static_cast<size_t> (c)][static_cast<size_t> (i)]));
}

TEST (FilterBank, ProcessesLikeTheFrameworkDoubleFilterPerChannel)
{
    const double fs = 44100.0;
    const auto coefficients = design::peak (fs, 2500.0f, 0.7f, 2.0f);

    FilterBank bank;
    bank.prepare ({ fs, 256, 2 });
    bank.setCoefficients (coefficients);

    FrameworkChannels reference (coefficients, 2);
    for (int block = 0; block < 3; ++block)
    {
        auto ours = vyre::test::makeNoise (2, 256, 0.8f, block);
        auto expected = toDouble (ours);
        bank.process (ours);
        reference.process (expected);
        auto rounded = ours;
        roundInto (expected, rounded);
        EXPECT_TRUE (withinAFloatStep (ours, rounded)) << "block " << block;
    }
}

TEST (FilterBank, RedesignKeepsMemoriesAndTinyMemoriesSnapToZero)
{
    FilterBank bank;
    bank.prepare ({ 48000.0, 64, 1 });
    bank.setCoefficients (design::highPass (48000.0, 100.0f, 0.707f));

    auto buffer = vyre::test::makeNoise (1, 64, 0.5f);
    bank.process (buffer);
    const auto memory = bank.getMemory (0);
    ASSERT_NE (memory[0], 0.0f);

    bank.setCoefficients (design::highPass (48000.0, 200.0f, 0.707f));
    EXPECT_EQ (bank.getMemory (0), memory);

    juce::AudioBuffer<float> silence (1, 4096);
    silence.clear();
    bank.process (silence);
    EXPECT_EQ (bank.getMemory (0)[0], 0.0f);
    EXPECT_EQ (bank.getMemory (0)[1], 0.0f);
}

// A chain of different designs, as the stages build their series from.
std::vector<BiquadCoefficients> seriesDesigns (double fs)
{
    return { design::highPass (fs, 90.0f, 0.707f), design::peak (fs, 2500.0f, 0.7f, 2.0f), design::lowShelf (fs, 300.0f, 0.6f, 0.5f),
             design::highShelf (fs, 9000.0f, 0.7f, 1.8f), design::bandPass (fs, 6000.0f, 1.5f) };
}

// What processInSeries must equal: the framework's double filter on each channel, bank after
// bank, the samples rounded to float after every group of four banks (the longest fused series).
struct FrameworkSeries
{
    FrameworkSeries (const std::vector<BiquadCoefficients>& designs, int channels)
    {
        for (const auto& d : designs)
            banks.emplace_back (d, channels);
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        constexpr size_t longestFusedSeries = 4;
        for (size_t first = 0; first < banks.size(); first += longestFusedSeries)
        {
            auto channels = toDouble (buffer);
            for (size_t k = first; k < std::min (banks.size(), first + longestFusedSeries); ++k)
                banks[k].process (channels);
            roundInto (channels, buffer);
        }
    }

    std::vector<FrameworkChannels> banks;
};

struct BankSeries
{
    BankSeries (const std::vector<BiquadCoefficients>& designs, int channels) : banks (designs.size())
    {
        for (size_t k = 0; k < designs.size(); ++k)
        {
            banks[k].prepare ({ 48000.0, 512, static_cast<juce::uint32> (channels) });
            banks[k].setCoefficients (designs[k]);
            pointers.push_back (&banks[k]);
        }
    }

    std::vector<FilterBank> banks;
    std::vector<FilterBank*> pointers;
};

// Every series length (the fused groups of four and what follows them), every channel count up
// to a stereo pair and one more, and blocks from empty to longer than a group's registers, over
// several blocks so that the memories carry over. Blocks shorter than a series are where a series
// run a sample behind per bank starts and ends in the same block.
TEST (FilterBank, SeriesRunLikeTheFrameworkFiltersOneAfterTheOther)
{
    const auto designs = seriesDesigns (48000.0);
    for (size_t length = 1; length <= designs.size(); ++length)
    {
        for (int channels = 1; channels <= 3; ++channels)
        {
            const std::vector<BiquadCoefficients> used (designs.begin(), designs.begin() + static_cast<long> (length));
            BankSeries ours (used, channels);
            FrameworkSeries reference (used, channels);
            for (int samples : { 0, 1, 2, 3, 7, 300 })
            {
                auto buffer = vyre::test::makeNoise (channels, samples, 0.8f, samples + channels);
                auto expected = buffer;
                FilterBank::processInSeries (ours.pointers, buffer);
                reference.process (expected);
                EXPECT_TRUE (withinAFloatStep (buffer, expected)) << length << " banks, " << channels << " channels, " << samples << " samples";
            }
        }
    }
}

} // namespace
