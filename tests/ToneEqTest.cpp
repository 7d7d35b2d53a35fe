// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/Decibels.h"
#include "dsp/ToneEq.h"
#include "plugin/Parameters.h"
#include "support/DoublePrecisionChain.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using vyre::dsp::BiquadCoefficients;
using vyre::dsp::ToneEq;
using vyre::dsp::ToneEqBand;
using vyre::dsp::ToneEqBandSettings;
using vyre::dsp::ToneEqSettings;
using Factory = juce::dsp::IIR::Coefficients<double>;

constexpr int blockSize = 256;
constexpr double pi = juce::MathConstants<double>::pi;

ToneEq makeToneEq (double sampleRate, int channels = 2)
{
    ToneEq eq;
    eq.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (channels) });
    return eq;
}

ToneEqSettings defaults()
{
    return vyre::defaultChainSettings().toneEq;
}

ToneEqSettings allOff()
{
    auto settings = defaults();
    settings.lowShelf.enabled = settings.eq1.enabled = settings.eq2.enabled = false;
    return settings;
}

// Cookbook designs written out in double, normalised by a0, ordered b0 b1 b2 a1 a2.
std::array<double, 5> normalised (double b0, double b1, double b2, double a0, double a1, double a2)
{
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

std::array<double, 5> lowShelfClosedForm (double fs, double f, double q, double gainDb)
{
    const auto a = std::sqrt (std::max (std::pow (10.0, gainDb / 20.0), 1.0e-15));
    const auto w = 2.0 * pi * std::max (f, 2.0) / fs;
    const auto beta = std::sin (w) * std::sqrt (a) / q;
    const auto c = std::cos (w);
    return normalised (a * ((a + 1) - (a - 1) * c + beta), 2 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - beta),
                       (a + 1) + (a - 1) * c + beta, -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - beta);
}

