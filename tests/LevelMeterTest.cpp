// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/LevelMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using vyre::dsp::LevelMeter;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

TEST (LevelMeter, BallisticsAtFiveHundredTwelveSamplesAndFortyEightKilohertz)
{
    LevelMeter meter;
    meter.prepare (sampleRate, blockSize);
    EXPECT_NEAR (meter.getAttack(), 0.1184f, 0.0005f);
    EXPECT_NEAR (meter.getRelease(), 0.9737f, 0.0005f);

    EXPECT_EQ (meter.getLevelDb(), -100.0f);
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    block.setSample (1, 10, -0.5f);
    meter.update (block);
    const auto firstLevel = 0.5f * (1.0f - meter.getAttack());
    EXPECT_NEAR (meter.getLevelDb(), 20.0f * std::log10 (firstLevel), 1.0e-4f);

    block.clear();
    meter.update (block);
    EXPECT_NEAR (meter.getLevelDb(), 20.0f * std::log10 (firstLevel * meter.getRelease()), 1.0e-4f);
}

// A bad sample in any part of the peak search (either half of a wide step, before or after the
// peak in the same lane, or the short tail of an odd-length block) is passed over, and the
// largest finite magnitude wins.
TEST (LevelMeter, NonFiniteSamplesDoNotHoldTheLevel)
{
    LevelMeter meter;
    meter.prepare (sampleRate, blockSize);
    constexpr int oddLength = 21;
    const struct
    {
        int badIndex, peakIndex;
    } placements[] { { 11, 3 }, { 3, 11 }, { 14, 6 }, { 19, 2 }, { 2, 19 } };

    for (const auto bad : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
        for (const auto& placement : placements)
            for (const int channel : { 0, 1 })
            {
                SCOPED_TRACE (testing::Message() << bad << " at " << placement.badIndex << ", peak at " << placement.peakIndex << ", channel " << channel);
                meter.reset();
                juce::AudioBuffer<float> block (2, oddLength);
                block.clear();
                block.setSample (channel, placement.badIndex, bad);
                block.setSample (channel, placement.peakIndex, -0.25f);
                block.setSample (1 - channel, placement.peakIndex, 0.125f);
                meter.update (block);
                EXPECT_NEAR (meter.getLevelDb(), 20.0f * std::log10 (0.25f * (1.0f - meter.getAttack())), 1.0e-4f);

                block.clear();
                meter.update (block);
                EXPECT_TRUE (std::isfinite (meter.getLevelDb()));
                EXPECT_GT (meter.getLevelDb(), -100.0f);
            }
}
} // namespace
