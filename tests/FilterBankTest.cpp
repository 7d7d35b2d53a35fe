#include "dsp/FilterBank.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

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
} // namespace
