// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/FastMath.h"
#include "dsp/MicroPitchDoubler.h"
#include "plugin/VyreProcessor.h"
#include "plugin/Parameters.h"
#include "support/DoublePrecisionChain.h"
#include "support/ProcessorDriving.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using vyre::VyreProcessor;

namespace
{
using vyre::dsp::MacroPlateau;
using vyre::dsp::MicroPitchDoubler;
using vyre::test::identical;
using vyre::test::makeNoise;
using vyre::test::makeSine;
using Settings = vyre::dsp::MicroPitchDoublerSettings;

// The 48 kHz rate makes millisecond settings whole sample counts in most tests: 1 ms is 48 samples
// and 50 ms is 2400.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Only the rate and the channel count vary between tests; the maximum block is always blockSize.
// Most tests are stereo, and the mono and three-channel test passes 1 or 3.
juce::dsp::ProcessSpec specFor (double rate, int channels = 2)
{
    return { rate, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (channels) };
}

/** Longer than the 30 ms ramps of every smoother. */
int settleSamples (double rate)
{
    // 0.05 s rounded up to whole samples: 2400 samples at 48 kHz and 9600 at 192 kHz.
    return static_cast<int> (std::ceil (0.05 * rate));
}

Settings defaults()
{
    // The doubler part of the chain's defaults, which each test copies and then edits.
    return vyre::defaultChainSettings().microPitchDoubler;
}

/** Mix 1, width 1, unity gain: output channel 0 carries the left voice alone, channel 1 the right voice. */
Settings isolatedVoices()
{
    auto settings = defaults();
    // Macro 50 lies between the start and end of both plateaus below, so mix and width both sit at
    // their heights of 1. The plateau tests further down show that a macro between start and end
    // yields the height.
    settings.macro = 50.0f;
    settings.mixPlateau = { 1.0f, 99.0f, 1.0f };
    settings.widthPlateau = { 1.0f, 99.0f, 1.0f };
    settings.gainDb = 0.0f;
    return settings;
}

// The buffer is walked in chunks of size samples, and the last chunk holds what remains: 2400
// samples in blocks of 512 give four full blocks and one of 352.
void processInBlocks (MicroPitchDoubler& doubler, const Settings& settings, juce::AudioBuffer<float>& buffer, int size = blockSize)
{
    for (int start = 0; start < buffer.getNumSamples(); start += size)
    {
        const auto length = std::min (size, buffer.getNumSamples() - start);
        // This JUCE constructor refers to the caller's channel data rather than copying it, so the
        // doubler writes its output straight into buffer.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        doubler.process (settings, block);
    }
}

/** Prepared doubler whose smoothers have reached the settings, with silent delay lines. */
void settleOnSilence (MicroPitchDoubler& doubler, const Settings& settings, double rate = sampleRate)
{
    // Silence as long as settleSamples lets the smoothers reach the settings while leaving zeros
    // in the delay lines. Later reads from those lines therefore give exactly 0 until real input
    // arrives.
    juce::AudioBuffer<float> silence (2, settleSamples (rate));
    silence.clear();
    processInBlocks (doubler, settings, silence);
}

/** Frequency from the first and last upward zero crossings, each placed by linear interpolation. */
double zeroCrossingFrequency (const std::vector<float>& signal, double rate)
{
    // Times are in fractional samples. The frequency counts crossings minus one whole periods
    // between the first and last crossing: 11 crossings spanning 480 samples at 48 kHz give 10 x
    // 48000 / 480 = 1000 Hz.
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < signal.size(); ++i)
    {
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f)
        {
            // The crossing lies this fraction past sample i - 1: with -0.1 followed by 0.3 it is
            // 0.1 / 0.4 = 0.25 of a sample later.
            const auto time = static_cast<double> (i - 1) + signal[i - 1] / (signal[i - 1] - signal[i]);
            if (crossings == 0)
                first = time;
            last = time;
            ++crossings;
        }
    }
    // With fewer than two crossings there is no period to measure, and 0 Hz fails any expected
    // frequency.
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

// One macro value, the plateau it is mapped through, and the value the mapping must give.
struct PlateauCase
{
    float macro;
    MacroPlateau plateau;
    float expected;
};

