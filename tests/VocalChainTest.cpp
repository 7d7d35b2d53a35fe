#include "dsp/VocalChain.h"
#include "plugin/Parameters.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

namespace
{
using vyre::dsp::ChainSettings;
using vyre::dsp::VocalChain;

constexpr double sampleRate = 48000.0;

// Every stage at its defaults and fully mixed in, but the doubler, whose delay lines are as
// long as the prepared block plus its longest delay, so that their positions depend on it.
ChainSettings fullMixWithoutDoubler()
{
    auto settings = vyre::defaultChainSettings();
    settings.outputStage.amount = 1.0f;
    settings.microPitchDoubler.enabled = false;
    return settings;
}

TEST (VocalChain, BlocksLongerThanPreparedAreProcessedAsByAChainPreparedForThem)
{
    const auto settings = fullMixWithoutDoubler();
    VocalChain preparedShort, preparedLong;
    preparedShort.prepare ({ sampleRate, 64, 2 }, settings);
    preparedLong.prepare ({ sampleRate, 4096, 2 }, settings);

    juce::int64 seed = 1;
    for (const int size : { 64, 1000, 4096, 3, 4096 })
    {
        const auto input = vyre::test::makeNoise (2, size, 0.5f, seed++);
        auto shortOutput = input;
        auto longOutput = input;
        preparedShort.process (settings, shortOutput, 2, 2);
        preparedLong.process (settings, longOutput, 2, 2);
        ASSERT_TRUE (vyre::test::identical (shortOutput, longOutput)) << "block of " << size;
    }
}

TEST (VocalChain, AMonoInputFeedsEveryOutputChannel)
{
    auto settings = fullMixWithoutDoubler();
    settings.outputStage.wetOnly = true;
    VocalChain chain;
    chain.prepare ({ sampleRate, 256, 2 }, settings);

    auto buffer = vyre::test::makeNoise (2, 256, 0.5f);
    chain.process (settings, buffer, 1, 2);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << i;
}
} // namespace
