// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/FastMath.h"
#include "dsp/InputAutoGain.h"
#include "plugin/Parameters.h"
#include "support/DoublePrecisionChain.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <vector>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace
{
using vyre::dsp::InputAutoGain;
using vyre::dsp::InputAutoGainSettings;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;
// The longest block a test runs.
constexpr int preparedBlockSize = 2048;

double decibelsToPower (double decibels)
{
    return std::pow (10.0, decibels / 10.0);
}

double gainToDecibels (double gain)
{
    return 20.0 * std::log10 (gain);
}

// Fills both channels of a block from a function of the absolute sample index and channel.
using Signal = std::function<float (long long sampleIndex, int channel)>;

// A sine on the left and its cosine on the right: the mean over channels of the
// squares is the same at every sample, so the level has no ripple.
Signal quadratureSine (double meanSquareDb, double frequencyHz = 1000.0)
{
    const auto amplitude = std::sqrt (2.0 * decibelsToPower (meanSquareDb));
    return [=] (long long n, int channel)
    {
        const auto phase = 2.0 * juce::MathConstants<double>::pi * frequencyHz * static_cast<double> (n) / sampleRate;
        return static_cast<float> (amplitude * (channel == 0 ? std::sin (phase) : std::cos (phase)));
    };
}

Signal constantLevel (double meanSquareDb)
{
    const auto value = static_cast<float> (std::sqrt (decibelsToPower (meanSquareDb)));
    return [=] (long long, int) { return value; };
}

class InputAutoGainTest : public testing::Test
{
protected:
    void SetUp() override { stage.prepare ({ sampleRate, static_cast<juce::uint32> (preparedBlockSize), 2 }); }

    juce::AudioBuffer<float> makeBlock (const Signal& signal, int samples = blockSize)
    {
        juce::AudioBuffer<float> block (2, samples);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < samples; ++i)
                block.setSample (channel, i, signal (position + i, channel));
        position += samples;
        return block;
    }

    juce::AudioBuffer<float> runBlock (const Signal& signal, int samples = blockSize)
    {
        auto block = makeBlock (signal, samples);
        stage.process (settings, block);
        return block;
    }

    void runSeconds (const Signal& signal, double seconds)
    {
        const auto blocks = static_cast<int> (seconds * sampleRate / blockSize);
        for (int b = 0; b < blocks; ++b)
            runBlock (signal);
    }

    InputAutoGain stage;
    InputAutoGainSettings settings = vyre::defaultChainSettings().inputAutoGain;
    long long position = 0;
};

TEST_F (InputAutoGainTest, SineAtMinus24DbSettlesTwelveDecibelsDownOntoTheTarget)
{
    runSeconds (quadratureSine (-24.0), 1.0);
    EXPECT_NEAR (stage.getCurrentGainDb(), -12.0f, 1.0e-3f);

    const auto block = runBlock (quadratureSine (-24.0));
    double sumOfSquares = 0.0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            sumOfSquares += std::pow (block.getSample (channel, i), 2.0);
    EXPECT_NEAR (10.0 * std::log10 (sumOfSquares / (2.0 * blockSize)), settings.targetDb, 0.01);
}

TEST_F (InputAutoGainTest, FirstSampleMovesByTheAttackWhenFallingAndByTheReleaseWhenRising)
{
    struct Case { double meanSquareDb; double timeMs; };
    const Case cases[] = {
        // The envelope starts empty, so the first sample reads about 27 dB under the input's mean square.
        { -6.0, settings.attackMs },   // reads above the target: the gain falls
        { -20.0, settings.releaseMs }, // reads below the target: the gain rises
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.meanSquareDb);
        stage.reset();
        const auto block = runBlock (constantLevel (c.meanSquareDb), 1);

        const auto windowCoefficient = 1.0 - std::exp (-1.0 / (sampleRate * settings.windowMs * 0.001));
        const auto levelDb = 10.0 * std::log10 (decibelsToPower (c.meanSquareDb) * windowCoefficient);
        const auto desiredDb = std::clamp (settings.targetDb - levelDb, -double (settings.maxAttenuationDb), double (settings.maxBoostDb));
        const auto expectedDb = desiredDb * (1.0 - std::exp (-1.0 / (sampleRate * c.timeMs * 0.001)));

        EXPECT_NEAR (stage.getCurrentGainDb(), expectedDb, 1.0e-4 * std::abs (expectedDb));
        EXPECT_NEAR (gainToDecibels (stage.getGainCurve()[0]), expectedDb, 1.0e-4);
        EXPECT_FLOAT_EQ (block.getSample (0, 0), constantLevel (c.meanSquareDb) (0, 0) * stage.getGainCurve()[0]);
    }
}

