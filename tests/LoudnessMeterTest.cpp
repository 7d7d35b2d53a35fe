// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/Metering.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using vyre::render::LoudnessMeter;

constexpr double sampleRate = 48000.0;
constexpr double toneHz = 1000.0;

/** A stereo 1 kHz tone whose level in dBFS changes from segment to segment; the phase runs on. */
struct Segment
{
    double seconds;
    double levelDbfs;
};

double measureStereoTone (std::initializer_list<Segment> segments, double rate = sampleRate)
{
    constexpr int blockSize = 4800;
    LoudnessMeter meter;
    meter.prepare (rate, 2);
    juce::AudioBuffer<float> block (2, blockSize);
    double phase = 0.0;
    const auto phaseStep = juce::MathConstants<double>::twoPi * toneHz / rate;

    for (const auto& segment : segments)
    {
        const auto amplitude = std::pow (10.0, segment.levelDbfs / 20.0);
        auto remaining = static_cast<juce::int64> (std::llround (segment.seconds * rate));
        while (remaining > 0)
        {
            const auto samples = static_cast<int> (std::min<juce::int64> (blockSize, remaining));
            for (int i = 0; i < samples; ++i)
            {
                const auto value = static_cast<float> (amplitude * std::sin (phase));
                block.setSample (0, i, value);
                block.setSample (1, i, value);
                phase = std::fmod (phase + phaseStep, juce::MathConstants<double>::twoPi);
            }
            meter.process (block, samples);
            remaining -= samples;
        }
    }
    return meter.getIntegratedLoudnessLufs();
}

// The integrated-loudness cases of the EBU's loudness meter test signals (stereo 1 kHz tones).
TEST (LoudnessMeter, MeasuresTheReferenceTonesWithinATenthOfAnLU)
{
    constexpr double tolerance = 0.1;
    EXPECT_NEAR (measureStereoTone ({ { 20.0, -23.0 } }), -23.0, tolerance);
    EXPECT_NEAR (measureStereoTone ({ { 20.0, -33.0 } }), -33.0, tolerance);
    EXPECT_NEAR (measureStereoTone ({ { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 } }), -23.0, tolerance);
    EXPECT_NEAR (measureStereoTone ({ { 10.0, -72.0 }, { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 }, { 10.0, -72.0 } }), -23.0, tolerance);
    EXPECT_NEAR (measureStereoTone ({ { 20.0, -26.0 }, { 20.1, -20.0 }, { 20.0, -26.0 } }), -23.0, tolerance);
    EXPECT_NEAR (measureStereoTone ({ { 20.0, -23.0 } }, 44100.0), -23.0, tolerance);
}

TEST (LoudnessMeter, SilenceAndSignalsShorterThanOneGatingBlockHaveNoLoudness)
{
    EXPECT_EQ (measureStereoTone ({ { 5.0, -200.0 } }), vyre::render::silenceDb);
    EXPECT_EQ (measureStereoTone ({ { 0.39, -20.0 } }), vyre::render::silenceDb);
    EXPECT_EQ (measureStereoTone ({ { 10.0, -75.0 } }), vyre::render::silenceDb); // below the absolute gate
}

TEST (PeakMeter, ReportsTheLargestMagnitudeOfAnyChannel)
{
    juce::AudioBuffer<float> buffer (2, 4);
    buffer.clear();
    buffer.setSample (1, 2, -0.25f);
    buffer.setSample (0, 3, 0.9f); // beyond the measured samples
    vyre::render::PeakMeter meter;
    EXPECT_EQ (meter.getPeakDbfs(), vyre::render::silenceDb);
    meter.process (buffer, 3);
    EXPECT_NEAR (meter.getPeakDbfs(), 20.0 * std::log10 (0.25), 1.0e-9);
}
} // namespace
