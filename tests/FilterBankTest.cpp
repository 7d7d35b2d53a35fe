#include "dsp/FilterBank.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using vyre::dsp::BiquadCoefficients;
using vyre::dsp::FilterBank;
namespace design = vyre::dsp::BiquadDesign;
using Factory = juce::dsp::IIR::Coefficients<float>;

void expectSameAsFactory (const BiquadCoefficients& ours, const Factory::Ptr& framework)
{
    const auto* raw = framework->getRawCoefficients();
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ (ours[i], raw[i]) << "coefficient " << i;
}

TEST (BiquadDesign, MatchesTheFrameworkFactoriesBitForBit)
{
    for (const double fs : { 8000.0, 44100.0, 48000.0, 192000.0 })
    {
        expectSameAsFactory (design::highPass (fs, 38.0f, 0.5f), Factory::makeHighPass (fs, 38.0f, 0.5f));
        expectSameAsFactory (design::bandPass (fs, 3000.0f, 0.35f), Factory::makeBandPass (fs, 3000.0f, 0.35f));
        expectSameAsFactory (design::peak (fs, 1000.0f, 0.5f, 0.4f), Factory::makePeakFilter (fs, 1000.0f, 0.5f, 0.4f));
        expectSameAsFactory (design::lowShelf (fs, 1000.0f, 0.584f, 0.125f), Factory::makeLowShelf (fs, 1000.0f, 0.584f, 0.125f));
        expectSameAsFactory (design::highShelf (fs, 1682.0f, 0.707f, 1.5849f), Factory::makeHighShelf (fs, 1682.0f, 0.707f, 1.5849f));
    }
}

TEST (BiquadDesign, VeryLowFrequenciesAreDesignedWhereTheFloatPolesStayInsideTheUnitCircle)
{
    // 1.2e-4 of the rate: 23.04 Hz at 192 kHz, 46.08 Hz at 384 kHz; at 48 kHz 20 Hz stays 20 Hz.
    EXPECT_EQ (design::highPass (384000.0, 20.0f, 0.707f), design::highPass (384000.0, 46.08f, 0.707f));
    EXPECT_EQ (design::lowShelf (192000.0, 20.0f, 0.1f, 8.0f), design::lowShelf (192000.0, 23.04f, 0.1f, 8.0f));
    expectSameAsFactory (design::highPass (48000.0, 20.0f, 0.707f), Factory::makeHighPass (48000.0, 20.0f, 0.707f));

    const struct
    {
        const char* name;
        BiquadCoefficients coefficients;
    } designs[] {
        { "high-pass 20 Hz at 384 kHz", design::highPass (384000.0, 20.0f, 0.707f) },
        { "high-pass 1 Hz at 48 kHz", design::highPass (48000.0, 1.0f, 0.707f) },
        { "low shelf 20 Hz Q 0.1 at 384 kHz", design::lowShelf (384000.0, 20.0f, 0.1f, 8.0f) },
        { "bell 20 Hz Q 10 at 384 kHz", design::peak (384000.0, 20.0f, 10.0f, 8.0f) },
    };
    for (const auto& d : designs)
    {
        const auto a1 = static_cast<double> (d.coefficients[3]);
        const auto a2 = static_cast<double> (d.coefficients[4]);
        // Both poles of z^2 + a1 z + a2 lie inside the unit circle exactly when |a2| < 1 and |a1| < 1 + a2.
        EXPECT_LT (std::abs (a2), 1.0) << d.name;
        EXPECT_LT (std::abs (a1), 1.0 + a2) << d.name;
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
        EXPECT_NEAR (ours[i], expected[i], 1.0e-5) << i;
}

TEST (FilterBank, ProcessesLikeTheFrameworkFilterPerChannel)
{
    const double fs = 44100.0;
    const auto coefficients = Factory::makePeakFilter (fs, 2500.0f, 0.7f, 2.0f);

    FilterBank bank;
    bank.prepare ({ fs, 256, 2 });
    bank.setCoefficients (design::peak (fs, 2500.0f, 0.7f, 2.0f));

    juce::dsp::IIR::Filter<float> left (coefficients), right (coefficients);
    auto ours = vyre::test::makeNoise (2, 256, 0.8f);
    auto reference = ours;

    for (int block = 0; block < 3; ++block)
    {
        bank.process (ours);
        juce::dsp::AudioBlock<float> referenceBlock (reference);
        auto leftBlock = referenceBlock.getSingleChannelBlock (0);
        auto rightBlock = referenceBlock.getSingleChannelBlock (1);
        left.process (juce::dsp::ProcessContextReplacing<float> (leftBlock));
        right.process (juce::dsp::ProcessContextReplacing<float> (rightBlock));
        EXPECT_TRUE (vyre::test::identical (ours, reference)) << "block " << block;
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

// What processInSeries must equal: the framework's filter on each channel, bank after bank.
struct FrameworkSeries
{
    FrameworkSeries (const std::vector<BiquadCoefficients>& designs, int channels)
    {
        for (const auto& d : designs)
        {
            auto coefficients = Factory::Ptr (new Factory (d[0], d[1], d[2], 1.0f, d[3], d[4]));
            for (int c = 0; c < channels; ++c)
                filters.emplace_back (coefficients);
        }
        numChannels = channels;
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        for (size_t f = 0; f < filters.size(); ++f)
        {
            auto* samples = buffer.getWritePointer (static_cast<int> (f) % numChannels);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                samples[i] = filters[f].processSample (samples[i]);
            filters[f].snapToZero();
        }
    }

    std::vector<juce::dsp::IIR::Filter<float>> filters;
    int numChannels;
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
// several blocks so that the memories carry over.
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
            for (int samples : { 0, 1, 7, 300 })
            {
                auto buffer = vyre::test::makeNoise (channels, samples, 0.8f, samples + channels);
                auto expected = buffer;
                FilterBank::processInSeries (ours.pointers, buffer);
                reference.process (expected);
                EXPECT_TRUE (vyre::test::identical (buffer, expected)) << length << " banks, " << channels << " channels, " << samples << " samples";
            }
        }
    }
}

// The dry and wet loudness measurements: two buffers, two series of the same designs.
TEST (FilterBank, SeriesRunTogetherLikeEachOnItsOwn)
{
    const auto designs = seriesDesigns (44100.0);
    for (size_t length = 1; length <= designs.size(); ++length)
    {
        for (const auto& [firstChannels, secondChannels] : { std::pair { 2, 2 }, std::pair { 1, 1 }, std::pair { 2, 1 } })
        {
            const std::vector<BiquadCoefficients> used (designs.begin(), designs.begin() + static_cast<long> (length));
            BankSeries first (used, firstChannels), second (used, secondChannels);
            FrameworkSeries firstReference (used, firstChannels), secondReference (used, secondChannels);
            for (int samples : { 0, 5, 256 })
            {
                auto a = vyre::test::makeNoise (firstChannels, samples, 0.5f, 3);
                auto b = vyre::test::makeNoise (secondChannels, samples, 0.9f, 4);
                auto expectedA = a, expectedB = b;
                FilterBank::processInSeriesTogether (first.pointers, a, second.pointers, b);
                firstReference.process (expectedA);
                secondReference.process (expectedB);
                EXPECT_TRUE (vyre::test::identical (a, expectedA) && vyre::test::identical (b, expectedB))
                    << length << " banks, " << firstChannels << " and " << secondChannels << " channels, " << samples << " samples";
            }
        }
    }
}
} // namespace
