// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/AxStage.h"
#include "dsp/Decibels.h"
#include "plugin/Parameters.h"
#include "support/DoublePrecisionChain.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using vyre::dsp::AxFilter;
using vyre::dsp::AxStage;
using vyre::dsp::AxStageSettings;
using vyre::dsp::BiquadCoefficients;
using Factory = juce::dsp::IIR::Coefficients<double>;

constexpr int blockSize = 256;
constexpr double pi = juce::MathConstants<double>::pi;

AxStageSettings defaults()
{
    return vyre::defaultChainSettings().axStage;
}

AxStage makeStage (double sampleRate, int channels = 2, int maximumBlockSize = blockSize)
{
    AxStage stage;
    stage.prepare ({ sampleRate, static_cast<juce::uint32> (maximumBlockSize), static_cast<juce::uint32> (channels) });
    stage.reset();
    return stage;
}

juce::AudioBuffer<float> constant (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);
    return buffer;
}

// Runs consecutive blocks of blockSize and returns the last one.
juce::AudioBuffer<float> runBlocks (AxStage& stage, const AxStageSettings& settings, const juce::AudioBuffer<float>& input, int blocks)
{
    auto buffer = input;
    for (int b = 0; b < blocks; ++b)
    {
        buffer = input;
        stage.process (settings, buffer);
    }
    return buffer;
}

// Cookbook designs written out in double, normalised by a0, ordered b0 b1 b2 a1 a2.
std::array<double, 5> highPassClosedForm (double fs, double f)
{
    const double q = 0.707;
    const auto n = std::tan (pi * f / fs);
    const auto c = 1.0 / (1.0 + n / q + n * n);
    return { c, -2.0 * c, c, 2.0 * c * (n * n - 1.0), c * (1.0 - n / q + n * n) };
}

std::array<double, 5> highShelfClosedForm (double fs, double f, double gainDb)
{
    const double q = 0.707;
    const auto a = std::sqrt (std::max (std::pow (10.0, gainDb / 20.0), 1.0e-15));
    const auto w = 2.0 * pi * std::max (f, 2.0) / fs;
    const auto beta = std::sin (w) * std::sqrt (a) / q;
    const auto c = std::cos (w);
    const auto a0 = a + 1 - (a - 1) * c + beta;
    return { a * (a + 1 + (a - 1) * c + beta) / a0, -2 * a * ((a - 1) + (a + 1) * c) / a0, a * (a + 1 + (a - 1) * c - beta) / a0,
             2 * ((a - 1) - (a + 1) * c) / a0, (a + 1 - (a - 1) * c - beta) / a0 };
}

bool sameAsFramework (const BiquadCoefficients& ours, const Factory::Ptr& framework)
{
    return std::memcmp (ours.data(), framework->getRawCoefficients(), sizeof (BiquadCoefficients)) == 0;
}

Factory::Ptr frameworkHighShelf (double fs, float f, float gainDb)
{
    return Factory::makeHighShelf (fs, f, 0.707f, vyre::dsp::decibelsToGain (gainDb));
}

void expectDesign (const BiquadCoefficients& ours, const std::array<double, 5>& closedForm, const Factory::Ptr& framework)
{
    for (size_t i = 0; i < closedForm.size(); ++i)
        EXPECT_NEAR (ours[i], closedForm[i], 2.0e-5 * std::max (1.0, std::abs (closedForm[i]))) << "coefficient " << i;
    EXPECT_TRUE (sameAsFramework (ours, framework));
}

