// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/OutputStage.h"
#include "plugin/Parameters.h"
#include "support/DoublePrecisionChain.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

namespace
{
using vyre::dsp::OutputStage;
using vyre::dsp::OutputStageSettings;
using vyre::test::makeSine;

// 48 kHz makes one compensation interval 64 samples and the 30 ms amount ramp 1440 samples.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

OutputStageSettings defaults()
{
    return vyre::defaultChainSettings().outputStage;
}

struct Fixture
{
    // The stage is prepared with the default settings, and the channels, rate and block size can
    // be varied per test.
    explicit Fixture (int channels = 2, double fs = sampleRate, int block = blockSize)
    {
        stage.prepare ({ fs, static_cast<juce::uint32> (block), static_cast<juce::uint32> (channels) }, defaults());
    }

    // Runs one block with wet = dry = input and returns what the host receives.
    juce::AudioBuffer<float> run (const OutputStageSettings& settings, const juce::AudioBuffer<float>& input)
    {
        auto wet = input;
        auto output = input;
        // The output starts as a copy of the input. process receives the same signal as wet and
        // dry and writes the result into output.
        stage.process (settings, wet, input, output, input.getNumChannels());
        return output;
    }

    OutputStage stage;
};

TEST (OutputStage, AmountZeroPassesTheDryInputExactly)
{
    Fixture fixture;
    const auto input = vyre::test::makeNoise (2, blockSize, 0.7f);
    // Each of three blocks must equal the input bit for bit, and the compensation must stay at its
    // resting values.
    for (int block = 0; block < 3; ++block)
        EXPECT_TRUE (vyre::test::identical (fixture.run (defaults(), input), input));
    EXPECT_EQ (fixture.stage.getCompensationEstimateDb(), 0.0f);
    EXPECT_EQ (fixture.stage.getAppliedCompensationGain(), 1.0f);
}

TEST (OutputStage, WetEqualToDryAtFullAmountEstimatesMinusSixDecibels)
{
    Fixture fixture;
    auto settings = defaults();
    // At Amount 1 with wet equal to dry, the sum is twice the dry, so compensation aims for 20
    // log10(0.5), about -6.0206 dB.
    settings.amount = 1.0f;
    // A 24 dB limit leaves the -6 dB estimate uncut.
    settings.autoGainMaxCompensationDb = 24.0f;

    for (int block = 0; block < 20; ++block)
        fixture.run (settings, makeSine (2, blockSize, sampleRate, 1000.0, 0.25f, block * blockSize));

    // The 20 Hz wet low-cut leaves a 1 kHz tone within a thousandth of a dB of the dry one.
    EXPECT_NEAR (fixture.stage.getCompensationEstimateDb(), -6.0206f, 0.002f);
    EXPECT_NEAR (fixture.stage.getAppliedCompensationGain(), 0.5f, 0.0002f);
}

struct LimitCase
{
    float strengthPercent;
    float maximumDb;
    float expectedDb;
};

TEST (OutputStage, StrengthAndLimitShapeTheAppliedCompensation)
{
    // A 3 dB limit cuts -6.02 dB to -3, and a 0 dB limit allows no compensation. Strength 0
    // applies none, and strength 50 % applies half of -6.0206, which is -3.0103 dB.
    const std::vector<LimitCase> cases {
        { 100.0f, 3.0f, -3.0f },
        { 100.0f, 0.0f, 0.0f },
        { 0.0f, 12.0f, 0.0f },
        { 50.0f, 12.0f, -3.0103f },
    };

    for (const auto& c : cases)
    {
        Fixture fixture;
        auto settings = defaults();
        settings.amount = 1.0f;
        settings.autoGainStrength = c.strengthPercent;
        settings.autoGainMaxCompensationDb = c.maximumDb;
        for (int block = 0; block < 20; ++block)
            fixture.run (settings, makeSine (2, blockSize, sampleRate, 1000.0, 0.25f, block * blockSize));

        EXPECT_NEAR (juce::Decibels::gainToDecibels (fixture.stage.getAppliedCompensationGain()), c.expectedDb, 0.002f)
            << c.strengthPercent << " % limited to " << c.maximumDb;
    }
}

// The compensation decides every 64 samples at 48 kHz on what it has heard and ramps to the new
// gain across the next 64: the first interval after a reset keeps the gain it had.
TEST (OutputStage, CompensationRampsAcrossTheIntervalAfterEachDecision)
{
    // One decision interval at 48 kHz; the tone below spans two of them.
    constexpr int interval = 64;
    Fixture fixture (1);
    auto settings = defaults();
    settings.amount = 1.0f;
    settings.wetOnly = true;

    const auto tone = makeSine (1, 2 * interval, sampleRate, 1000.0, 0.25f);
    auto wet = tone;
    juce::AudioBuffer<float> dry (1, 2 * interval);
    dry.clear();
    dry.setSample (0, 0, 0.5f); // enough dry energy to measure, and a wet signal unlike it
    auto output = tone;
    // Reset makes this block the first after a reset, so the first interval runs at the gain held
    // before any decision.
    fixture.stage.reset (settings);
    fixture.stage.process (settings, wet, dry, output, 1);

    const auto decided = fixture.stage.getAppliedCompensationGain();
    ASSERT_LT (decided, 0.999f);
    // A linear step per sample toward the decided gain: a decision of 0.5 gives a step of -0.5 /
    // 64, and sample 40 of the second interval is then scaled by 1 - 40 x 0.0078125 = 0.6875.
    const auto step = (decided - 1.0f) / static_cast<float> (interval);
    // Wet only drops the dry, so in the first interval the output equals the wet exactly.
    for (const int k : { 0, 1, 63 })
        EXPECT_EQ (output.getSample (0, k), wet.getSample (0, k)) << k;
    // The ramp starts at factor 1 at k = 0 and ends one step short of the decided gain at k = 63.
    for (const int k : { 0, 1, 40, 63 })
        EXPECT_NEAR (output.getSample (0, interval + k), wet.getSample (0, interval + k) * (1.0f + static_cast<float> (k) * step), 1.0e-6f) << k;
}

// Silence measures no dry energy and keeps the estimate. An empty block is no time of the stream:
// it changes nothing, and a new limit reaches the gain at the next decision.
TEST (OutputStage, SilenceHoldsTheEstimateAndEmptyBlocksChangeNothing)
{
    Fixture fixture;
    auto settings = defaults();
    settings.amount = 1.0f;
    for (int block = 0; block < 10; ++block)
        fixture.run (settings, makeSine (2, blockSize, sampleRate, 1000.0, 0.25f, block * blockSize));

    // Once the loudness filters have rung out, silence measures no dry energy and changes nothing.
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    // 40 blocks of silence (20480 samples) give the loudness filters time to ring out.
    for (int block = 0; block < 40; ++block)
        fixture.run (settings, silence);
    const auto estimate = fixture.stage.getCompensationEstimateDb();
    for (int block = 0; block < 5; ++block)
        fixture.run (settings, silence);
    EXPECT_EQ (fixture.stage.getCompensationEstimateDb(), estimate);

    // Lowering the limit to 1 dB changes nothing until the next decision.
    settings.autoGainMaxCompensationDb = 1.0f;
    const auto gain = fixture.stage.getAppliedCompensationGain();
    juce::AudioBuffer<float> empty (2, 0);
    // A zero-length block must leave the applied gain exactly as it was.
    fixture.run (settings, empty);
    EXPECT_EQ (fixture.stage.getAppliedCompensationGain(), gain);

    // 128 samples are two intervals: the first brings a decision under the new limit, and the
    // second ramps fully to it.
    juce::AudioBuffer<float> twoIntervals (2, 128);
    twoIntervals.clear();
    fixture.run (settings, twoIntervals);
    // An estimate below -1 dB means the 1 dB limit binds, so the applied gain must land on -1 dB.
    ASSERT_LT (estimate, -1.0f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (fixture.stage.getAppliedCompensationGain()), -1.0f, 1.0e-4f);
}

TEST (OutputStage, WetOnlyDropsTheDrySignalButTrimStillApplies)
{
    Fixture fixture;
    auto settings = defaults();
    settings.amount = 0.0f;
    settings.wetOnly = true;
    const auto output = fixture.run (settings, vyre::test::makeNoise (2, blockSize, 0.5f));
    // With Amount 0 the wet contributes nothing and wet only drops the dry, so the output is
    // silent.
    EXPECT_EQ (output.getMagnitude (0, blockSize), 0.0f);

    settings.wetOnly = false;
    settings.trimDb = -6.0f;
    // Reset with the new settings before the block, so sample 77 is expected at the full -6 dB, a
    // factor of about 0.501.
    fixture.stage.reset (settings);
    const auto input = vyre::test::makeNoise (2, blockSize, 0.5f);
    const auto trimmed = fixture.run (settings, input);
    EXPECT_NEAR (trimmed.getSample (1, 77), input.getSample (1, 77) * std::pow (10.0f, -6.0f / 20.0f), 1.0e-7f);
}

TEST (OutputStage, AmountRampsOverThirtyMillisecondsOnTopOfTheDrySignal)
{
    // A single 2048-sample block holds the whole 1440-sample ramp and more.
    Fixture fixture (1, sampleRate, 2048);
    auto settings = defaults();
    settings.amount = 1.0f;
    // Strength 0 keeps the compensation at unity, so the output is wet x amount + dry.
    settings.autoGainStrength = 0.0f;

    const auto dry = makeSine (1, 2048, sampleRate, 440.0, 0.3f);
    auto wet = vyre::test::makeNoise (1, 2048, 0.5f);
    juce::AudioBuffer<float> output (1, 2048);
    fixture.stage.process (settings, wet, dry, output, 1);

    const int rampSamples = 1440; // floor(0.03 x 48000)
    for (const int i : { 0, 719, 1438, 1439, 2000 })
    {
        // After i + 1 steps of 1/1440, sample 719 is at 0.5 and sample 1439 reaches 1, after which
        // the amount holds.
        const auto amount = std::min (1.0f, static_cast<float> (i + 1) / rampSamples);
        EXPECT_NEAR (output.getSample (0, i), wet.getSample (0, i) * amount + dry.getSample (0, i), 1.0e-5f) << i;
    }
}

TEST (OutputStage, WetLowCutClampsItsFrequencyBetweenTwentyHertzAndPointFourFiveOfTheRate)
{
    const struct
    {
        float requestedHz;
        float designedHz;
    } cases[] { { 5.0f, 20.0f }, { 1000.0f, 1000.0f }, { 8000.0f, 3600.0f } };

    for (const auto& c : cases)
    {
        Fixture fixture (2, 8000.0, 64);
        auto settings = defaults();
        settings.wetLowcutHz = c.requestedHz;
        fixture.run (settings, vyre::test::makeNoise (2, 64, 0.1f));
        // The stage's coefficients must equal exactly a high-pass designed at the clamped
        // frequency with Q 0.707.
        EXPECT_EQ (fixture.stage.getWetLowCutCoefficients(), vyre::dsp::BiquadDesign::highPass (8000.0, c.designedHz, 0.707f)) << c.requestedHz;
    }
}

TEST (OutputStage, AChangeOfATenthOfAHertzKeepsTheLowCutDesign)
{
    Fixture fixture;
    auto settings = defaults();
    settings.wetLowcutHz = 100.0f;
    const auto input = vyre::test::makeNoise (2, blockSize, 0.1f);
    fixture.run (settings, input);
    const auto design = fixture.stage.getWetLowCutCoefficients();

    // A change of 0.1 Hz keeps the design unchanged, while the change to 100.2 Hz must give a new
    // one.
    settings.wetLowcutHz = 100.1f;
    fixture.run (settings, input);
    EXPECT_EQ (fixture.stage.getWetLowCutCoefficients(), design);

    settings.wetLowcutHz = 100.2f;
    fixture.run (settings, input);
    EXPECT_NE (fixture.stage.getWetLowCutCoefficients(), design);
}

// Fed the voice as dry and wet at every rate, the stage stays within -110 dB of its plain
// double-precision version, wet only and mixed.
TEST (OutputStagePrecision, StaysWithinMinus110DecibelsOfADoublePrecisionVersionOnVoice)
{
    for (const auto wetOnly : { true, false })
    {
        auto settings = defaults();
        // Amount 0.7 keeps both wet and dry in the mixed case.
        settings.amount = 0.7f;
        settings.wetOnly = wetOnly;
        vyre::test::reference::expectStageErrorWithinLimit (
            [&] (double fs)
            {
                OutputStage ours;
                vyre::test::reference::OutputStage reference;
                ours.prepare ({ fs, vyre::test::reference::voiceBlockSize, 2 }, settings);
                reference.prepare (fs, 2, settings);
                // The wet copy is the dry at half level, so that the two differ.
                return vyre::test::reference::errorOnVoiceDb (
                    fs,
                    [&] (juce::AudioBuffer<float>& block)
                    {
                        auto wet = block, dry = block;
                        // Halving the wet keeps it from equalling the dry, as the comment above
                        // says; the reference applies the same halving in double precision.
                        wet.applyGain (0.5f);
                        ours.process (settings, wet, dry, block, 2);
                    },
                    [&] (vyre::test::reference::Buffer& block)
                    {
                        auto wet = block, dry = block;
                        wet.applyGain (0.5);
                        reference.process (settings, wet, dry, block);
                    });
            },
            wetOnly ? "wet only " : "mixed ");
    }
}
} // namespace
