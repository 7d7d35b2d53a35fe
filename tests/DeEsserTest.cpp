// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/DeEsser.h"
#include "plugin/Parameters.h"
#include "support/DoublePrecisionChain.h"
#include "support/TestSignals.h"
#include "support/VoiceClip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using vyre::dsp::BiquadCoefficients;
using vyre::dsp::DeEsser;
using vyre::dsp::DeEsserSettings;

constexpr int blockSize = 256;
constexpr double pi = juce::MathConstants<double>::pi;

// Band-pass with unity peak gain, written out from its textbook bilinear form.
BiquadCoefficients closedFormBandPass (double fs, double f, double q)
{
    const auto k = 1.0 / std::tan (pi * f / fs);
    const auto c = 1.0 / (1.0 + k / q + k * k);
    return { c * k / q, 0.0, -c * k / q, 2.0 * c * (1.0 - k * k), c * (1.0 - k / q + k * k) };
}

// Peaking bell with linear gain factor g, normalised by a0.
BiquadCoefficients closedFormPeak (double fs, double f, double q, double g)
{
    const auto a = std::sqrt (std::max (g, 1.0e-15));
    const auto w = 2.0 * pi * std::max (f, 2.0) / fs;
    const auto alpha = std::sin (w) / (2.0 * q);
    const auto a0 = 1.0 + alpha / a;
    return { (1.0 + alpha * a) / a0, -2.0 * std::cos (w) / a0, (1.0 - alpha * a) / a0, -2.0 * std::cos (w) / a0, (1.0 - alpha / a) / a0 };
}

void expectCoefficientsNear (const BiquadCoefficients& actual, const BiquadCoefficients& expected)
{
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 2.0e-6) << "coefficient " << i;
}

juce::AudioBuffer<float> sineBlock (int channels, double fs, double frequencyHz, float amplitude, long long start, int length = blockSize)
{
    juce::AudioBuffer<float> block (channels, length);
    for (int i = 0; i < length; ++i)
    {
        const auto value = amplitude * static_cast<float> (std::sin (2.0 * pi * frequencyHz * static_cast<double> (start + i) / fs));
        for (int channel = 0; channel < channels; ++channel)
            block.setSample (channel, i, value);
    }
    return block;
}

class DeEsserTest : public testing::Test
{
protected:
    static void prepare (DeEsser& instance, double sampleRate, int channels = 2)
    {
        instance.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (channels) });
    }

    // Runs a steady sine through the de-esser block after block.
    void runSine (double frequencyHz, int blocks, float amplitude = 0.5f)
    {
        runSineSamples (frequencyHz, blocks * blockSize, blockSize, amplitude);
    }

    // The same for a number of samples, in blocks of a size (the last one shorter where needed).
    void runSineSamples (double frequencyHz, int numSamples, int size, float amplitude = 0.5f)
    {
        for (int done = 0; done < numSamples; done += size)
        {
            const auto length = std::min (size, numSamples - done);
            auto block = sineBlock (2, fs, frequencyHz, amplitude, position, length);
            position += length;
            deEsser.process (settings, block);
        }
    }

    double fs = 44100.0;
    DeEsser deEsser;
    DeEsserSettings settings = vyre::defaultChainSettings().preDeEsser;
    long long position = 0;
};

TEST_F (DeEsserTest, GainComputerFollowsRatioThresholdAndRange)
{
    struct Case { float detectionDb; float ratio; float rangeDb; float expectedDb; };
    const Case cases[] = {
        { 0.0f, 6.0f, -8.0f, -8.0f },   // (1 - 1/6) x 10 = 8.33 dB, held to the range
        { -4.0f, 6.0f, -8.0f, -5.0f },  // (1 - 1/6) x 6 = 5 dB
        { -10.0f, 6.0f, -8.0f, 0.0f },  // exactly at the threshold
        { -25.0f, 6.0f, -8.0f, 0.0f },  // below the threshold
        { 0.0f, 2.0f, -24.0f, -5.0f },  // within a wide range
        { 0.0f, 0.5f, -8.0f, 0.0f },    // a ratio below 1 counts as 1
        { 0.0f, 6.0f, 0.0f, 0.0f },     // no range, no reduction
    };

    settings.thresholdDb = -10.0f;
    for (const auto& c : cases)
    {
        settings.ratio = c.ratio;
        settings.rangeDb = c.rangeDb;
        EXPECT_NEAR (DeEsser::targetReductionDb (settings, c.detectionDb), c.expectedDb, 1.0e-5f)
            << "detection " << c.detectionDb << " ratio " << c.ratio << " range " << c.rangeDb;
    }
}