TEST (MicroPitchDoublerMacro, MixFollowsItsPlateauWithClampedShape)
{
    // Below its start the mix rises linearly from 0 to the height: 25 of 50 gives 0.3 x 0.5 =
    // 0.15. Above its end it rises linearly to 1 at 100: 75 gives 0.3 + 0.5 x 0.7 = 0.65. A macro
    // outside 0 to 100 clamps. In the clamped-end case the end becomes 50, so 60 gives 0.3 + (10 /
    // 50) x 0.7 = 0.44.
    const MacroPlateau defaults { 50.0f, 50.0f, 0.3f };
    const std::vector<PlateauCase> cases {
        { 0.0f, defaults, 0.0f },
        { 25.0f, defaults, 0.15f },
        { 50.0f, defaults, 0.3f },
        { 75.0f, defaults, 0.65f },
        { 100.0f, defaults, 1.0f },
        { 140.0f, defaults, 1.0f },
        { -5.0f, defaults, 0.0f },
        { 10.0f, { -3.0f, 50.0f, 0.3f }, 0.3f },       // start clamps to 0.01
        { 60.0f, { 50.0f, 30.0f, 0.3f }, 0.44f },      // end clamps up to the start
        { 100.0f, { 50.0f, 100.0f, 0.3f }, 1.0f },     // end clamps to 99.99
        { 25.0f, { 50.0f, 50.0f, 2.0f }, 0.5f },       // height clamps to 1
    };
    for (const auto& c : cases)
        EXPECT_NEAR (vyre::dsp::macroToMix (c.macro, c.plateau), c.expected, 1.0e-5f)
            << "macro " << c.macro << " plateau " << c.plateau.start << "/" << c.plateau.end << "/" << c.plateau.height;
}