TEST_F (InputAutoGainTest, GainStopsAtTheBoostAndAttenuationLimits)
{
    struct Case { double meanSquareDb; float maxBoostDb; float maxAttenuationDb; float expectedDb; };
    const Case cases[] = {
        { -66.0, 18.0f, 18.0f, 18.0f },
        { -6.0, 18.0f, 18.0f, -18.0f },
        { -66.0, 6.5f, 18.0f, 6.5f },
        { -6.0, 18.0f, 10.0f, -10.0f },
    };

    settings.freezeThresholdDb = -100.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.meanSquareDb);
        stage.reset();
        settings.maxBoostDb = c.maxBoostDb;
        settings.maxAttenuationDb = c.maxAttenuationDb;

        float largestMagnitudeDb = 0.0f;
        for (int b = 0; b < static_cast<int> (3.0 * sampleRate / blockSize); ++b)
        {
            runBlock (quadratureSine (c.meanSquareDb));
            for (int i = 0; i < blockSize; ++i)
                largestMagnitudeDb = std::max (largestMagnitudeDb, static_cast<float> (std::abs (gainToDecibels (stage.getGainCurve()[static_cast<size_t> (i)]))));
        }

        // Near the limit the per-sample float step falls below the gain's resolution a few thousandths of a dB short.
        EXPECT_NEAR (stage.getCurrentGainDb(), c.expectedDb, 0.01f);
        EXPECT_LE (largestMagnitudeDb, std::abs (c.expectedDb) + 1.0e-4f);
    }
}

TEST_F (InputAutoGainTest, LevelsBelowTheFreezeThresholdKeepTheGain)
{
    const auto quiet = runBlock (constantLevel (-70.0));
    EXPECT_EQ (stage.getCurrentGainDb(), 0.0f);
    EXPECT_EQ (quiet.getSample (1, blockSize - 1), constantLevel (-70.0) (0, 1));

    runSeconds (quadratureSine (-24.0), 1.0);
    runSeconds (constantLevel (-80.0), 0.2);
    const auto frozenDb = stage.getCurrentGainDb();
    ASSERT_LT (frozenDb, 0.0f);

    runSeconds (constantLevel (-80.0), 1.0);
    EXPECT_EQ (stage.getCurrentGainDb(), frozenDb);
    for (int i = 0; i < blockSize; ++i)
        EXPECT_EQ (stage.getGainCurve()[static_cast<size_t> (i)], stage.getGainCurve()[0]);
}

TEST_F (InputAutoGainTest, LevelAtTheFreezeThresholdIsSteeredAndJustBelowItFreezes)
{
    // Everything freezes with the threshold above full scale, so the envelope settles while the gain stays at 0 dB.
    settings.freezeThresholdDb = 0.0f;
    runSeconds (constantLevel (-50.0), 1.0);
    const auto settledPower = stage.getPowerEnvelope();
    runBlock (constantLevel (-50.0));
    ASSERT_EQ (stage.getPowerEnvelope(), settledPower);
    ASSERT_EQ (stage.getCurrentGainDb(), 0.0f);

    // The level is worked out in double; a ten-thousandth of a decibel either side decides.
    constexpr float hairDb = 1.0e-4f;
    const auto levelDb = 10.0f * std::log10 (settledPower);
    settings.freezeThresholdDb = levelDb + hairDb;
    runBlock (constantLevel (-50.0));
    EXPECT_EQ (stage.getCurrentGainDb(), 0.0f);

    settings.freezeThresholdDb = levelDb - hairDb;
    runBlock (constantLevel (-50.0));
    EXPECT_GT (stage.getCurrentGainDb(), 0.0f);
}

TEST_F (InputAutoGainTest, DisabledStageLeavesTheBufferAloneAndStartsAfreshWhenReenabled)
{
    runSeconds (quadratureSine (-24.0), 0.2);
    ASSERT_LT (stage.getCurrentGainDb(), -1.0f);

    settings.enabled = false;
    auto block = makeBlock (quadratureSine (-24.0));
    const auto original = block;
    stage.process (settings, block);
    stage.undo (block);

    EXPECT_FALSE (stage.isActive());
    EXPECT_EQ (stage.getCurrentGainDb(), 0.0f);
    EXPECT_EQ (stage.getPowerEnvelope(), 0.0f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_EQ (block.getSample (channel, i), original.getSample (channel, i));
            ASSERT_EQ (stage.getGainCurve()[static_cast<size_t> (i)], 1.0f);
        }

    settings.enabled = true;
    runBlock (quadratureSine (-24.0), 1);
    EXPECT_TRUE (stage.isActive());
    EXPECT_GT (stage.getCurrentGainDb(), 0.0f);
}