TEST_F (DeEsserTest, CoefficientsMatchTheirClosedForms)
{
    fs = 48000.0;
    prepare (deEsser, fs);
    EXPECT_NEAR (deEsser.getFullEnvelope().getAttackCoefficient(), 1.0 - std::exp (-1.0 / (fs * 0.001)), 1.0e-7);
    EXPECT_NEAR (deEsser.getBandEnvelope().getReleaseCoefficient(), 1.0 - std::exp (-1.0 / (fs * 0.01)), 1.0e-7);

    settings.frequencyHz = 6500.0f;
    settings.q = 1.7f;
    runSine (6500.0, 3);

    ASSERT_LT (deEsser.getGainReductionDb(), -1.0f);
    expectCoefficientsNear (deEsser.getBandCoefficients(), closedFormBandPass (fs, 6500.0, 1.7));
    expectCoefficientsNear (deEsser.getBellCoefficients(),
                            closedFormPeak (fs, 6500.0, 1.7, std::pow (10.0, deEsser.getGainReductionDb() / 20.0)));
}

// The cut glides 10 % of the remaining way per 512 samples at 48 kHz: the same time at every rate
// and block size. At 44.1 kHz the tuned block's 470.4 samples round to eight decisions, 472 samples.
TEST_F (DeEsserTest, SibilantToneIsCutToTheRangeAndReleasedByTenPercentPerTenPointSevenMilliseconds)
{
    struct Case { double fs; int blockSize; int tunedBlockSamples; };
    constexpr float toleranceDb = 0.01f;
    const Case cases[] = { { 48000.0, 256, 512 }, { 48000.0, 1, 512 }, { 48000.0, 200, 512 }, { 96000.0, 256, 1024 }, { 44100.0, 100, 472 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fs << " Hz in blocks of " << c.blockSize);
        fs = c.fs;
        position = 0;
        prepare (deEsser, fs);
        runSineSamples (8000.0, c.tunedBlockSamples, c.blockSize);
        EXPECT_NEAR (deEsser.getGainReductionDb(), -0.8f, toleranceDb);

        runSineSamples (8000.0, 300 * c.tunedBlockSamples, c.blockSize);
        ASSERT_NEAR (deEsser.getGainReductionDb(), -8.0f, 1.0e-4f);
        const auto bandPower = deEsser.getBandEnvelope().getValue();

        settings.enabled = false;
        runSineSamples (8000.0, c.tunedBlockSamples, c.blockSize);
        EXPECT_NEAR (deEsser.getGainReductionDb(), -7.2f, toleranceDb);
        runSineSamples (8000.0, c.tunedBlockSamples, c.blockSize);
        EXPECT_NEAR (deEsser.getGainReductionDb(), -6.48f, toleranceDb);
        EXPECT_EQ (deEsser.getBandEnvelope().getValue(), bandPower);
        settings.enabled = true;

        deEsser.reset();
        EXPECT_EQ (deEsser.getGainReductionDb(), 0.0f);
        EXPECT_EQ (deEsser.getFullEnvelope().getValue(), 0.0f);
    }
}

// A host's blocks, fixed or changing from call to call, cut the voice as blocks of 512 do, up to the
// rounding where the filters' memories pass from one block to the next.
TEST_F (DeEsserTest, EveryBlockSplitCutsTheSameWay)
{
    fs = 48000.0;
    settings.thresholdDb = -25.0f; // so that the voice's sibilants are cut
    const auto voice = vyre::test::voiceClip (fs, 2.0);
    const auto render = [&] (const std::vector<int>& blockSizes)
    {
        DeEsser instance;
        instance.prepare ({ fs, static_cast<juce::uint32> (*std::max_element (blockSizes.begin(), blockSizes.end())), 2 });
        auto output = voice;
        size_t next = 0;
        float deepestDb = 0.0f;
        for (int start = 0; start < output.getNumSamples();)
        {
            const auto length = std::min (blockSizes[next++ % blockSizes.size()], output.getNumSamples() - start);
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, length);
            instance.process (settings, block);
            deepestDb = std::min (deepestDb, instance.getGainReductionDb());
            start += length;
        }
        return std::pair { output, deepestDb };
    };

    const auto [atReference, deepestDb] = render ({ 512 });
    ASSERT_LT (deepestDb, -3.0f);
    auto cut = atReference;
    for (int c = 0; c < 2; ++c)
        cut.addFrom (c, 0, voice, c, 0, voice.getNumSamples(), -1.0f);

    for (const auto& split : std::vector<std::vector<int>> { { 1 }, { 64 }, { 7, 300, 1, 64, 1000 } })
    {
        auto difference = render (split).first;
        for (int c = 0; c < 2; ++c)
            difference.addFrom (c, 0, atReference, c, 0, atReference.getNumSamples(), -1.0f);
        EXPECT_LT (vyre::test::energyRatioDb (difference, cut), -120.0) << "blocks of " << split.front() << " first";
    }
}

