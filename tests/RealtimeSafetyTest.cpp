// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/VyreProcessor.h"
#include "plugin/Parameters.h"
#include "support/ProcessorDriving.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <string>
#include <tuple>

using vyre::VyreProcessor;

namespace
{
namespace id = vyre::ParameterIds;
using vyre::test::RealtimeProbe;

// Sample rate passed to prepareToPlay for every case.
constexpr double sampleRate = 48000.0;
constexpr int preparedBlockSize = 256;
// Visits every block size from 0 to the prepared one in a scrambled order (coprime with the count).
constexpr int sizeStride = 97;
// An arbitrary point inside every parameter's range, away from the defaults.
constexpr float nonDefaultNormalisedValue = 0.37f;
// Generator index set in place of the default, so a generator other than the default also runs.
constexpr int nonDefaultGenerator = 3;

// Another thread allocates and locks while the probe exists, and must not be counted. Then this
// thread's own allocations and locks are counted one by one.
TEST (RealtimeProbe, CountsAllocationsAndLocksOfItsOwnThreadOnly)
{
    std::atomic<bool> probeStarted { false };
    std::atomic<bool> otherThreadDone { false };
    std::thread other ([&] {
        // Waits for the probe to exist, so the work below surely overlaps with it.
        while (! probeStarted.load())
            std::this_thread::yield();
        // Building a String from a number allocates on the heap.
        const juce::String elsewhere (12345);
        std::mutex mutex;
        const std::lock_guard<std::mutex> lock (mutex);
        otherThreadDone.store (true);
    });

    {
        RealtimeProbe probe;
        probeStarted.store (true);
        while (! otherThreadDone.load())
            std::this_thread::yield();
        EXPECT_EQ (probe.allocations(), 0) << "another thread's allocation was counted";
        EXPECT_EQ (probe.locks(), 0) << "another thread's lock was counted";

        const juce::String text (67890);
        EXPECT_EQ (probe.allocations(), 1) << "operator new";
        const juce::MemoryBlock block (1024);
        EXPECT_EQ (probe.allocations(), 2) << "malloc";

        // Lock counting may be unavailable. In that case only the allocation counts are checked.
        if (RealtimeProbe::countsLocks())
        {
            juce::CriticalSection section;
            {
                const juce::ScopedLock lock (section);
            }
            EXPECT_EQ (probe.locks(), 1) << "juce::CriticalSection";
            std::mutex mutex;
            {
                const std::lock_guard<std::mutex> lock (mutex);
            }
            EXPECT_EQ (probe.locks(), 2) << "std::mutex";
        }
    }
    other.join();
}

// Number of allocations and lock acquisitions counted while one block was processed.
struct BlockCounts
{
    long allocations = 0;
    long locks = 0;
};

// The static generator is seeded once, so runs repeat the same noise in [-1, 1), which continues
// from call to call.
void fillNoise (juce::AudioBuffer<float>& buffer, int size)
{
    static juce::Random random (42);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < size; ++i)
            buffer.setSample (c, i, 2.0f * random.nextFloat() - 1.0f);
}

/** Processes one block of the given size, counting only the processor's own calls. */
BlockCounts processCounted (VyreProcessor& processor, juce::AudioBuffer<float>& source, int size, bool hostBypass)
{
    fillNoise (source, size);
    // Wraps the first size samples of source without copying, so one buffer serves every block
    // size without allocating.
    juce::AudioBuffer<float> block (source.getArrayOfWritePointers(), source.getNumChannels(), size);
    juce::MidiBuffer midi;

    // Created after the buffers are set up, so only the processing call below is counted.
    const RealtimeProbe probe;
    if (hostBypass)
        processor.processBlockBypassed (block, midi);
    else
        processor.processBlock (block, midi);
    return { probe.allocations(), probe.locks() };
}