TEST_F (InputAutoGainTest, UndoRestoresTheInputWithinFloatRoundingAcrossBlockSizes)
{
    std::mt19937 random (7);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    // A voice-like level that jumps by tens of dB, so the gain moves throughout.
    const Signal phrase = [&] (long long n, int) { return noise (random) * (n / 4000 % 3 == 0 ? 0.3f : 0.003f); };

    settings.freezeThresholdDb = -100.0f;
    for (const auto samples : { 480, 17, 1, 2000 })
    {
        auto block = makeBlock (phrase, samples);
        const auto original = block;
        stage.process (settings, block);
        stage.undo (block);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < samples; ++i)
            {
                const auto expected = original.getSample (channel, i);
                ASSERT_NEAR (block.getSample (channel, i), expected, 4.0e-7f * std::abs (expected)) << samples << ' ' << i;
            }
    }
}

TEST_F (InputAutoGainTest, ABlockLongerThanPreparedIsLeftUntouched)
{
    auto block = makeBlock (quadratureSine (-30.0), preparedBlockSize + 1);
    const auto original = block;

    stage.process (settings, block);
    stage.undo (block);
    EXPECT_FALSE (stage.isActive());
    EXPECT_TRUE (vyre::test::identical (block, original));
    EXPECT_EQ (stage.getGainCurve().size(), static_cast<size_t> (preparedBlockSize));
}

// The level and gain conversions per sample: from silence's floor to far above full scale, and
// over the gain's whole range and beyond.
TEST (InputAutoGainPrecision, PolynomialLog2AndExp2StayWithinOneBillionthOfTheExactValues)
{
    for (double x = 1.0e-12; x < 1.0e4; x *= 1.0137)
        ASSERT_NEAR (vyre::dsp::fastLog2 (x), std::log2 (x), 1.0e-9) << x;
    for (double x = -20.0; x <= 20.0; x += 0.0173)
        ASSERT_NEAR (vyre::dsp::fastExp2 (x) / std::exp2 (x), 1.0, 1.0e-9) << x;
}

// The block forms run in vectors, plus the values left over at the end: the single ones, but for
// the last bits where the build for processors with FMA fuses a multiply and an add.
TEST (InputAutoGainPrecision, BlockLog2AndExp2GiveTheSingleValues)
{
    std::vector<double> powers, exponents;
    for (double x = 1.0e-12; x < 1.0e4; x *= 1.0137)
        powers.push_back (x);
    for (double x = -40.5; x <= 40.5; x += 0.125)
        exponents.push_back (x);
    for (auto* values : { &powers, &exponents })
        if (values->size() % 2 == 0)
            values->pop_back();

    constexpr double fusedRounding = 1.0e-14;
    const auto withinRounding = [] (double block, double single)
    { return std::abs (block - single) <= fusedRounding * std::max (1.0, std::abs (single)); };

    std::vector<double> logs (powers.size()), powersOfTwo (exponents.size());
    vyre::dsp::fastLog2 (powers.data(), logs.data(), static_cast<int> (powers.size()));
    vyre::dsp::fastExp2 (exponents.data(), powersOfTwo.data(), static_cast<int> (exponents.size()));
    for (size_t i = 0; i < powers.size(); ++i)
        ASSERT_TRUE (withinRounding (logs[i], vyre::dsp::fastLog2 (powers[i]))) << powers[i];
    for (size_t i = 0; i < exponents.size(); ++i)
        ASSERT_TRUE (withinRounding (powersOfTwo[i], vyre::dsp::fastExp2 (exponents[i]))) << exponents[i];
}

// Fed the voice at every rate, the stage stays within -110 dB of its plain double-precision version.
TEST (InputAutoGainPrecision, StaysWithinMinus110DecibelsOfADoublePrecisionVersionOnVoice)
{
    const auto settings = vyre::defaultChainSettings().inputAutoGain;
    vyre::test::reference::expectStageErrorWithinLimit ([&] (double fs)
    {
        InputAutoGain ours;
        vyre::test::reference::InputAutoGain reference;
        ours.prepare ({ fs, vyre::test::reference::voiceBlockSize, 2 });
        reference.prepare (fs, vyre::test::reference::voiceBlockSize);
        return vyre::test::reference::errorOnVoiceDb (
            fs, [&] (auto& block) { ours.process (settings, block); }, [&] (auto& block) { reference.process (settings, block); });
    });
}
} // namespace