TEST (MicroPitchDoublerMacro, WidthFollowsItsPlateauUpToOneAndAHalf)
{
    // Width rises from 0 to the height up to the start, holds it to the end, and then rises to 1.5
    // at 100. So 10 gives 10 / 20 = 0.5, and 90 gives 1 + (10 / 20) x 0.5 = 1.25. The last case
    // shows the top reaching 1.5 even with a height of 0.
    const MacroPlateau defaults { 20.0f, 80.0f, 1.0f };
    const std::vector<PlateauCase> cases {
        { 0.0f, defaults, 0.0f },
        { 10.0f, defaults, 0.5f },
        { 50.0f, defaults, 1.0f },
        { 90.0f, defaults, 1.25f },
        { 100.0f, defaults, 1.5f },
        { 50.0f, { 20.0f, 80.0f, 3.0f }, 1.5f },       // height clamps to 1.5
        { 100.0f, { 20.0f, 80.0f, 0.0f }, 1.5f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (vyre::dsp::macroToWidth (c.macro, c.plateau), c.expected, 1.0e-5f) << "macro " << c.macro;
}

TEST (MicroPitchDoubler, MacroZeroSettledGivesTheInputExactlyWhileTheLinesKeepFilling)
{
    MicroPitchDoubler doubler;
    doubler.prepare (specFor (sampleRate));
    auto settings = defaults();
    settings.macro = 60.0f;
    auto warmUp = makeNoise (2, settleSamples (sampleRate), 0.5f, 1);
    processInBlocks (doubler, settings, warmUp);

    settings.macro = 0.0f;
    auto settle = makeNoise (2, settleSamples (sampleRate), 0.5f, 2);
    processInBlocks (doubler, settings, settle);

    const auto input = makeNoise (2, 4 * blockSize, 0.5f, 3);
    auto buffer = input;
    processInBlocks (doubler, settings, buffer);
    EXPECT_TRUE (identical (buffer, input));

    settings.macro = 100.0f;
    // This silence lasts only the settling time and carries no input of its own. Any output above
    // 0.05 therefore comes from noise the lines stored during the macro-0 blocks.
    juce::AudioBuffer<float> silence (2, settleSamples (sampleRate));
    silence.clear();
    processInBlocks (doubler, settings, silence);
    EXPECT_GT (silence.getMagnitude (0, silence.getNumSamples()), 0.05f) << "the voices read what was written at macro 0";
}

// A delay setting and the whole-sample delay it must produce at 48 kHz.
struct DelayCase
{
    float delayMs;
    int expectedSamples;
};

TEST (MicroPitchDoubler, ZeroCentsIsAPureDelayOfAtLeastOneSampleAndHoldsThePhases)
{
    // 1 ms is 48 samples and 12.5 ms is 600. 0.01 ms would be 0.48 of a sample, and like 0 ms it
    // must give one sample.
    const std::vector<DelayCase> cases { { 0.0f, 1 }, { 0.01f, 1 }, { 1.0f, 48 }, { 12.5f, 600 }, { 50.0f, 2400 } };
    for (const auto& c : cases)
    {
        MicroPitchDoubler doubler;
        doubler.prepare (specFor (sampleRate));
        auto settings = isolatedVoices();
        // At zero cents the phases never move, so the taps stay at fixed delays whatever the
        // sweep. The sweep values differ only so that each side has its own.
        settings.left = { 0.0f, c.delayMs, 15.0f };
        settings.right = { 0.0f, c.delayMs, 30.0f };
        settleOnSilence (doubler, settings);
        const auto leftPhase = doubler.getLeftPhase();
        const auto rightPhase = doubler.getRightPhase();

        // The buffer is long enough to show the silent lead-in of expectedSamples followed by two
        // blocks of delayed noise.
        const auto input = makeNoise (2, c.expectedSamples + 2 * blockSize, 0.5f);
        auto buffer = input;
        processInBlocks (doubler, settings, buffer);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto expected = i < c.expectedSamples ? 0.0f : input.getSample (channel, i - c.expectedSamples);
                ASSERT_NEAR (buffer.getSample (channel, i), expected, 1.0e-3f) << "delay " << c.delayMs << " ms, channel " << channel << ", sample " << i;
            }
        // Exact equality: zero cents must leave each phase where the settling left it.
        EXPECT_EQ (doubler.getLeftPhase(), leftPhase);
        EXPECT_EQ (doubler.getRightPhase(), rightPhase);
    }
}

struct DetuneCase
{
    bool rightSide;
    float cents;
};

TEST (MicroPitchDoubler, EachSideIsDetunedByItsCents)
{
    constexpr double frequencyHz = 1000.0;
    // |cos 2 pi phase| >= 0.98 holds only within about 0.032 of a turn of phase 0 or 0.5.
    constexpr double tapDominance = 0.98;
    // 2000 samples at 48 kHz is about 42 ms, about 41 periods of the 1 kHz tone.
    constexpr size_t minimumStretch = 2000;

    const std::vector<DetuneCase> cases { { false, -10.0f }, { true, 10.0f }, { false, 25.0f }, { true, -50.0f } };
    for (const auto& c : cases)
    {
        MicroPitchDoubler doubler;
        doubler.prepare (specFor (sampleRate));
        auto settings = isolatedVoices();
        (c.rightSide ? settings.right : settings.left).pitchCents = c.cents;

        // One sample at a time so the phase is known for every output sample; measure where one tap carries
        // the voice (|cos 2 pi phase| near 1), as the crossfade otherwise blends two phases of the sine.
        const auto totalSamples = static_cast<int> (6.0 * sampleRate);
        const auto sine = makeSine (2, totalSamples, sampleRate, frequencyHz, 0.5f);
        std::vector<float> stretch;
        juce::AudioBuffer<float> sample (2, 1);
        // The loop stops after 6 s of input or once 8000 samples have been collected.
        for (int i = 0; i < totalSamples && stretch.size() < 4 * minimumStretch; ++i)
        {
            // The phase is read before the call, as the phase this sample is processed at.
            const auto phase = c.rightSide ? doubler.getRightPhase() : doubler.getLeftPhase();
            for (int channel = 0; channel < 2; ++channel)
                sample.setSample (channel, 0, sine.getSample (channel, i));
            doubler.process (settings, sample);

            // Samples are collected only after the settling time and while one tap dominates. When
            // dominance ends, a run of at least minimumStretch samples ends the loop, and a
            // shorter run is discarded. The measured stretch is therefore always one unbroken run.
            const auto oneTap = std::abs (std::cos (twoPi * phase)) >= tapDominance;
            if (i >= settleSamples (sampleRate) && oneTap)
                stretch.push_back (sample.getSample (c.rightSide ? 1 : 0, 0));
            else if (stretch.size() >= minimumStretch)
                break;
            else
                stretch.clear();
        }

        ASSERT_GE (stretch.size(), minimumStretch) << "cents " << c.cents;
        // +10 cents gives 1000 x 2^(10/1200), about 1005.79 Hz, and -50 cents gives about 971.53
        // Hz. The 0.1 Hz tolerance separates them from the undetuned tone by a wide margin.
        const auto expectedHz = frequencyHz * std::pow (2.0, c.cents / 1200.0);
        EXPECT_NEAR (zeroCrossingFrequency (stretch, sampleRate), expectedHz, 0.1) << (c.rightSide ? "right " : "left ") << c.cents << " cents";
    }
}

TEST (MicroPitchDoubler, PlacementOneSilencesTheLeftVoiceAndLeavesTheRightUntouched)
{
    const auto input = makeNoise (2, 8 * blockSize, 0.5f);
    auto centred = input;
    auto placedRight = input;
    auto settings = defaults();
    // At macro 100 both voices are fully in the output, so a placement change that touched the
    // right voice would show in channel 1.
    settings.macro = 100.0f;

    MicroPitchDoubler reference;
    reference.prepare (specFor (sampleRate));
    processInBlocks (reference, settings, centred);

    settings.placement = 1.0f;
    MicroPitchDoubler doubler;
    doubler.prepare (specFor (sampleRate));
    processInBlocks (doubler, settings, placedRight);

    // The right channel must match the default-placement run bit for bit from the first sample.
    for (int i = 0; i < input.getNumSamples(); ++i)
        ASSERT_EQ (placedRight.getSample (1, i), centred.getSample (1, i)) << "sample " << i;
    // The left channel is checked only after the settling time, which leaves the first 2400
    // samples free for the placement change to take effect.
    for (int i = settleSamples (sampleRate); i < input.getNumSamples(); ++i)
        ASSERT_NEAR (placedRight.getSample (0, i), 0.0f, 1.0e-6f) << "sample " << i;
}

struct CorrelationCase
{
    float correlation;
    float gainDb;
};

TEST (MicroPitchDoubler, CorrelationScalesTheSideFedToTheLines)
{
    // Both voices are set below to 1 ms, which is 48 samples at 48 kHz.
    constexpr int delaySamples = 48;
    // Correlation 1 removes the side, so both outputs equal the mid. Correlation 0 keeps the
    // input's side. Correlation -1 doubles it, so left becomes 1.5L - 0.5R.
    for (const auto& c : std::vector<CorrelationCase> { { 1.0f, 0.0f }, { 0.0f, 6.0f }, { -1.0f, -3.0f }, { 0.5f, 0.0f } })
    {
        MicroPitchDoubler doubler;
        doubler.prepare (specFor (sampleRate));
        auto settings = isolatedVoices();
        settings.correlation = c.correlation;
        settings.gainDb = c.gainDb;
        settings.left = { 0.0f, 1.0f, 15.0f };
        settings.right = { 0.0f, 1.0f, 30.0f };

        const auto input = makeNoise (2, settleSamples (sampleRate) + 4 * blockSize, 0.25f);
        auto buffer = input;
        processInBlocks (doubler, settings, buffer);

        const auto gain = std::pow (10.0f, c.gainDb / 20.0f);
        // Starting after the settling time lets the ramps finish and keeps i - delaySamples inside
        // the input.
        for (int i = settleSamples (sampleRate); i < buffer.getNumSamples(); ++i)
        {
            const auto left = input.getSample (0, i - delaySamples), right = input.getSample (1, i - delaySamples);
            // For example, L = 0.2, R = 0.1 and correlation 0.5 give a mid of 0.15 and a side of
            // 0.05 x 0.5 = 0.025, so the outputs are 0.175 and 0.125 before gain.
            const auto mid = 0.5f * (left + right), side = 0.5f * (left - right) * (1.0f - c.correlation);
            ASSERT_NEAR (buffer.getSample (0, i), gain * (mid + side), 1.0e-5f) << "correlation " << c.correlation;
            ASSERT_NEAR (buffer.getSample (1, i), gain * (mid - side), 1.0e-5f) << "correlation " << c.correlation;
        }
    }
}

TEST (MicroPitchDoubler, LongestReadStaysInsideTheLineAtHighSampleRates)
{
    constexpr double frequencyHz = 500.0;
    // The deepest read is 50 + 80 = 130 ms: 24960 samples at 192 kHz and 49920 at 384 kHz.
    constexpr float delayMs = 50.0f, sweepMs = 80.0f;
    for (const double rate : { 192000.0, 384000.0 })
    {
        MicroPitchDoubler doubler;
        doubler.prepare (specFor (rate));
        auto settings = isolatedVoices();
        settings.right = { -50.0f, delayMs, sweepMs };

        // The delay and sweep in samples are computed in float from the millisecond settings and
        // only then widened to double.
        const auto sr = static_cast<float> (rate);
        const auto delay = static_cast<double> (delayMs * sr * 0.001f);
        const auto sweep = static_cast<double> (sweepMs * sr * 0.001f);
        // The reference sine takes a fractional sample index, so reads that fall between samples
        // can be checked.
        const auto sine = [&] (double n) { return 0.5 * std::sin (twoPi * frequencyHz * n / rate); };

        // Falling pitch: each tap's delay grows with its phase; compare the right voice with the sine read at
        // both taps until its first tap has swept to the end of the line's deepest reach.
        const auto warmUp = static_cast<int> (0.2 * rate);
        juce::AudioBuffer<float> sample (2, 1);
        // deepestRead is kept in samples and is divided by the rate at the end.
        double deepestRead = 0.0, previousPhase = 0.0;
        // 30 warm-ups (6 s) bounds the loop in case the phase never wraps.
        for (int n = 0; n < 30 * warmUp; ++n)
        {
            const auto phase = doubler.getRightPhase();
            // After the warm-up, the phase falling means it has wrapped, so the first tap has
            // completed one sweep.
            if (n > warmUp && phase < previousPhase)
                break;
            previousPhase = phase;
            for (int channel = 0; channel < 2; ++channel)
                sample.setSample (channel, 0, static_cast<float> (sine (n)));
            doubler.process (settings, sample);
            if (n < warmUp)
                continue;

            // The second tap runs half a turn from the first, wrapped back into 0 to 1.
            const auto opposite = phase < 0.5 ? phase + 0.5 : phase - 0.5;
            // The weight is 0 at phase 0 and 1 at phase 0.5, so each tap is heard alone when the
            // other sits at the start of its sweep.
            const auto weight = 0.5 - 0.5 * std::cos (twoPi * phase);
            // Each tap reads phase x sweep + delay samples back: at 192 kHz, phase 0.5 reads 0.5 x
            // 15360 + 9600 = 17280 samples back.
            const auto expected = weight * sine (n - (phase * sweep + delay)) + (1.0 - weight) * sine (n - (opposite * sweep + delay));
            ASSERT_NEAR (sample.getSample (1, 0), expected, 1.0e-3) << rate << " Hz, sample " << n << ", phase " << phase;
            deepestRead = std::max (deepestRead, phase * sweep + delay);
        }
        // More than 0.129 s shows that the checked reads came within 1 ms of the full 130 ms
        // reach.
        EXPECT_GT (deepestRead / rate, 0.129) << rate << " Hz";
    }
}

TEST (MicroPitchDoubler, MonoFeedsBothLinesAndChannelsBeyondTheSecondAreUntouched)
{
    auto settings = defaults();
    settings.macro = 100.0f; // width 1.5, so the right voice shows in the left output too
    const auto noise = makeNoise (3, 4 * blockSize, 0.5f);

    juce::AudioBuffer<float> mono (1, noise.getNumSamples());
    // The mono buffer and both channels of the duplicated buffer carry the same noise channel, so
    // the two doublers see the same signal.
    mono.copyFrom (0, 0, noise, 0, 0, noise.getNumSamples());
    juce::AudioBuffer<float> duplicated (2, noise.getNumSamples());
    duplicated.copyFrom (0, 0, noise, 0, 0, noise.getNumSamples());
    duplicated.copyFrom (1, 0, noise, 0, 0, noise.getNumSamples());

    MicroPitchDoubler monoDoubler, stereoDoubler;
    monoDoubler.prepare (specFor (sampleRate, 1));
    stereoDoubler.prepare (specFor (sampleRate));
    processInBlocks (monoDoubler, settings, mono);
    processInBlocks (stereoDoubler, settings, duplicated);
    // The mono output must equal the stereo doubler's left output bit for bit.
    for (int i = 0; i < mono.getNumSamples(); ++i)
        ASSERT_EQ (mono.getSample (0, i), duplicated.getSample (0, i)) << "sample " << i;

    auto threeChannels = noise;
    MicroPitchDoubler doubler;
    doubler.prepare (specFor (sampleRate, 3));
    processInBlocks (doubler, settings, threeChannels);
    // The third channel must stay bit-identical to its input.
    for (int i = 0; i < noise.getNumSamples(); ++i)
        ASSERT_EQ (threeChannels.getSample (2, i), noise.getSample (2, i)) << "sample " << i;
    // The second channel must change, which shows that the doubler did act on the first two.
    EXPECT_GT (std::abs (threeChannels.getSample (1, noise.getNumSamples() - 1) - noise.getSample (1, noise.getNumSamples() - 1)), 0.0f);
}

TEST (MicroPitchDoubler, DisabledOrEmptyBlocksChangeNothingAndAdvanceNothing)
{
    const auto first = makeNoise (2, 3 * blockSize, 0.5f, 1);
    const auto second = makeNoise (2, 3 * blockSize, 0.5f, 2);
    auto settings = defaults();
    settings.macro = 80.0f;

    MicroPitchDoubler gated;
    gated.prepare (specFor (sampleRate));
    // Disabled blocks must leave the audio bit for bit.
    settings.enabled = false;
    auto untouched = first;
    processInBlocks (gated, settings, untouched);
    EXPECT_TRUE (identical (untouched, first));
    settings.enabled = true;
    // A zero-length block with the doubler enabled must also leave no trace.
    juce::AudioBuffer<float> empty (2, 0);
    gated.process (settings, empty);

    auto afterGate = second;
    processInBlocks (gated, settings, afterGate);

    // A fresh doubler matching the gated one bit for bit shows that neither the disabled blocks
    // nor the empty one advanced any state.
    MicroPitchDoubler fresh;
    fresh.prepare (specFor (sampleRate));
    auto reference = second;
    processInBlocks (fresh, settings, reference);
    EXPECT_TRUE (identical (afterGate, reference));
}

TEST (MicroPitchDoubler, ResetForgetsThePastAudioPhasesAndRamps)
{
    auto settings = defaults();
    settings.macro = 90.0f;
    settings.left.pitchCents = -30.0f;

    MicroPitchDoubler used;
    used.prepare (specFor (sampleRate));
    auto past = makeNoise (2, 20 * blockSize, 0.5f, 4);
    // 20 blocks at macro 90 with a detuned left side move the phases, ramps and lines far from
    // their prepared state.
    processInBlocks (used, settings, past);
    used.reset();
    // After reset the phases sit half a turn apart, at the same values as in a freshly prepared
    // doubler.
    EXPECT_EQ (used.getLeftPhase(), 0.25);
    EXPECT_EQ (used.getRightPhase(), 0.75);

    MicroPitchDoubler fresh;
    fresh.prepare (specFor (sampleRate));
    const auto input = makeNoise (2, 4 * blockSize, 0.5f, 5);
    auto afterReset = input;
    auto reference = input;
    // Both doublers get the same input in the same 100-sample blocks, so any difference can only
    // come from state the reset left behind.
    processInBlocks (used, settings, afterReset, 100);
    processInBlocks (fresh, settings, reference, 100);
    EXPECT_TRUE (identical (afterReset, reference));
}

using vyre::test::setParameter;

// Runs a mono-in, stereo-out processor on wet output only at Mix 1 for 40 blocks of a 220 Hz sine.
// It returns the largest difference between the two output channels.
float largestChannelDifference (VyreProcessor& processor, float macro, bool doublerOn)
{
    namespace id = vyre::ParameterIds;
    VyreProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // The layout must be accepted before prepareToPlay, or the mono route would not be tested.
    EXPECT_TRUE (processor.setBusesLayout (layout));
    setParameter (processor, id::vyreAmount, 1.0f);
    setParameter (processor, id::wetOnly, 1.0f);
    setParameter (processor, id::microPitchMacro, macro);
    setParameter (processor, id::chorusEnabled, doublerOn ? 1.0f : 0.0f);
    processor.prepareToPlay (sampleRate, blockSize);

    float largest = 0.0f;
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        // The block offset keeps the sine continuous from block to block.
        auto buffer = makeSine (2, blockSize, sampleRate, 220.0, 0.3f, block * blockSize);
        // Only channel 0 carries the input; channel 1 starts silent.
        buffer.clear (1, 0, blockSize);
        processor.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
            largest = std::max (largest, std::abs (buffer.getSample (0, i) - buffer.getSample (1, i)));
    }
    return largest;
}