// Setting 0.37 normalised leaves bool switches off, so the stage switches are forced on afterwards
// and the generator is set last.
void switchEveryStageOnWithNonDefaultSettings (VyreProcessor& processor)
{
    for (auto* parameter : vyre::test::allParameters (processor))
        parameter->setValueNotifyingHost (nonDefaultNormalisedValue);
    for (const auto* stageSwitch : vyre::test::stageSwitches())
        vyre::test::setParameter (processor, stageSwitch, 1.0f);
    vyre::test::setParameter (processor, id::axGeneratorMode, static_cast<float> (nonDefaultGenerator));
}

struct Layout
{
    int inputs;
    int outputs;
};

using Case = std::tuple<Layout, bool, bool>;

// Each case combines a bus layout, whether every stage runs with non-default settings, and whether
// the bypass parameter is on.
class RealtimeSafety : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        const auto [layout, nonDefault, bypass] = GetParam();
        ASSERT_TRUE (vyre::test::setLayout (processor, layout.inputs, layout.outputs));
        if (nonDefault)
            switchEveryStageOnWithNonDefaultSettings (processor);
        vyre::test::setParameter (processor, id::bypass, bypass ? 1.0f : 0.0f);
        // Prepared after the layout and parameters are set, so preparation sees the final
        // configuration.
        processor.prepareToPlay (sampleRate, preparedBlockSize);
        bypassOn = bypass;
        // The host's buffer has as many channels as the wider of its buses.
        source.setSize (std::max (layout.inputs, layout.outputs), largestBlock);
    }

    // 2560 samples, which is ten prepared blocks.
    static constexpr int largestBlock = 10 * preparedBlockSize;

    VyreProcessor processor;
    juce::AudioBuffer<float> source;
    bool bypassOn = false;
};

TEST_P (RealtimeSafety, NoBlockUpToThePreparedSizeAllocatesOrLocks)
{
    for (int step = 0; step <= preparedBlockSize; ++step)
    {
        // 97 and 257 are coprime, so steps 0 to 256 visit each size from 0 to 256 exactly once: 0,
        // 97, 194, 34 (291 - 257), and so on.
        const auto size = (step * sizeStride) % (preparedBlockSize + 1);
        for (const auto viaHostBypass : { false, true })
        {
            // The host-bypass path runs only when the bypass parameter is on.
            if (viaHostBypass && ! bypassOn)
                continue;
            const auto counts = processCounted (processor, source, size, viaHostBypass);
            ASSERT_EQ (counts.allocations, 0) << "block of " << size;
            ASSERT_EQ (counts.locks, 0) << "block of " << size;
        }
    }
}

// Longer blocks run in pieces of the prepared size, so they allocate nothing either, the first time included.
TEST_P (RealtimeSafety, NoLongerBlockAllocatesOrLocks)
{
    // 300, 2560, 257 and 2557 samples: one sample past the prepared size, uneven remainders, and
    // the largest block.
    for (const int size : { preparedBlockSize + 44, largestBlock, preparedBlockSize + 1, largestBlock - 3 })
    {
        const auto counts = processCounted (processor, source, size, false);
        EXPECT_EQ (counts.allocations, 0) << "block of " << size;
        EXPECT_EQ (counts.locks, 0) << "block of " << size;
    }
}

// Builds a name such as "2to1_everyStageOn_bypassed".
std::string caseName (const testing::TestParamInfo<Case>& testCase)
{
    const auto& [layout, nonDefault, bypass] = testCase.param;
    return std::to_string (layout.inputs) + "to" + std::to_string (layout.outputs)
         + (nonDefault ? "_everyStageOn" : "_defaults") + (bypass ? "_bypassed" : "_processing");
}

// Four layouts × two settings × two bypass states make 16 cases.
INSTANTIATE_TEST_SUITE_P (LayoutsSettingsAndBypass,
                          RealtimeSafety,
                          testing::Combine (testing::Values (Layout { 1, 1 }, Layout { 1, 2 }, Layout { 2, 2 }, Layout { 2, 1 }),
                                            testing::Bool(),
                                            testing::Bool()),
                          caseName);
} // namespace
