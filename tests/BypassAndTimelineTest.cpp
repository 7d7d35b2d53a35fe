// SPDX-License-Identifier: AGPL-3.0-or-later
// What a host does around the processed blocks: bypass on and off (the parameter, which is also
// the VST3, AAX and LV2 hosts' own bypass, and the host-side bypassed call) at any block size,
// and a transport that starts, jumps and reports where it stands.
#include "plugin/VyreProcessor.h"
#include "plugin/Parameters.h"
#include "support/ProcessorDriving.h"
#include "support/TestSignals.h"
#include "support/VoiceClip.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using vyre::VyreProcessor;

namespace
{
namespace id = vyre::ParameterIds;
using vyre::test::identical;
using vyre::test::setParameter;

constexpr double sampleRate = 48000.0;
constexpr int preparedBlockSize = 512;
// Each edge glides for at most 20 ms.
constexpr int longestGlideSamples = 960;

void setVoicing (VyreProcessor& processor, float mix)
{
    setParameter (processor, id::vyreAmount, mix);
    setParameter (processor, id::microPitchMacro, 60.0f);
}

/** How the host bypasses: through the bypass parameter or by calling the bypassed block. */
enum class BypassKind
{
    parameter,
    hostCall
};

/** The samples [from, to) bypassed, the rest processed; edges fall on the first block boundary at or after each. */
struct BypassSpan
{
    int from = 0;
    int to = 0;
};

/** Where the edges actually fell: the first sample of the first bypassed and of the first processed block after it. */
struct Edges
{
    int bypassOn = -1;
    int bypassOff = -1;
};

/** Runs a copy of the input in blocks whose sizes cycle through the pattern, bypassing over the span. */
juce::AudioBuffer<float> render (VyreProcessor& processor, const juce::AudioBuffer<float>& input, const std::vector<int>& sizes,
                                 BypassKind kind, BypassSpan span, Edges* edges = nullptr)
{
    auto output = input;
    juce::MidiBuffer midi;
    bool wasBypassed = false;
    size_t next = 0;
    for (int start = 0; start < output.getNumSamples();)
    {
        const auto size = std::min (sizes[next++ % sizes.size()], output.getNumSamples() - start);
        const auto bypass = start >= span.from && start < span.to;
        if (edges != nullptr && bypass != wasBypassed)
            (bypass ? edges->bypassOn : edges->bypassOff) = start;
        wasBypassed = bypass;

        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, size);
        setParameter (processor, id::bypass, bypass && kind == BypassKind::parameter ? 1.0f : 0.0f);
        if (bypass && kind == BypassKind::hostCall)
            processor.processBlockBypassed (block, midi);
        else
            processor.processBlock (block, midi);
        start += size;
    }
    return output;
}

/** A prepared stereo processor at Mix and Stereo 60. */
std::unique_ptr<VyreProcessor> preparedProcessor (float mix)
{
    auto processor = std::make_unique<VyreProcessor>();
    setVoicing (*processor, mix);
    processor->prepareToPlay (sampleRate, preparedBlockSize);
    return processor;
}

bool samplesEqual (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = from; i < to; ++i)
            if (! juce::exactlyEqual (a.getSample (c, i), b.getSample (c, i)))
                return false;
    return true;
}

/** The largest change from one sample to the next. */
float largestStep (const juce::AudioBuffer<float>& buffer)
{
    float largest = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 1; i < buffer.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (buffer.getSample (c, i) - buffer.getSample (c, i - 1)));
    return largest;
}

struct BlockPattern
{
    const char* name;
    std::vector<int> sizes;
};

const BlockPattern blockPatterns[] = {
    { "512", { 512 } },
    { "1", { 1 } },
    { "7", { 7 } },
    { "longer than prepared", { 4096 } },
    { "changing", { 1, 333, 64, 4096, 17, 8192, 2 } },
};

std::string describe (const BlockPattern& pattern, BypassKind kind)
{
    return std::string ("blocks ") + pattern.name + (kind == BypassKind::parameter ? ", bypass parameter" : ", host's bypassed call");
}