std::array<double, 5> bellClosedForm (double fs, double f, double q, double gainDb)
{
    const auto a = std::sqrt (std::max (std::pow (10.0, gainDb / 20.0), 1.0e-15));
    const auto w = 2.0 * pi * std::max (f, 2.0) / fs;
    const auto alpha = std::sin (w) / (2.0 * q);
    const auto c = std::cos (w);
    return normalised (1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
}

Factory::Ptr frameworkDesign (ToneEqBand band, double fs, float f, float q, float gainDb)
{
    const auto k = vyre::dsp::decibelsToGain (gainDb);
    return band == ToneEqBand::lowShelf ? Factory::makeLowShelf (fs, f, q, k) : Factory::makePeakFilter (fs, f, q, k);
}

bool sameAsFramework (const BiquadCoefficients& ours, const Factory::Ptr& framework)
{
    return std::memcmp (ours.data(), framework->getRawCoefficients(), sizeof (BiquadCoefficients)) == 0;
}

bool sameDesign (const Factory::Ptr& a, const Factory::Ptr& b)
{
    return std::memcmp (a->getRawCoefficients(), b->getRawCoefficients(), sizeof (BiquadCoefficients)) == 0;
}

ToneEqBandSettings& bandOf (ToneEqSettings& settings, ToneEqBand band)
{
    return band == ToneEqBand::lowShelf ? settings.lowShelf : band == ToneEqBand::eq1 ? settings.eq1 : settings.eq2;
}

void runBlock (ToneEq& eq, const ToneEqSettings& settings)
{
    auto buffer = vyre::test::makeNoise (2, blockSize, 0.5f);
    eq.process (settings, buffer);
}

struct DesignCase
{
    const char* name;
    double sampleRate;
    ToneEqSettings settings;
    ToneEqBandSettings expectedLowShelf; // clamped values the band must be designed from
    ToneEqBandSettings expectedEq1;
    ToneEqBandSettings expectedEq2;
};

TEST (ToneEq, DesignsEachBandFromItsClampedSettings)
{
    const DesignCase cases[] {
        { "defaults", 44100.0, defaults(), { true, 1000.0f, -18.0f, 0.584f }, { true, 19845.0f, -1.0f, 0.5f }, { true, 5216.0f, 1.4f, 0.472f } },
        { "in range", 48000.0,
          { { true, 120.0f, 6.0f, 2.0f }, { true, 350.0f, -7.5f, 3.3f }, { true, 9000.0f, 12.0f, 0.8f } },
          { true, 120.0f, 6.0f, 2.0f }, { true, 350.0f, -7.5f, 3.3f }, { true, 9000.0f, 12.0f, 0.8f } },
        { "clamped", 96000.0,
          { { true, 5.0f, -30.0f, 0.01f }, { true, 60000.0f, 25.0f, 50.0f }, { true, 20.0f, 18.0f, 10.0f } },
          { true, 20.0f, -18.0f, 0.1f }, { true, 43200.0f, 18.0f, 10.0f }, { true, 20.0f, 18.0f, 10.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto eq = makeToneEq (c.sampleRate);
        runBlock (eq, c.settings);

        for (const auto band : { ToneEqBand::lowShelf, ToneEqBand::eq1, ToneEqBand::eq2 })
        {
            const auto expected = band == ToneEqBand::lowShelf ? c.expectedLowShelf : band == ToneEqBand::eq1 ? c.expectedEq1 : c.expectedEq2;
            const auto closedForm = band == ToneEqBand::lowShelf ? lowShelfClosedForm (c.sampleRate, expected.frequencyHz, expected.q, expected.gainDb)
                                                                 : bellClosedForm (c.sampleRate, expected.frequencyHz, expected.q, expected.gainDb);
            const auto& ours = eq.getCoefficients (band);
            for (size_t i = 0; i < closedForm.size(); ++i)
                EXPECT_NEAR (ours[i], closedForm[i], 2.0e-5 * std::max (1.0, std::abs (closedForm[i]))) << "band " << static_cast<int> (band) << " coefficient " << i;
            EXPECT_TRUE (sameAsFramework (ours, frameworkDesign (band, c.sampleRate, expected.frequencyHz, expected.q, expected.gainDb)));
        }
    }
}

TEST (ToneEq, LowShelfAtZeroDbIsFlat)
{
    auto eq = makeToneEq (44100.0);
    auto settings = allOff();
    settings.lowShelf = { true, 300.0f, 0.0f, 0.584f };

    const auto input = vyre::test::makeNoise (2, blockSize, 0.5f);
    auto output = input;
    eq.process (settings, output);

    const auto& c = eq.getCoefficients (ToneEqBand::lowShelf);
    EXPECT_FLOAT_EQ (c[0], 1.0f);
    EXPECT_FLOAT_EQ (c[1], c[3]);
    EXPECT_FLOAT_EQ (c[2], c[4]);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            EXPECT_NEAR (output.getSample (channel, i), input.getSample (channel, i), 1.0e-6);
}

TEST (ToneEq, AllBandsOffLeaveTheBufferUntouched)
{
    auto eq = makeToneEq (48000.0);
    const auto input = vyre::test::makeNoise (2, blockSize, 0.5f);
    auto output = input;
    eq.process (allOff(), output);
    EXPECT_TRUE (vyre::test::identical (output, input));
}

TEST (ToneEq, IdenticalChannelsStayIdentical)
{
    auto eq = makeToneEq (44100.0);
    auto buffer = vyre::test::makeNoise (1, blockSize, 0.5f);
    buffer.setSize (2, blockSize, true);
    buffer.copyFrom (1, 0, buffer, 0, 0, blockSize);

    eq.process (defaults(), buffer);
    EXPECT_EQ (0, std::memcmp (buffer.getReadPointer (0), buffer.getReadPointer (1), sizeof (float) * blockSize));
}

TEST (ToneEq, RedesignsOnlyWhenASettingMovesBeyondItsTolerance)
{
    struct Case
    {
        const char* name;
        ToneEqBand band;
        float frequencyStepHz;
        float gainStepDb;
        float qStep;
        bool redesigns;
    };
    const Case cases[] {
        { "EQ 1 frequency +1 Hz", ToneEqBand::eq1, 1.0f, 0.0f, 0.0f, true },
        { "EQ 2 frequency +0.05 Hz", ToneEqBand::eq2, 0.05f, 0.0f, 0.0f, false },
        { "low shelf gain +0.1 dB", ToneEqBand::lowShelf, 0.0f, 0.1f, 0.0f, true },
        { "EQ 2 gain +0.005 dB", ToneEqBand::eq2, 0.0f, 0.005f, 0.0f, false },
        { "EQ 1 Q +0.002", ToneEqBand::eq1, 0.0f, 0.0f, 0.002f, true },
        { "low shelf Q +0.0005", ToneEqBand::lowShelf, 0.0f, 0.0f, 0.0005f, false },
    };

    constexpr double fs = 48000.0;
    auto base = defaults();
    base.eq1.frequencyHz = 3000.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto moved = base;
        auto& band = bandOf (moved, c.band);
        band.frequencyHz += c.frequencyStepHz;
        band.gainDb += c.gainStepDb;
        band.q += c.qStep;

        const auto before = bandOf (base, c.band);
        const auto designBefore = frameworkDesign (c.band, fs, before.frequencyHz, before.q, before.gainDb);
        const auto designMoved = frameworkDesign (c.band, fs, band.frequencyHz, band.q, band.gainDb);
        ASSERT_FALSE (sameDesign (designBefore, designMoved)) << "the step must change the design for the check to mean anything";

        auto eq = makeToneEq (fs);
        runBlock (eq, base);
        runBlock (eq, moved);
        EXPECT_TRUE (sameAsFramework (eq.getCoefficients (c.band), c.redesigns ? designMoved : designBefore));
    }
}

TEST (ToneEq, SwitchedOffBandFreezesAndResumesFromItsMemory)
{
    constexpr double fs = 44100.0;
    auto eq2Only = allOff();
    eq2Only.eq2 = { true, 2500.0f, 9.0f, 1.5f };
    auto movedWhileOff = eq2Only;
    movedWhileOff.eq2.frequencyHz = 4000.0f;
    auto switchedOff = movedWhileOff;
    switchedOff.eq2.enabled = false;

    const auto first = vyre::test::makeNoise (2, blockSize, 0.5f, 1);
    const auto pause = vyre::test::makeNoise (2, blockSize, 0.5f, 2);
    const auto last = vyre::test::makeNoise (2, blockSize, 0.5f, 3);

    auto reference = makeToneEq (fs);
    auto referenceFirst = first;
    auto referenceLast = last;
    reference.process (eq2Only, referenceFirst);
    reference.process (movedWhileOff, referenceLast);

    auto eq = makeToneEq (fs);
    auto ours = first;
    eq.process (eq2Only, ours);
    const auto memoryBefore = eq.getMemory (ToneEqBand::eq2, 1);
    ASSERT_NE (memoryBefore[0], 0.0f);

    auto paused = pause;
    eq.process (switchedOff, paused);
    EXPECT_TRUE (vyre::test::identical (paused, pause));
    EXPECT_EQ (eq.getMemory (ToneEqBand::eq2, 1), memoryBefore);

    ours = last;
    eq.process (movedWhileOff, ours);
    EXPECT_TRUE (vyre::test::identical (ours, referenceLast));
}

TEST (ToneEq, NewSampleRateRedesignsWithTheSameSettings)
{
    auto eq = makeToneEq (44100.0);
    runBlock (eq, defaults());
    eq.prepare ({ 96000.0, blockSize, 2 });
    runBlock (eq, defaults());

    EXPECT_TRUE (sameAsFramework (eq.getCoefficients (ToneEqBand::eq1), frameworkDesign (ToneEqBand::eq1, 96000.0, 20000.0f, 0.5f, -1.0f)));
    EXPECT_TRUE (sameAsFramework (eq.getCoefficients (ToneEqBand::lowShelf), frameworkDesign (ToneEqBand::lowShelf, 96000.0, 1000.0f, 0.584f, -18.0f)));
}

// Fed the voice at every rate, the stage stays within -110 dB of its plain double-precision version.
TEST (ToneEqPrecision, StaysWithinMinus110DecibelsOfADoublePrecisionVersionOnVoice)
{
    const auto settings = vyre::defaultChainSettings().toneEq;
    vyre::test::reference::expectStageErrorWithinLimit ([&] (double fs)
    {
        vyre::dsp::ToneEq ours;
        vyre::test::reference::ToneEq reference;
        ours.prepare ({ fs, vyre::test::reference::voiceBlockSize, 2 });
        reference.prepare (fs, 2);
        return vyre::test::reference::errorOnVoiceDb (
            fs, [&] (auto& block) { ours.process (settings, block); }, [&] (auto& block) { reference.process (settings, block); });
    });
}
} // namespace