TEST (AxStage, DesignsEachFilterFromItsClampedSettings)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        AxStageSettings settings;
        float preHz, toneHz, toneDb, airHz, airDb, postHz; // what the filters must be designed at
    };

    const auto with = [] (float tone, float preHz, float airHz, float airDb, float postHz)
    {
        auto s = defaults();
        s.tone = tone;
        s.preHighpassHz = preHz;
        s.airFreqHz = airHz;
        s.airGainDb = airDb;
        s.postLowcutHz = postHz;
        return s;
    };

    const Case cases[] {
        { "defaults", 44100.0, defaults(), 690.0f, 5600.0f, 1.5f, 10000.0f, 0.5f, 826.0f },
        { "darkest tone, limits above", 48000.0, with (0.0f, 30000.0f, 18000.0f, 20.0f, 100.0f), 21600.0f, 2200.0f, -4.0f, 18000.0f, 12.0f, 100.0f },
        { "brightest tone, limits below", 48000.0, with (1.0f, 20.0f, 5.0f, -20.0f, 50000.0f), 20.0f, 9000.0f, 7.0f, 20.0f, -12.0f, 21600.0f },
        { "tone outside 0..1", 96000.0, with (2.0f, 120.0f, 6000.0f, -3.0f, 8000.0f), 120.0f, 9000.0f, 7.0f, 6000.0f, -3.0f, 8000.0f },
        { "quarter tone", 96000.0, with (0.25f, 120.0f, 6000.0f, -3.0f, 8000.0f), 120.0f, 3900.0f, -1.25f, 6000.0f, -3.0f, 8000.0f },
        { "defaults at 8 kHz", 8000.0, defaults(), 690.0f, 3600.0f, 1.5f, 3600.0f, 0.5f, 826.0f },
        { "brightest tone at 11.025 kHz", 11025.0, with (1.0f, 690.0f, 10000.0f, 0.5f, 826.0f), 690.0f, 4961.25f, 7.0f, 4961.25f, 0.5f, 826.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto stage = makeStage (c.sampleRate);
        runBlocks (stage, c.settings, vyre::test::makeNoise (2, blockSize, 0.3f), 1);

        const auto fs = c.sampleRate;
        expectDesign (stage.getCoefficients (AxFilter::preHighPass), highPassClosedForm (fs, c.preHz), Factory::makeHighPass (fs, c.preHz, 0.707f));
        expectDesign (stage.getCoefficients (AxFilter::toneShelf), highShelfClosedForm (fs, c.toneHz, c.toneDb), frameworkHighShelf (fs, c.toneHz, c.toneDb));
        expectDesign (stage.getCoefficients (AxFilter::airShelf), highShelfClosedForm (fs, c.airHz, c.airDb), frameworkHighShelf (fs, c.airHz, c.airDb));
        expectDesign (stage.getCoefficients (AxFilter::postLowCut), highPassClosedForm (fs, c.postHz), Factory::makeHighPass (fs, c.postHz, 0.707f));
    }
}

TEST (AxStage, RedesignsOnlyWhenASettingMovesBeyondItsThreshold)
{
    struct Case
    {
        const char* name;
        AxFilter filter;
        float AxStageSettings::*setting;
        float step;
        bool redesigns;
    };
    const Case cases[] {
        { "air gain +0.005 dB", AxFilter::airShelf, &AxStageSettings::airGainDb, 0.005f, false },
        { "air gain +0.02 dB", AxFilter::airShelf, &AxStageSettings::airGainDb, 0.02f, true },
        { "air frequency +1 Hz", AxFilter::airShelf, &AxStageSettings::airFreqHz, 1.0f, true },
        { "tone +0.00005", AxFilter::toneShelf, &AxStageSettings::tone, 0.00005f, false },
        { "tone +0.001", AxFilter::toneShelf, &AxStageSettings::tone, 0.001f, true },
        { "pre high-pass +0.05 Hz", AxFilter::preHighPass, &AxStageSettings::preHighpassHz, 0.05f, false },
        { "post low-cut +1 Hz", AxFilter::postLowCut, &AxStageSettings::postLowcutHz, 1.0f, true },
    };

    constexpr double fs = 48000.0;
    const auto design = [] (AxFilter filter, const AxStageSettings& s)
    {
        switch (filter)
        {
            case AxFilter::preHighPass: return Factory::makeHighPass (fs, s.preHighpassHz, 0.707f);
            case AxFilter::toneShelf: return frameworkHighShelf (fs, 2200.0f + 6800.0f * s.tone, -4.0f + 11.0f * s.tone);
            case AxFilter::airShelf: return frameworkHighShelf (fs, s.airFreqHz, s.airGainDb);
            case AxFilter::postLowCut:
            default: return Factory::makeHighPass (fs, s.postLowcutHz, 0.707f);
        }
    };

    const auto base = defaults();
    const auto input = vyre::test::makeNoise (2, blockSize, 0.3f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto moved = base;
        moved.*c.setting += c.step;
        const auto before = design (c.filter, base);
        const auto after = design (c.filter, moved);
        ASSERT_NE (0, std::memcmp (before->getRawCoefficients(), after->getRawCoefficients(), sizeof (BiquadCoefficients)))
            << "the step must change the design for the check to mean anything";

        auto stage = makeStage (fs);
        runBlocks (stage, base, input, 1);
        runBlocks (stage, moved, input, 1);
        EXPECT_TRUE (sameAsFramework (stage.getCoefficients (c.filter), c.redesigns ? after : before));
    }
}