TEST_F (DeEsserTest, VoiceWithAQuietSibilanceBandPassesUntouched)
{
    prepare (deEsser, fs);
    for (int b = 0; b < 200; ++b)
    {
        auto block = sineBlock (2, fs, 180.0, 0.3f, position);
        const auto original = block;
        position += blockSize;
        deEsser.process (settings, block);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR (block.getSample (1, i), original.getSample (1, i), 1.0e-6f);
    }
    EXPECT_EQ (deEsser.getGainReductionDb(), 0.0f);
}

TEST_F (DeEsserTest, SilenceAsksForNoReduction)
{
    prepare (deEsser, fs);
    runSine (8000.0, 50, 0.001f);
    EXPECT_EQ (deEsser.getGainReductionDb(), 0.0f);
}

TEST_F (DeEsserTest, DesignFrequencyAndQAreHeldToTheirLimits)
{
    struct Case { double fs; float frequencyHz; float q; double expectedHz; double expectedQ; };
    const Case cases[] = {
        { 44100.0, 16000.0f, 0.5f, 16000.0, 0.5 },
        { 32000.0, 16000.0f, 0.5f, 14400.0, 0.5 },
        { 44100.0, 5.0f, 0.5f, 20.0, 0.5 },
        { 44100.0, 8000.0f, 0.01f, 8000.0, 0.1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frequencyHz);
        DeEsser instance;
        prepare (instance, c.fs);
        settings.frequencyHz = c.frequencyHz;
        settings.q = c.q;
        auto block = sineBlock (2, c.fs, 1000.0, 0.5f, 0);
        instance.process (settings, block);

        expectCoefficientsNear (instance.getBandCoefficients(), closedFormBandPass (c.fs, c.expectedHz, c.expectedQ));
        expectCoefficientsNear (instance.getBellCoefficients(),
                                closedFormPeak (c.fs, c.expectedHz, c.expectedQ, std::pow (10.0, instance.getGainReductionDb() / 20.0)));
    }
}

TEST_F (DeEsserTest, MonoAndIdenticalStereoGetTheSameReduction)
{
    struct Case { float amplitude; bool reduces; };
    const Case cases[] = {
        { 0.4f, true },    // a loud sibilant
        { 0.003f, false }, // just under the noise floor, where a channel sum instead of the average would trigger
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.amplitude);
        DeEsser mono, stereo;
        prepare (mono, fs, 1);
        prepare (stereo, fs, 2);

        for (int b = 0; b < 40; ++b)
        {
            auto monoBlock = sineBlock (1, fs, 7000.0, c.amplitude, b * blockSize);
            auto stereoBlock = sineBlock (2, fs, 7000.0, c.amplitude, b * blockSize);
            mono.process (settings, monoBlock);
            stereo.process (settings, stereoBlock);

            ASSERT_EQ (mono.getGainReductionDb(), stereo.getGainReductionDb());
            for (int i = 0; i < blockSize; ++i)
            {
                ASSERT_EQ (stereoBlock.getSample (0, i), monoBlock.getSample (0, i));
                ASSERT_EQ (stereoBlock.getSample (1, i), monoBlock.getSample (0, i));
            }
        }
        EXPECT_EQ (stereo.getGainReductionDb() < -5.0f, c.reduces);
    }
}

TEST_F (DeEsserTest, UnpreparedInstanceLeavesTheBufferAlone)
{
    auto block = sineBlock (2, fs, 8000.0, 0.5f, 0);
    const auto original = block;
    deEsser.process (settings, block);

    EXPECT_EQ (deEsser.getGainReductionDb(), 0.0f);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (block.getSample (0, i), original.getSample (0, i));
}

TEST_F (DeEsserTest, ABlockLongerThanPreparedIsLeftUntouched)
{
    prepare (deEsser, fs);
    juce::AudioBuffer<float> block (2, blockSize + 1);
    for (int i = 0; i < block.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            block.setSample (channel, i, 0.5f * static_cast<float> (std::sin (2.0 * pi * 9000.0 * i / fs)));
    const auto original = block;

    deEsser.process (settings, block);
    EXPECT_TRUE (vyre::test::identical (block, original));
    EXPECT_EQ (deEsser.getGainReductionDb(), 0.0f);
}

// Fed the voice at every rate, the stage stays within -110 dB of its plain double-precision version.
TEST (DeEsserPrecision, StaysWithinMinus110DecibelsOfADoublePrecisionVersionOnVoice)
{
    const auto settings = vyre::defaultChainSettings().preDeEsser;
    vyre::test::reference::expectStageErrorWithinLimit ([&] (double fs)
    {
        DeEsser ours;
        vyre::test::reference::DeEsser reference;
        ours.prepare ({ fs, vyre::test::reference::voiceBlockSize, 2 });
        reference.prepare (fs, 2);
        return vyre::test::reference::errorOnVoiceDb (
            fs, [&] (auto& block) { ours.process (settings, block); }, [&] (auto& block) { reference.process (settings, block); });
    });
}
} // namespace
