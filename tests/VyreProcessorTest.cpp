// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/VyreProcessor.h"
#include "plugin/Parameters.h"
#include "support/ProcessorDriving.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

using vyre::VyreProcessor;

namespace
{
namespace id = vyre::ParameterIds;
using vyre::test::identical;
using vyre::test::makeNoise;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using vyre::test::setParameter;

// Reads the microPitchMacro value held in the processor's internal parameter set. The test below
// compares it with the public copy that setParameter writes.
float internalMacro (VyreProcessor& processor)
{
    return processor.getInternalParameters().getRawParameterValue (id::microPitchMacro)->load();
}

// Runs one block with an empty MIDI buffer, which is enough because the processor neither accepts
// nor produces MIDI.
void process (VyreProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// The chain keeps running while bypassed, so a bypassed block mirrors too.
TEST (VyreProcessor, MacroMirrorReachesTheInternalCopyAtTheNextBlock)
{
    VyreProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    auto buffer = makeNoise (2, blockSize, 0.1f);

    setParameter (processor, id::microPitchMacro, 73.0f);
    // Setting the public macro alone leaves the internal copy at 20, since no block has run yet to
    // carry the change across.
    EXPECT_FLOAT_EQ (internalMacro (processor), 20.0f);

    // Bypass goes on before the block, so the mirror has to happen while bypassed. This works
    // because the chain keeps running in that state.
    setParameter (processor, id::bypass, 1.0f);
    process (processor, buffer);
    EXPECT_FLOAT_EQ (internalMacro (processor), 73.0f);

    setParameter (processor, id::microPitchMacro, 41.0f);
    setParameter (processor, id::bypass, 0.0f);
    process (processor, buffer);
    EXPECT_FLOAT_EQ (internalMacro (processor), 41.0f);

    // The internal copy is written directly here. The next block overwrites it with the public 41,
    // so the copying runs one way, from public to internal, on every block and not only when the
    // public value changes.
    processor.getInternalParameters().getRawParameterValue (id::microPitchMacro)->store (5.0f);
    process (processor, buffer);
    EXPECT_FLOAT_EQ (internalMacro (processor), 41.0f) << "the public copy wins";
}

TEST (VyreProcessor, BypassPassesAudioSampleExactAndMetersFollowTheInput)
{
    // Bypassed from the start, as a session saved bypassed opens: no edge to glide over.
    VyreProcessor processor;
    // Amount is at 1 so that an unchanged output cannot come from a zero mix. Both parameters are
    // set before prepareToPlay, so the first block is already bypassed.
    setParameter (processor, id::vyreAmount, 1.0f);
    setParameter (processor, id::bypass, 1.0f);
    processor.prepareToPlay (sampleRate, blockSize);

    for (int block = 0; block < 4; ++block)
    {
        // A different noise seed each block (1 to 4), so a stale or delayed buffer could not pass
        // as the input.
        const auto input = makeNoise (2, blockSize, 0.5f, block + 1);
        auto buffer = input;
        process (processor, buffer);
        EXPECT_TRUE (identical (buffer, input));
    }
    EXPECT_TRUE (processor.wasBypassed());
    // Noise of amplitude 0.5 must read above -10 dB. The output meter then equals the input meter
    // exactly, because nothing touched the audio.
    EXPECT_GT (processor.getInputLevelDb(), -10.0f);
    EXPECT_FLOAT_EQ (processor.getOutputLevelDb(), processor.getInputLevelDb());

    setParameter (processor, id::bypass, 0.0f);
    auto buffer = makeNoise (2, blockSize, 0.5f, 9);
    process (processor, buffer);
    // One block after bypass is turned off is enough to clear the flag.
    EXPECT_FALSE (processor.wasBypassed());
}

TEST (VyreProcessor, HostBypassLeavesAudioUntouchedAndSetsTheFlag)
{
    VyreProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    const auto input = makeNoise (2, blockSize, 0.5f);
    auto buffer = input;
    juce::MidiBuffer midi;
    // The edge into the bypass glides over the first block.
    processor.processBlockBypassed (buffer, midi);
    buffer = input;
    processor.processBlockBypassed (buffer, midi);
    EXPECT_TRUE (identical (buffer, input));
    EXPECT_TRUE (processor.wasBypassed());
    EXPECT_FLOAT_EQ (processor.getOutputLevelDb(), processor.getInputLevelDb());
}

TEST (VyreProcessor, AmountZeroGivesTheDryInputExactlyForEveryBlockSize)
{
    // No amount is set, so this relies on the default amount giving the dry signal. The sizes
    // include an empty block and 4096 samples, eight times the prepared 512.
    for (const int size : { 0, 1, 7, 64, 512, 4096 })
    {
        VyreProcessor processor;
        processor.prepareToPlay (sampleRate, 512);
        for (int block = 0; block < 3; ++block)
        {
            const auto input = makeNoise (2, size, 0.5f, block + 3);
            auto buffer = input;
            process (processor, buffer);
            EXPECT_TRUE (identical (buffer, input)) << "block size " << size;
        }
    }
}

TEST (VyreProcessor, MonoInputFeedsBothChannelsOfAStereoOutput)
{
    VyreProcessor processor;
    VyreProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (sampleRate, blockSize);

    // The buffer has two channels although the input bus is mono. Channel 1's own noise must be
    // replaced by a copy of channel 0, and channel 0 must come out unchanged.
    auto buffer = makeNoise (2, blockSize, 0.5f);
    const auto input = buffer;
    process (processor, buffer);

    for (int i = 0; i < blockSize; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i));
        ASSERT_EQ (buffer.getSample (1, i), input.getSample (0, i));
    }
}