TEST (AxStage, NewSampleRateRedesignsWithoutAReset)
{
    const auto settings = defaults();
    auto stage = makeStage (44100.0);
    runBlocks (stage, settings, vyre::test::makeNoise (2, blockSize, 0.3f), 1);

    constexpr double fs = 48000.0;
    stage.prepare ({ fs, blockSize, 2 });
    runBlocks (stage, settings, vyre::test::makeNoise (2, blockSize, 0.3f), 1);

    EXPECT_TRUE (sameAsFramework (stage.getCoefficients (AxFilter::preHighPass), Factory::makeHighPass (fs, 690.0f, 0.707f)));
    EXPECT_TRUE (sameAsFramework (stage.getCoefficients (AxFilter::toneShelf), frameworkHighShelf (fs, 5600.0f, 1.5f)));
    EXPECT_TRUE (sameAsFramework (stage.getCoefficients (AxFilter::airShelf), frameworkHighShelf (fs, 10000.0f, 0.5f)));
    EXPECT_TRUE (sameAsFramework (stage.getCoefficients (AxFilter::postLowCut), Factory::makeHighPass (fs, 826.0f, 0.707f)));
}

TEST (AxStage, DisabledBlockLeavesTheBufferBitIdenticalAndAdvancesNothing)
{
    constexpr double fs = 44100.0;
    const auto enabled = defaults();
    auto disabled = enabled;
    disabled.enabled = false;
    disabled.amount = 0.0f; // moved while off: must not be read
    disabled.tone = 0.0f;
    disabled.outputDb = -24.0f;

    // The first block ends mid-ramp, so a disabled block that advanced anything would change the last one.
    const auto first = vyre::test::makeNoise (2, blockSize, 0.3f, 1);
    const auto pause = vyre::test::makeNoise (2, blockSize, 0.3f, 2);
    const auto last = vyre::test::makeNoise (2, blockSize, 0.3f, 3);

    auto reference = makeStage (fs);
    runBlocks (reference, enabled, first, 1);
    const auto expectedLast = runBlocks (reference, enabled, last, 1);

    auto stage = makeStage (fs);
    runBlocks (stage, enabled, first, 1);
    EXPECT_TRUE (vyre::test::identical (runBlocks (stage, disabled, pause, 1), pause));
    EXPECT_TRUE (vyre::test::identical (runBlocks (stage, enabled, last, 1), expectedLast));
}

TEST (AxStage, SmoothersAdvanceOncePerSampleIndexWhateverTheChannelCount)
{
    constexpr double fs = 44100.0;
    const auto ramp = static_cast<int> (std::floor (0.03 * fs));
    const auto samples = 2 * ramp;

    // With the output gain at 0 the processed path is silent, so the stage outputs its input x (1 - mix).
    auto silentProcessing = defaults();
    silentProcessing.outputDb = -100.0f;

    juce::AudioBuffer<float> mono;
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        auto stage = makeStage (fs, channels, samples);
        auto buffer = constant (channels, samples, 1.0f);
        stage.process (silentProcessing, buffer);

        for (int c = 0; c < channels; ++c)
        {
            EXPECT_NEAR (buffer.getSample (c, ramp / 2 - 1), 1.0f - static_cast<float> (ramp / 2) / static_cast<float> (ramp), 1.0e-5f);
            EXPECT_GT (buffer.getSample (c, ramp - 2), 0.0f);
            EXPECT_EQ (buffer.getSample (c, ramp - 1), 0.0f);
            EXPECT_EQ (buffer.getSample (c, samples - 1), 0.0f);
        }

        if (channels == 1)
            mono = buffer;
        else
            EXPECT_EQ (0, std::memcmp (mono.getReadPointer (0), buffer.getReadPointer (1), sizeof (float) * static_cast<size_t> (samples)));
    }
}

TEST (AxStage, MixAtZeroPassesTheInputUnchanged)
{
    auto dryOnly = defaults();
    dryOnly.amount = 0.0f;
    auto stage = makeStage (44100.0);

    for (int block = 0; block < 8; ++block)
    {
        const auto input = vyre::test::makeNoise (2, blockSize, 0.5f, block + 1);
        EXPECT_TRUE (vyre::test::identical (runBlocks (stage, dryOnly, input, 1), input)) << "block " << block;
    }
}