// The chain in front of the doubler treats both channels alike, so a mono input stays identical on both wet
// channels until the doubler detunes its two sides differently.
TEST (MicroPitchDoublerInProcessor, MonoInputReachesTheDoublerIdenticalOnBothSides)
{
    // Each call sets its own layout and parameters before preparing, so every case gets its own
    // processor.
    VyreProcessor withoutDoubler, atMacroZero, atFullMacro;
    EXPECT_EQ (largestChannelDifference (withoutDoubler, 100.0f, false), 0.0f);
    EXPECT_EQ (largestChannelDifference (atMacroZero, 0.0f, true), 0.0f);
    EXPECT_GT (largestChannelDifference (atFullMacro, 100.0f, true), 0.01f);
}

// The taps' crossfade over a whole turn of the phase, the turn's ends included.
TEST (MicroPitchDoublerPrecision, PolynomialCrossfadeCosineStaysWithinTwoTenMillionthsOfTheExactValue)
{
    // Step 1/4099 visits about 4099 phases from 0 up to just under one turn.
    for (double turns = 0.0; turns < 1.0; turns += 1.0 / 4099.0)
    {
        const auto phase = static_cast<float> (turns);
        // The exact value is taken at the float phase itself, so only the polynomial's error is
        // measured, not the rounding of the phase.
        ASSERT_NEAR (vyre::dsp::cosineOfTurns (phase), std::cos (2.0 * std::numbers::pi * static_cast<double> (phase)), 2.0e-7) << turns;
    }
    // The largest float below 1 is the turn's end, where the cosine must come back to 1.
    EXPECT_NEAR (vyre::dsp::cosineOfTurns (std::nextafter (1.0f, 0.0f)), 1.0f, 2.0e-7f);
}

// Fed the voice at every rate, the stage stays within -110 dB of its plain double-precision version.
TEST (MicroPitchDoublerPrecision, StaysWithinMinus110DecibelsOfADoublePrecisionVersionOnVoice)
{
    auto settings = vyre::defaultChainSettings().microPitchDoubler;
    // Macro 100 puts both voices fully into the compared output.
    settings.macro = 100.0f;
    vyre::test::reference::expectStageErrorWithinLimit ([&] (double fs)
    {
        MicroPitchDoubler ours;
        vyre::test::reference::MicroPitchDoubler reference;
        // The test stage and the double-precision version share the rate and voiceBlockSize, and
        // the test stage processes two channels.
        ours.prepare ({ fs, vyre::test::reference::voiceBlockSize, 2 });
        reference.prepare (fs, vyre::test::reference::voiceBlockSize);
        return vyre::test::reference::errorOnVoiceDb (
            fs, [&] (auto& block) { ours.process (settings, block); }, [&] (auto& block) { reference.process (settings, block); });
    });
}
} // namespace