// A 220 Hz sine at -12 dBFS, Mix 1: the chain adds a loud doubled, saturated copy, so any jump
// between it and the input at an edge stands out.
TEST (ProcessorBypass, EitherEdgeGlidesWithoutAJumpThenIsTheInputOrTheUnbypassedOutputExactly)
{
    const auto input = vyre::test::makeSine (2, static_cast<int> (1.5 * sampleRate), sampleRate, 220.0, juce::Decibels::decibelsToGain (-12.0f));
    const BypassSpan span { static_cast<int> (0.5 * sampleRate), static_cast<int> (1.0 * sampleRate) };

    for (const auto& pattern : blockPatterns)
        for (const auto kind : { BypassKind::parameter, BypassKind::hostCall })
        {
            SCOPED_TRACE (describe (pattern, kind));
            const auto unbypassed = render (*preparedProcessor (1.0f), input, pattern.sizes, kind, {});
            Edges edges;
            const auto output = render (*preparedProcessor (1.0f), input, pattern.sizes, kind, span, &edges);
            ASSERT_GT (edges.bypassOn, 0);
            ASSERT_GT (edges.bypassOff, edges.bypassOn + longestGlideSamples);

            // Before the first edge, wholly inside the bypass, and from the end of the glide back: exact.
            EXPECT_TRUE (samplesEqual (output, unbypassed, 0, edges.bypassOn));
            EXPECT_TRUE (samplesEqual (output, input, edges.bypassOn + longestGlideSamples, edges.bypassOff));
            EXPECT_TRUE (samplesEqual (output, unbypassed, edges.bypassOff + longestGlideSamples, output.getNumSamples()));

            // No step at either edge larger than the steps the input or the processed sound take themselves.
            const auto ownSteps = std::max (largestStep (input), largestStep (unbypassed));
            EXPECT_LE (largestStep (output), ownSteps * 1.05f);
        }
}

// The voice for 2 s, then silence, bypassed for its first second: when bypass goes off, the chain
// has heard the silence too, so nothing of the voice comes back.
TEST (ProcessorBypass, ResumingAfterABypassOverSilenceGivesSilence)
{
    const auto voiceSamples = static_cast<int> (2.0 * sampleRate);
    juce::AudioBuffer<float> input (2, voiceSamples + static_cast<int> (2.0 * sampleRate));
    input.clear();
    const auto voice = vyre::test::voiceClip (sampleRate, 2.0);
    for (int c = 0; c < 2; ++c)
        input.copyFrom (c, 0, voice, c, 0, voiceSamples);
    const BypassSpan span { voiceSamples, voiceSamples + static_cast<int> (sampleRate) };

    for (const auto& pattern : blockPatterns)
        for (const auto kind : { BypassKind::parameter, BypassKind::hostCall })
        {
            SCOPED_TRACE (describe (pattern, kind));
            Edges edges;
            const auto output = render (*preparedProcessor (0.7f), input, pattern.sizes, kind, span, &edges);
            ASSERT_GT (edges.bypassOff, 0);
            const auto resumed = output.getNumSamples() - edges.bypassOff;
            EXPECT_EQ (output.getMagnitude (edges.bypassOff, resumed), 0.0f);
        }
}

//==============================================================================
/** A host's transport: playing or stopped, with or without a position. */
class TestPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        if (positionSamples.has_value())
            info.setTimeInSamples (*positionSamples);
        return info;
    }

    bool playing = false;
    std::optional<juce::int64> positionSamples;
};

/** A prepared processor that sweeps audibly, under a play head of its own. */
struct TimelineFixture
{
    TimelineFixture()
    {
        setVoicing (processor, 0.7f);
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (sampleRate, preparedBlockSize);
    }

    ~TimelineFixture() { processor.setPlayHead (nullptr); }