// A stage away from Mix 1 mixes its input back in, also while its mix ramps back to 1; once the
// ramp has ended, it gives exactly the samples of a stage that stayed at 1 on the same input.
TEST (AxStage, AMixBackAtOneGivesTheShapedSamplesAlone)
{
    const auto full = defaults();
    ASSERT_EQ (full.amount, 1.0f);
    auto partial = full;
    partial.amount = 0.5f;

    auto steady = makeStage (44100.0), returning = makeStage (44100.0);
    constexpr int blocksAtHalf = 8, blocksBack = 8; // a ramp lasts 30 ms, under 6 blocks
    for (int block = 0; block < blocksAtHalf + blocksBack; ++block)
    {
        SCOPED_TRACE (block);
        const auto input = vyre::test::makeNoise (2, blockSize, 0.5f, block + 1);
        auto steadyOut = input, returningOut = input;
        steady.process (full, steadyOut);
        returning.process (block < blocksAtHalf ? partial : full, returningOut);

        const auto settled = block == blocksAtHalf + blocksBack - 1;
        if (block == blocksAtHalf - 1 || block == blocksAtHalf || settled)
        {
            EXPECT_EQ (vyre::test::identical (steadyOut, returningOut), settled);
        }
    }
}

TEST (AxStage, SettledDefaultsKeepNoneOfTheUnprocessedInput)
{
    // Both high-passes remove DC, so any DC left after settling would be unprocessed input.
    auto stage = makeStage (44100.0);
    const auto last = runBlocks (stage, defaults(), constant (2, blockSize, 0.5f), 200);
    for (int c = 0; c < 2; ++c)
        EXPECT_LT (last.getMagnitude (c, 0, blockSize), 1.0e-6f);
}

TEST (AxStage, HighPassesAtZeroOrBelowAreBypassed)
{
    // DC passes both shelves at unity gain, so without high-passes the settled output is the saturated DC itself.
    const auto f = [] (double u) { return u / (1.0 + std::abs (u)); };
    const double input = 0.2;
    const auto limit = std::pow (10.0, -12.0 / 20.0);
    const auto limited = limit * f (input * std::pow (10.0, 2.5 / 20.0) / limit);
    const auto driven = limited * std::pow (10.0, 12.0 / 20.0);
    const auto expected = f (1.85 * driven + 0.72) - f (0.72); // biased tube at shape 1

    for (const float offHz : { 0.0f, -5.0f })
    {
        SCOPED_TRACE (offHz);
        auto noHighPasses = defaults();
        noHighPasses.preHighpassHz = offHz;
        noHighPasses.postLowcutHz = offHz;

        auto stage = makeStage (44100.0);
        const auto last = runBlocks (stage, noHighPasses, constant (2, blockSize, static_cast<float> (input)), 40);
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_NEAR (last.getSample (c, 0), expected, 1.0e-4);
            EXPECT_NEAR (last.getSample (c, blockSize - 1), expected, 1.0e-4);
        }
    }
}

TEST (AxStage, GeneratorChoiceIsTruncatedTowardZero)
{
    struct Case
    {
        float choice;
        float equivalent;
    };
    const Case cases[] { { 2.7f, 2.0f }, { 4.99f, 4.0f }, { 5.0f, 0.0f }, { -1.0f, 0.0f }, { -0.5f, 0.0f } };

    const auto input = vyre::test::makeNoise (2, blockSize, 0.5f);
    const auto render = [&] (float choice)
    {
        auto settings = defaults();
        settings.generatorMode = choice;
        auto stage = makeStage (44100.0);
        return runBlocks (stage, settings, input, 2);
    };

    for (const auto& c : cases)
        EXPECT_TRUE (vyre::test::identical (render (c.choice), render (c.equivalent))) << c.choice;
    EXPECT_FALSE (vyre::test::identical (render (1.0f), render (2.0f)));
}

TEST (AxStage, ABlockLongerThanPreparedIsLeftUntouched)
{
    constexpr int prepared = 64;
    const auto input = vyre::test::makeNoise (2, prepared + 1, 0.5f);
    auto stage = makeStage (44100.0, 2, prepared);
    auto output = input;
    stage.process (defaults(), output);
    EXPECT_TRUE (vyre::test::identical (output, input));
}

TEST (AxStage, StaysStableWhereTheToneSweepPassesNyquist)
{
    for (const double fs : { 8000.0, 11025.0 })
    {
        for (const float tone : { 0.5f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << fs << " Hz, tone " << tone);
            auto settings = defaults();
            settings.tone = tone;
            auto stage = makeStage (fs);

            float peak = 0.0f;
            const auto blocks = static_cast<int> (2.0 * fs) / blockSize;
            for (int b = 0; b < blocks; ++b)
            {
                auto buffer = vyre::test::makeSine (2, blockSize, fs, 310.0, 0.5f, b * blockSize);
                stage.process (settings, buffer);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << "block " << b;
                        peak = std::max (peak, std::abs (buffer.getSample (c, i)));
                    }
            }
            EXPECT_LT (peak, 4.0f);
        }
    }
}

// The curves written out in double, each coefficient running from its value at shape 0 to its value at shape 1.
double shaper (double u)
{
    return u / (1.0 + std::abs (u));
}