// One layout to try: the input and output bus sets, and whether checkBusesLayoutSupported is
// expected to accept them.
struct LayoutCase
{
    juce::AudioChannelSet input;
    juce::AudioChannelSet output;
    bool supported;
};

TEST (VyreProcessor, AcceptsMonoAndStereoOnEitherSideAndNothingElse)
{
    using Set = juce::AudioChannelSet;
    const std::vector<LayoutCase> cases {
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), true },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::createLCR(), Set::stereo(), false },
        { Set::stereo(), Set::quadraphonic(), false },
    };

    VyreProcessor processor;
    for (const auto& c : cases)
    {
        VyreProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

// Hosts that ask for stereo in, mono out on a mono track feed the track to the first input and a
// copy of it, or silence, to the second; the output is the mono track's either way.
TEST (VyreProcessor, StereoInMonoOutProcessesTheFirstInputAsAMonoTrack)
{
    // Renders the whole input in full 512-sample blocks, processed in place through buffers that
    // wrap the output's channel pointers. Amount 0.7 makes the wet path take part, so the second
    // input could change the result if it were used.
    const auto render = [] (int inputChannels, const juce::AudioBuffer<float>& input)
    {
        VyreProcessor processor;
        EXPECT_TRUE (vyre::test::setLayout (processor, inputChannels, 1));
        setParameter (processor, id::vyreAmount, 0.7f);
        processor.prepareToPlay (sampleRate, blockSize);
        auto output = input;
        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, blockSize);
            process (processor, block);
        }
        return output;
    };

    // 8 × 512 = 4096 samples, so every block is full and the loop in render never reads past the
    // end.
    const auto length = 8 * blockSize;
    const auto voice = makeNoise (1, length, 0.5f);
    // The reference is a true mono-in, mono-out render of the same voice.
    const auto monoTrack = render (1, voice);

    const auto voiceWith = [&] (const juce::AudioBuffer<float>& second)
    {
        juce::AudioBuffer<float> feed (2, length);
        feed.copyFrom (0, 0, voice, 0, 0, length);
        feed.copyFrom (1, 0, second, 0, 0, length);
        return feed;
    };
    juce::AudioBuffer<float> silence (1, length);
    silence.clear();
    // The second input is a copy, silence or unrelated noise. Output channel 0 must match the mono
    // reference byte for byte, which shows the second input is ignored entirely.
    const std::pair<const char*, juce::AudioBuffer<float>> feeds[] { { "a copy", voiceWith (voice) },
                                                                      { "silence", voiceWith (silence) },
                                                                      { "other audio", voiceWith (makeNoise (1, length, 0.5f, 7)) } };
    for (const auto& [secondInput, feed] : feeds)
    {
        const auto output = render (2, feed);
        EXPECT_EQ (0, std::memcmp (output.getReadPointer (0), monoTrack.getReadPointer (0), sizeof (float) * static_cast<size_t> (length)))
            << "second input: " << secondInput;
    }
}

TEST (VyreProcessor, ReportsNoLatencyTailOrMidiAndOneProgramNamedAfterTheProduct)
{
    VyreProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    EXPECT_EQ (processor.getName(), "Velmarok Vyre");
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Velmarok Vyre");
    // Asking for a program index past the single program gives an empty name.
    EXPECT_EQ (processor.getProgramName (1), "");
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

// Prepared for 64 samples, then given blocks up to 128 times longer, at full amount and the top
// macro of 100. The final 3-sample block checks a short block straight after a long one. Only
// finiteness is checked here.
TEST (VyreProcessor, FullMixStaysFiniteForBlocksLongerThanPrepared)
{
    VyreProcessor processor;
    processor.prepareToPlay (sampleRate, 64);
    setParameter (processor, id::vyreAmount, 1.0f);
    setParameter (processor, id::microPitchMacro, 100.0f);

    for (const int size : { 64, 1000, 8192, 3 })
    {
        auto buffer = makeNoise (2, size, 0.5f, size);
        process (processor, buffer);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < size; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << size;
    }
}

// After a release, prepareToPlay runs again at a new rate (96 kHz) and a smaller size (128). The
// default amount must still pass the input unchanged, which shows processing works again at the
// new size.
TEST (VyreProcessor, ReleaseFreesTheWorkingBuffersAndPrepareRestoresThem)
{
    VyreProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    processor.releaseResources();
    processor.prepareToPlay (96000.0, 128);

    const auto input = makeNoise (2, 128, 0.5f);
    auto buffer = input;
    process (processor, buffer);
    EXPECT_TRUE (identical (buffer, input));
}
} // namespace
