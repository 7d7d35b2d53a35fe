// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/VyreProcessor.h"
#include "plugin/Parameters.h"
#include "support/ProcessorDriving.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

using vyre::VyreProcessor;

namespace
{
namespace id = vyre::ParameterIds;
using vyre::test::allFinite;
using vyre::test::identical;
using vyre::test::makeNoise;
using vyre::test::process;
using vyre::test::setParameter;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// The blocks after the bad one outlast the doubler's deepest read (130 ms).
constexpr int badBlock = 4;
constexpr int blocksPerRun = 40;

/** Noise with NaN, +inf and -inf scattered over both channels. */
juce::AudioBuffer<float> poisoned (int channels, juce::int64 seed)
{
    auto buffer = makeNoise (channels, blockSize, 0.5f, seed);
    for (int i = 0; i < blockSize; i += 37)
    {
        buffer.setSample (0, i, notANumber);
        buffer.setSample (channels - 1, (i + 11) % blockSize, infinity);
        buffer.setSample (channels - 1, (i + 23) % blockSize, -infinity);
    }
    return buffer;
}

/** Only the named stage switched on (all of them for nullptr); Mix 1 and Stereo 100 so every stage is heard. */
void enableOnly (VyreProcessor& processor, const char* stageSwitch)
{
    for (const auto* each : vyre::test::stageSwitches())
        setParameter (processor, each, stageSwitch == nullptr || std::string_view (each) == stageSwitch ? 1.0f : 0.0f);
    setParameter (processor, id::vyreAmount, 1.0f);
    setParameter (processor, id::microPitchMacro, 100.0f);
}

/** The same buffer with every NaN and infinity replaced by 0. */
juce::AudioBuffer<float> silencedWhereNotFinite (const juce::AudioBuffer<float>& buffer)
{
    auto copy = buffer;
    for (int c = 0; c < copy.getNumChannels(); ++c)
        for (int i = 0; i < copy.getNumSamples(); ++i)
            if (! std::isfinite (copy.getSample (c, i)))
                copy.setSample (c, i, 0.0f);
    return copy;
}

class NonFiniteInput : public testing::TestWithParam<const char*>
{
};

// A twin fed silence where the other gets NaN or infinity must stay bit-identical: a bad sample
// that lingered anywhere (a filter memory, an envelope, a delay line) would tell them apart.
TEST_P (NonFiniteInput, LeavesNoTraceInAnyStage)
{
    for (const int channels : { 1, 2 })
    {
        VyreProcessor poisonedProcessor;
        VyreProcessor silencedProcessor;
        for (auto* processor : { &poisonedProcessor, &silencedProcessor })
        {
            ASSERT_TRUE (vyre::test::setLayout (*processor, channels, channels));
            enableOnly (*processor, GetParam());
            processor->prepareToPlay (sampleRate, blockSize);
        }

        for (int block = 0; block < blocksPerRun; ++block)
        {
            const auto input = block == badBlock ? poisoned (channels, 7) : makeNoise (channels, blockSize, 0.5f, block + 1);
            auto fromPoisoned = input;
            auto fromSilenced = silencedWhereNotFinite (input);
            process (poisonedProcessor, fromPoisoned);
            process (silencedProcessor, fromSilenced);
            ASSERT_TRUE (allFinite (fromPoisoned)) << channels << " channel(s), block " << block;
            ASSERT_TRUE (identical (fromPoisoned, fromSilenced)) << channels << " channel(s), block " << block;
        }
    }
}

std::string caseName (const testing::TestParamInfo<const char*>& testCase)
{
    return testCase.param == nullptr ? "allStages" : testCase.param;
}

INSTANTIATE_TEST_SUITE_P (EachStageAloneAndAll,
                          NonFiniteInput,
                          testing::Values (id::inputAutoGainEnabled, id::preDeEsserEnabled, id::lowShelfEnabled,
                                           id::eq1Enabled, id::eq2Enabled, id::axEnabled, id::postDeEsserEnabled,
                                           id::chorusEnabled, nullptr),
                          caseName);

TEST (NonFiniteInputSamples, AreHeardAsSilenceOnTheDryPath)
{
    // Mix 0 with the compensation at rest gives the dry input exactly, so the output shows what the chain took in.
    VyreProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    const auto input = poisoned (2, 3);
    auto buffer = input;
    process (processor, buffer);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
        {
            const auto x = input.getSample (c, i);
            ASSERT_EQ (buffer.getSample (c, i), std::isfinite (x) ? x : 0.0f) << "channel " << c << ", sample " << i;
        }
}

TEST (NonFiniteInputSamples, PassUntouchedWhenBypassed)
{
    // Bypassed from the start, so that no edge glides through the block.
    VyreProcessor processor;
    setParameter (processor, id::vyreAmount, 1.0f);
    setParameter (processor, id::bypass, 1.0f);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto input = poisoned (2, 5);
    auto buffer = input;
    process (processor, buffer);
    EXPECT_TRUE (identical (buffer, input));

    auto hostBypassed = input;
    juce::MidiBuffer midi;
    processor.processBlockBypassed (hostBypassed, midi);
    EXPECT_TRUE (identical (hostBypassed, input));
}
} // namespace