double between (double atZero, double atOne, double shape)
{
    return atZero + (atOne - atZero) * shape;
}

double expectedCurve (int index, double s, double x)
{
    switch (index)
    {
        case 1:
        {
            const auto k = between (1.15, 1.85, s), b = between (0.18, 0.72, s);
            return shaper (k * x + b) - shaper (b);
        }
        case 2:
        {
            const auto d = between (1.8, 4.4, s), b = between (0.18, 0.72, s);
            const auto e = std::exp (-d * std::abs (x));
            return x >= 0.0 ? 1.0 - e : -b * (1.0 - e);
        }
        case 3:
        {
            const auto q = between (0.25, 0.85, s), l = between (0.12, 0.32, s);
            return shaper (x + q * x * x) - l * x;
        }
        case 4:
        {
            const auto a = between (0.0, 0.85, s);
            return shaper (x) + s * (shaper (x + a) - shaper (a) - shaper (x));
        }
        default:
        {
            const auto r = between (0.08, 0.38, s);
            return shaper (std::max (x, 0.0)) - r * shaper (std::max (-x, 0.0));
        }
    }
}

TEST (AxGenerators, FollowTheirCurvesAcrossTheShapeRange)
{
    for (int index = 0; index <= 4; ++index)
        for (const float s : { 0.0f, 0.37f, 1.0f })
        {
            const auto coefficients = vyre::dsp::axShapeCoefficients (s);
            for (const float x : { -3.0f, -0.4f, 0.25f, 1.0f, 5.0f })
                EXPECT_NEAR (vyre::dsp::axGenerate (index, x, coefficients), expectedCurve (index, s, x), 1.0e-5)
                    << "generator " << index << ", shape " << s << ", x " << x;
        }
}

TEST (AxGenerators, EveryCurveMapsZeroToZero)
{
    for (int index = -1; index <= 5; ++index)
        for (const float s : { 0.0f, 0.5f, 1.0f })
            EXPECT_EQ (vyre::dsp::axGenerate (index, 0.0f, vyre::dsp::axShapeCoefficients (s)), 0.0f) << "generator " << index << ", shape " << s;
}

TEST (AxGenerators, IndexesOutsideTheTableFallBackToTheSoftRectifier)
{
    const auto coefficients = vyre::dsp::axShapeCoefficients (0.6f);
    for (const int index : { 0, 5, -1 })
        for (const float x : { -2.0f, -0.3f, 0.7f })
            EXPECT_NEAR (vyre::dsp::axGenerate (index, x, coefficients), expectedCurve (0, 0.6, x), 1.0e-5) << "generator " << index << ", x " << x;
}

TEST (AxLimiter, NeverExceedsItsCeiling)
{
    const auto lowestThreshold = vyre::dsp::decibelsToGain (-36.0f);
    EXPECT_EQ (vyre::dsp::axLimiterCeiling (lowestThreshold), lowestThreshold);
    EXPECT_EQ (vyre::dsp::axLimiterCeiling (0.0f), 0.001f);

    for (const float ceiling : { lowestThreshold, 0.001f, 1.0f })
    {
        SCOPED_TRACE (ceiling);
        EXPECT_NEAR (vyre::dsp::axSoftLimit (0.5f * ceiling, ceiling), ceiling / 3.0f, 1.0e-6f * ceiling);
        for (const float over : { 10.0f, 1.0e3f, 1.0e6f })
        {
            EXPECT_LT (vyre::dsp::axSoftLimit (over * ceiling, ceiling), ceiling);
            EXPECT_GT (vyre::dsp::axSoftLimit (-over * ceiling, ceiling), -ceiling);
        }
        // Beyond float resolution the curve rounds onto the ceiling, never past it.
        for (const float huge : { 1.0e20f, -1.0e30f })
            EXPECT_LE (std::abs (vyre::dsp::axSoftLimit (huge, ceiling)), ceiling);
    }
}

// Fed the voice at every rate, the stage stays within -110 dB of its plain double-precision version.
TEST (AxStagePrecision, StaysWithinMinus110DecibelsOfADoublePrecisionVersionOnVoice)
{
    const auto settings = vyre::defaultChainSettings().axStage;
    vyre::test::reference::expectStageErrorWithinLimit ([&] (double fs)
    {
        auto ours = makeStage (fs, 2, vyre::test::reference::voiceBlockSize);
        vyre::test::reference::AxStage reference;
        reference.prepare (fs, 2);
        return vyre::test::reference::errorOnVoiceDb (
            fs, [&] (auto& block) { ours.process (settings, block); }, [&] (auto& block) { reference.process (settings, block); });
    });
}
} // namespace
