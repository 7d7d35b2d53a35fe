#include "dsp/VocalChain.h"
#include "plugin/Parameters.h"
#include "support/DoublePrecisionChain.h"
#include "support/RealtimeProbe.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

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

// A host block longer than the prepared size runs as consecutive blocks of that size, the last
// one shorter where the size does not divide it, without allocating on the audio thread.
TEST (VocalChain, ABlockLongerThanPreparedEqualsItsPreparedSizePiecesOneByOne)
{
    constexpr int prepared = 64;
    auto settings = vyre::defaultChainSettings();
    settings.outputStage.amount = 1.0f;

    for (const int size : { 10 * prepared, 10 * prepared + 7 })
    {
        VocalChain whole, piecewise;
        whole.prepare ({ sampleRate, prepared, 2 }, settings);
        piecewise.prepare ({ sampleRate, prepared, 2 }, settings);

        const auto input = vyre::test::makeNoise (2, size, 0.5f, size);
        auto output = input;
        {
            const vyre::test::RealtimeProbe probe;
            whole.process (settings, output, 2, 2);
            EXPECT_EQ (probe.allocations(), 0) << "block of " << size;
            EXPECT_EQ (probe.locks(), 0) << "block of " << size;
        }

        for (int start = 0; start < size; start += prepared)
        {
            const auto length = std::min (prepared, size - start);
            juce::AudioBuffer<float> piece (2, length);
            for (int channel = 0; channel < 2; ++channel)
                piece.copyFrom (channel, 0, input, channel, start, length);
            piecewise.process (settings, piece, 2, 2);
            for (int channel = 0; channel < 2; ++channel)
                ASSERT_EQ (0, std::memcmp (piece.getReadPointer (channel), output.getReadPointer (channel, start), sizeof (float) * static_cast<size_t> (length)))
                    << "block of " << size << ", piece at " << start << ", channel " << channel;
        }
    }
}

// The wet path alone, fully mixed in, against the same chain in double precision: the chain's
// single-precision audio buffers cost at most this much at any rate, its filters nothing more.
TEST (VocalChain, TheWetPathStaysWithinEightyDecibelsOfADoublePrecisionChainAtEveryRate)
{
    constexpr double leastSnrDb = 80.0;
    auto settings = vyre::defaultChainSettings();
    settings.outputStage.amount = 1.0f;
    settings.outputStage.wetOnly = true;

    for (const auto fs : vyre::test::precisionSampleRates)
    {
        constexpr auto blockSize = vyre::test::reference::voiceBlockSize;
        VocalChain ours;
        vyre::test::reference::Chain reference;
        ours.prepare ({ fs, blockSize, 2 }, settings);
        reference.prepare (fs, blockSize, 2, settings);

        const auto snrDb = -vyre::test::reference::errorOnVoiceDb (
            fs,
            [&] (juce::AudioBuffer<float>& block) { ours.process (settings, block, 2, 2); },
            [&] (vyre::test::reference::Buffer& block)
            {
                const auto output = reference.process (settings, block);
                for (int c = 0; c < 2; ++c)
                    block.copyFrom (c, 0, output, c, 0, block.getNumSamples());
            });
        EXPECT_GT (snrDb, leastSnrDb) << fs << " Hz";
        RecordProperty ("snrDb" + std::to_string (static_cast<int> (fs)), std::to_string (snrDb));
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