    /** Blocks of the prepared size from the voice's start sample; the transport moves on with a position while it plays. */
    juce::AudioBuffer<float> play (const juce::AudioBuffer<float>& voice, int from, int numSamples)
    {
        juce::AudioBuffer<float> output (2, numSamples);
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, 0, voice, c, from, numSamples);
        for (int start = 0; start < numSamples; start += preparedBlockSize)
        {
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, std::min (preparedBlockSize, numSamples - start));
            vyre::test::process (processor, block);
            if (playHead.playing && playHead.positionSamples.has_value())
                *playHead.positionSamples += block.getNumSamples();
        }
        return output;
    }

    void startAt (juce::int64 position)
    {
        playHead.playing = true;
        playHead.positionSamples = position;
    }

    double leftPhase() const { return processor.getChain().getMicroPitchDoubler().getLeftPhase(); }
    double rightPhase() const { return processor.getChain().getMicroPitchDoubler().getRightPhase(); }

    VyreProcessor processor;
    TestPlayHead playHead;
};

constexpr double phaseTolerance = 1.0e-9;

juce::AudioBuffer<float> silence (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    return buffer;
}

// The plug-in runs for a while before playback starts, as hosts run it between exports, hearing
// the voice or silence: playback from one position sounds the same, bit for bit, however long that was.
TEST (ProcessorTimeline, PlaybackFromAPositionIsTheSameAfterAnyPreRoll)
{
    const auto voice = vyre::test::voiceClip (sampleRate, 4.0);
    const auto start = static_cast<int> (2.0 * sampleRate);
    const auto length = static_cast<int> (1.5 * sampleRate);

    TimelineFixture reference;
    reference.startAt (start);
    const auto expected = reference.play (voice, start, length);

    for (const auto preRollSeconds : { 0.3, 0.8, 1.7 })
        for (const auto preRollFromVoice : { true, false })
        {
            SCOPED_TRACE (std::to_string (preRollSeconds) + " s of " + (preRollFromVoice ? "voice" : "silence"));
            const auto preRollSamples = static_cast<int> (preRollSeconds * sampleRate);
            TimelineFixture fixture;
            fixture.play (preRollFromVoice ? voice : silence (preRollSamples), 0, preRollSamples);
            fixture.startAt (start);
            EXPECT_TRUE (identical (fixture.play (voice, start, length), expected));
        }
}

// A start and a jump put the sweep where playing from the timeline's beginning leaves it.
TEST (ProcessorTimeline, TheSweepFollowsTheTimelineOnAStartAndOnAJump)
{
    const auto voice = vyre::test::voiceClip (sampleRate, 4.0);
    const auto position = static_cast<int> (3.0 * sampleRate);

    TimelineFixture fromTheBeginning;
    fromTheBeginning.startAt (0);
    fromTheBeginning.play (voice, 0, position + preparedBlockSize);

    TimelineFixture started;
    started.startAt (position);
    started.play (voice, position, preparedBlockSize);

    TimelineFixture jumped;
    jumped.startAt (0);
    jumped.play (voice, 0, static_cast<int> (0.5 * sampleRate));
    jumped.playHead.positionSamples = position;
    jumped.play (voice, position, preparedBlockSize);

    // The sweep has moved on since the start phases, and both runs reached the same place.
    ASSERT_GT (std::abs (fromTheBeginning.leftPhase() - 0.25), 0.01);
    for (const auto* fixture : { &started, &jumped })
    {
        EXPECT_NEAR (fixture->leftPhase(), fromTheBeginning.leftPhase(), phaseTolerance);
        EXPECT_NEAR (fixture->rightPhase(), fromTheBeginning.rightPhase(), phaseTolerance);
    }
}

// Stopped, or playing without a position, the sweep runs on as in a command-line render.
TEST (ProcessorTimeline, WithoutAPlayingPositionTheOutputIsAsWithoutAHost)
{
    const auto voice = vyre::test::voiceClip (sampleRate, 1.0);
    auto expected = voice;
    vyre::test::process (*preparedProcessor (0.7f), expected);

    struct Transport
    {
        bool playing;
        std::optional<juce::int64> positionSamples;
    };
    for (const auto& transport : { Transport { false, std::nullopt }, Transport { false, 12345 }, Transport { true, std::nullopt } })
    {
        TimelineFixture fixture;
        fixture.playHead.playing = transport.playing;
        fixture.playHead.positionSamples = transport.positionSamples;
        EXPECT_TRUE (identical (fixture.play (voice, 0, voice.getNumSamples()), expected))
            << "playing " << transport.playing << ", position " << transport.positionSamples.has_value();
    }
}
} // namespace
