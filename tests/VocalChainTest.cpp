// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/VocalChain.h"
#include "plugin/Parameters.h"
#include "support/DoublePrecisionChain.h"
#include "support/RealtimeProbe.h"
#include "support/TestSignals.h"
#include "support/VoiceClip.h"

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

// Offline renders use long host blocks. A chain prepared for a long block runs it as pieces of the
// longest piece size, and renders exactly what the same voice gives at that block size, the
// doubler's delay lines included.
TEST (VocalChain, ALongHostBlockRendersAsBlocksOfTheLongestPieceSize)
{
    constexpr int piece = VocalChain::maxPieceSamples;
    auto settings = vyre::defaultChainSettings();
    settings.outputStage.amount = 1.0f;
    const auto voice = vyre::test::voiceClip (sampleRate, 2.0);

    const auto render = [&] (int blockSize)
    {
        VocalChain chain;
        chain.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), 2 }, settings);
        auto output = voice;
        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, std::min (blockSize, output.getNumSamples() - start));
            chain.process (settings, block, 2, 2);
        }
        return output;
    };

    const auto atPieceSize = render (piece);
    for (const int blockSize : { 2 * piece, 4096, 8192 })
        EXPECT_TRUE (vyre::test::identical (render (blockSize), atPieceSize)) << "block of " << blockSize;
}

// A host may hand the stream over in blocks of any size, changing from call to call. The stages
// decide on the stream's own samples, so the effect (output minus input) is the same whatever the
// split: what differs is rounding where state passes from one block to the next, far below the
// audible -40 dB.
TEST (VocalChain, EveryHostBlockSizeRendersTheSameEffect)
{
    constexpr double mostDifferenceDb = -60.0;
    auto settings = vyre::defaultChainSettings();
    settings.outputStage.amount = 0.7f;
    settings.microPitchDoubler.macro = 40.0f;
    const auto voice = vyre::test::voiceClip (sampleRate, 2.0);

    // The host prepares for its longest block, then cycles through the sizes.
    const auto render = [&] (const std::vector<int>& blockSizes)
    {
        VocalChain chain;
        const auto longest = *std::max_element (blockSizes.begin(), blockSizes.end());
        chain.prepare ({ sampleRate, static_cast<juce::uint32> (longest), 2 }, settings);
        auto output = voice;
        size_t next = 0;
        for (int start = 0; start < output.getNumSamples();)
        {
            const auto length = std::min (blockSizes[next++ % blockSizes.size()], output.getNumSamples() - start);
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, length);
            chain.process (settings, block, 2, 2);
            start += length;
        }
        return output;
    };

    const auto atReference = render ({ 512 });
    auto added = atReference;
    for (int c = 0; c < 2; ++c)
        added.addFrom (c, 0, voice, c, 0, voice.getNumSamples(), -1.0f);

    const std::vector<std::vector<int>> splits { { 1 }, { 4 }, { 16 }, { 100 }, { 1024 }, { 8192 }, { 1, 511, 37, 64, 3, 700, 128, 2, 1000, 13 } };
    for (const auto& split : splits)
    {
        auto difference = render (split);
        for (int c = 0; c < 2; ++c)
            difference.addFrom (c, 0, atReference, c, 0, atReference.getNumSamples(), -1.0f);
        const auto differenceDb = vyre::test::energyRatioDb (difference, added);
        EXPECT_LT (differenceDb, mostDifferenceDb) << "blocks of " << split.front() << " first, " << split.size() << " sizes";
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
