// SPDX-License-Identifier: AGPL-3.0-or-later
// What the strictest plug-in validators check, run on the built VST3 and LV2 bundles:
// opening, identity and programs, state, automation, processing at the usual rates and
// block sizes, buses, parameter fuzzing and calls from other threads.
#include "host/HostedPlugins.h"
#include "support/TestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Only the interface declarations: the framework's VST3 host already defines their IDs.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace
{
using namespace vyre::host;
namespace vst = Steinberg::Vst;

constexpr double defaultSampleRate = 48000.0;
constexpr int defaultBlockSize = 512;
constexpr int channels = 2;
constexpr float noiseAmplitude = 0.25f;
constexpr float mixFull = 1.0f;
constexpr double secondsPerRun = 0.25;
constexpr int automationSubBlock = 32;
constexpr float restoredValueTolerance = 0.1f; // of the normalised range
constexpr int openings = 3;                    // one cold, then warm
constexpr int fuzzRounds = 64;
constexpr int stateReads = 16;
constexpr int parameterRounds = 2000;
constexpr juce::int64 randomSeed = 20240607;

const double sampleRates[] = { 44100.0, 48000.0, 96000.0 };
const int blockSizes[] = { 64, 128, 256, 512, 1024 };
const juce::String productName = "Velmarok Vyre";

/** Samples that a host must never receive. */
struct OutputFaults
{
    int nonFinite = 0;
    int subnormal = 0;

    OutputFaults& operator+= (const OutputFaults& other)
    {
        nonFinite += other.nonFinite;
        subnormal += other.subnormal;
        return *this;
    }

    void count (const juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto sample = buffer.getSample (channel, i);
                nonFinite += std::isfinite (sample) ? 0 : 1;
                subnormal += std::fpclassify (sample) == FP_SUBNORMAL ? 1 : 0;
            }
    }
};

testing::AssertionResult isClean (const OutputFaults& faults)
{
    if (faults.nonFinite == 0 && faults.subnormal == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << faults.nonFinite << " non-finite and " << faults.subnormal << " subnormal samples";
}

int samplesFor (double sampleRate)
{
    return static_cast<int> (sampleRate * secondsPerRun);
}

/** Processes noise in blocks of blockSize; before each block, beforeBlock may change parameters. */
OutputFaults processNoise (juce::AudioPluginInstance& instance, int blockSize, int totalSamples,
                           const std::function<void()>& beforeBlock = {})
{
    auto audio = vyre::test::makeNoise (channels, totalSamples, noiseAmplitude);
    juce::MidiBuffer midi;
    OutputFaults faults;
    for (int start = 0; start < totalSamples; start += blockSize)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), channels, start, std::min (blockSize, totalSamples - start));
        if (beforeBlock)
            beforeBlock();
        instance.processBlock (block, midi);
        faults.count (block);
    }
    return faults;
}

Parameters automatableParameters (juce::AudioPluginInstance& instance)
{
    Parameters found;
    for (auto* parameter : instance.getParameters())
        if (parameter->isAutomatable())
            found.push_back (parameter);
    return found;
}

Parameters parametersBesidesTheHostBypass (juce::AudioPluginInstance& instance)
{
    Parameters found;
    for (auto* parameter : automatableParameters (instance))
        if (parameter != instance.getBypassParameter())
            found.push_back (parameter);
    return found;
}

void setRandomValues (const Parameters& parameters, juce::Random& random)
{
    for (auto* parameter : parameters)
        parameter->setValueNotifyingHost (random.nextFloat());
}

// A host sets a stepped parameter (a switch, a choice) to one of its steps, as it shows them.
void setRandomStepValues (const Parameters& parameters, juce::Random& random)
{
    for (auto* parameter : parameters)
    {
        const auto steps = parameter->getNumSteps();
        const auto value = random.nextFloat();
        const auto isStepped = steps > 1 && steps < juce::AudioProcessor::getDefaultNumParameterSteps();
        const auto lastStep = static_cast<float> (steps - 1);
        parameter->setValueNotifyingHost (isStepped ? std::round (value * lastStep) / lastStep : value);
    }
}

vst::IComponent* vst3Component (const juce::AudioPluginInstance& instance)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        vst::IComponent* component = nullptr;
    } visitor;
    instance.getExtensions (visitor);
    return visitor.component;
}

std::vector<juce::String> vst3ProgramNames (vst::IComponent& component)
{
    std::vector<juce::String> names;
    const Steinberg::FUnknownPtr<vst::IUnitInfo> units (&component);
    if (units == nullptr)
        return names;

    for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
    {
        vst::ProgramListInfo info {};
        if (units->getProgramListInfo (list, info) != Steinberg::kResultOk)
            continue;
        for (Steinberg::int32 program = 0; program < info.programCount; ++program)
        {
            vst::String128 name {};
            if (units->getProgramName (info.id, program, name) == Steinberg::kResultOk)
                names.emplace_back (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name)));
        }
    }
    return names;
}

// The framework's VST3 host lists programs only through a program-change parameter, which
// a plug-in with a single program does not have; validators read the unit's program list.
std::vector<juce::String> programNames (juce::AudioPluginInstance& instance)
{
    if (auto* component = vst3Component (instance))
        return vst3ProgramNames (*component);

    std::vector<juce::String> names;
    for (int program = 0; program < instance.getNumPrograms(); ++program)
        names.push_back (instance.getProgramName (program));
    return names;
}

class Validation : public HostedPluginTest
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> loadWithFullMix()
    {
        auto instance = load (defaultSampleRate, defaultBlockSize);
        if (instance != nullptr)
        {
            const auto parameters = publicParameters (*instance);
            if (parameters.size() == static_cast<size_t> (numPublic))
                parameters[mixIndex]->setValueNotifyingHost (mixFull);
        }
        return instance;
    }
};

TEST_P (Validation, OpensColdAndWarmAndProcessesEachTime)
{
    for (int opening = 0; opening < openings; ++opening)
    {
        auto instance = loadWithFullMix();
        ASSERT_NE (instance, nullptr) << "opening " << opening;
        instance->prepareToPlay (defaultSampleRate, defaultBlockSize);
        EXPECT_TRUE (isClean (processNoise (*instance, defaultBlockSize, samplesFor (defaultSampleRate))));
        instance->releaseResources();
    }
}

TEST_P (Validation, ReportsItsIdentityAndOneProgramNamedAfterTheProduct)
{
    const auto instance = load (defaultSampleRate, defaultBlockSize);
    ASSERT_NE (instance, nullptr);

    const auto description = instance->getPluginDescription();
    EXPECT_EQ (description.name, productName);
    EXPECT_EQ (description.manufacturerName, "Velmarok");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (instance->getName(), productName);
    EXPECT_EQ (instance->getLatencySamples(), 0);
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());

    const auto programs = programNames (*instance);
    ASSERT_EQ (programs.size(), 1u);
    EXPECT_EQ (programs[0], productName);
    instance->setCurrentProgram (0);
    EXPECT_EQ (instance->getCurrentProgram(), 0);
}

TEST_P (Validation, RestoresItsStateAndSavesTheSameBytesAgain)
{
    const auto instance = load (defaultSampleRate, defaultBlockSize);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (defaultSampleRate, defaultBlockSize);
    const auto parameters = parametersBesidesTheHostBypass (*instance);
    juce::Random random (randomSeed);

    // Hosts deliver parameter changes and restored values with the next block.
    const auto settle = [&] { processNoise (*instance, defaultBlockSize, defaultBlockSize); };

    setRandomStepValues (parameters, random);
    settle();
    std::vector<float> saved;
    for (auto* parameter : parameters)
        saved.push_back (parameter->getValue());
    juce::MemoryBlock state;
    instance->getStateInformation (state);

    setRandomStepValues (parameters, random);
    settle();
    instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    settle();

    for (size_t index = 0; index < parameters.size(); ++index)
        EXPECT_NEAR (parameters[index]->getValue(), saved[index], restoredValueTolerance) << parameters[index]->getName (64);

    juce::MemoryBlock again;
    instance->getStateInformation (again);
    EXPECT_TRUE (again == state) << "saved " << state.getSize() << " bytes, then " << again.getSize();
}

TEST_P (Validation, TakesAutomationOfEveryParameterInThirtyTwoSampleSubBlocks)
{
    const auto instance = loadWithFullMix();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (defaultSampleRate, defaultBlockSize);
    const auto parameters = automatableParameters (*instance);
    ASSERT_FALSE (parameters.empty());
    juce::Random random (randomSeed);

    const auto faults = processNoise (*instance, automationSubBlock, samplesFor (defaultSampleRate),
                                      [&] { setRandomValues (parameters, random); });
    EXPECT_TRUE (isClean (faults));
}

TEST_P (Validation, ProcessesCleanAudioAtEveryRateAndBlockSize)
{
    const auto instance = loadWithFullMix();
    ASSERT_NE (instance, nullptr);

    for (const auto sampleRate : sampleRates)
        for (const auto blockSize : blockSizes)
        {
            instance->prepareToPlay (sampleRate, blockSize);
            EXPECT_TRUE (isClean (processNoise (*instance, blockSize, samplesFor (sampleRate)))) << sampleRate << " Hz, " << blockSize;
            instance->releaseResources();
        }
}

TEST_P (Validation, PreparesAgainWithoutBeingReleased)
{
    const auto instance = loadWithFullMix();
    ASSERT_NE (instance, nullptr);

    const std::pair<double, int> preparations[] = { { 44100.0, 64 }, { 96000.0, 1024 }, { 48000.0, 256 }, { 44100.0, 1024 } };
    for (const auto& [sampleRate, blockSize] : preparations)
    {
        instance->prepareToPlay (sampleRate, blockSize);
        EXPECT_TRUE (isClean (processNoise (*instance, blockSize, samplesFor (sampleRate)))) << sampleRate << " Hz, " << blockSize;
    }
}

TEST_P (Validation, ListsItsBusesEnablesThemAndRestoresTheDefaultLayout)
{
    const auto instance = loadWithFullMix();
    ASSERT_NE (instance, nullptr);

    const auto defaultLayout = instance->getBusesLayout();
    EXPECT_EQ (instance->getBusCount (true), 1);
    EXPECT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (defaultLayout.getMainInputChannelSet(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (defaultLayout.getMainOutputChannelSet(), juce::AudioChannelSet::stereo());
    for (const auto isInput : { true, false })
        for (int index = 0; index < instance->getBusCount (isInput); ++index)
        {
            const auto* bus = instance->getBus (isInput, index);
            EXPECT_TRUE (bus->isEnabled()) << bus->getName();
            EXPECT_TRUE (bus->getName().isNotEmpty());
        }

    EXPECT_TRUE (instance->enableAllBuses());
    EXPECT_TRUE (instance->disableNonMainBuses());
    EXPECT_TRUE (instance->getBus (true, 0)->isEnabled());
    EXPECT_TRUE (instance->getBus (false, 0)->isEnabled());

    EXPECT_TRUE (instance->setBusesLayout (defaultLayout));
    EXPECT_EQ (instance->getBusesLayout(), defaultLayout);
    instance->prepareToPlay (defaultSampleRate, defaultBlockSize);
    EXPECT_TRUE (isClean (processNoise (*instance, defaultBlockSize, samplesFor (defaultSampleRate))));
}

TEST_P (Validation, StaysFiniteUnderRandomParameterValues)
{
    const auto instance = load (defaultSampleRate, defaultBlockSize);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (defaultSampleRate, defaultBlockSize);
    const auto& parameters = instance->getParameters();
    juce::Random random (randomSeed);

    OutputFaults faults;
    for (int round = 0; round < fuzzRounds; ++round)
    {
        for (auto* parameter : parameters)
        {
            parameter->setValue (random.nextFloat());
            EXPECT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (64);
            parameter->getText (parameter->getValue(), 64);
        }
        const auto blockSize = 1 + random.nextInt (defaultBlockSize);
        faults += processNoise (*instance, blockSize, blockSize);
    }
    EXPECT_TRUE (isClean (faults));
}

TEST_P (Validation, TakesParameterChangesFromAnotherThreadWhileProcessing)
{
    const auto instance = loadWithFullMix();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (defaultSampleRate, defaultBlockSize);
    const auto parameters = parametersBesidesTheHostBypass (*instance);

    std::atomic<bool> changingParameters { true };
    std::atomic<int> blocksProcessed { 0 };
    OutputFaults faults;
    std::thread audioThread ([&] {
        while (changingParameters.load())
        {
            faults += processNoise (*instance, defaultBlockSize, defaultBlockSize);
            ++blocksProcessed;
        }
    });

    while (blocksProcessed.load() == 0)
        std::this_thread::yield();
    juce::Random random (randomSeed);
    for (int round = 0; round < parameterRounds; ++round)
        setRandomValues (parameters, random);
    changingParameters = false;
    audioThread.join();

    EXPECT_TRUE (isClean (faults));
}

TEST_P (Validation, ReadsItsStateOnABackgroundThreadWhileProcessing)
{
    const auto instance = loadWithFullMix();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (defaultSampleRate, defaultBlockSize);
    processNoise (*instance, defaultBlockSize, defaultBlockSize);
    juce::MemoryBlock expected;
    instance->getStateInformation (expected);

    std::atomic<bool> reading { true };
    std::atomic<int> blocksProcessed { 0 };
    OutputFaults faults;
    std::thread audioThread ([&] {
        while (reading.load())
        {
            faults += processNoise (*instance, defaultBlockSize, defaultBlockSize);
            ++blocksProcessed;
        }
    });

    std::vector<juce::MemoryBlock> reads;
    std::thread background ([&] {
        while (blocksProcessed.load() == 0)
            std::this_thread::yield();
        for (int read = 0; read < stateReads; ++read)
        {
            juce::MemoryBlock state;
            instance->getStateInformation (state);
            reads.push_back (state);
        }
        reading = false;
    });

    // A VST3 host takes the message manager's lock to read state, so messages must flow here.
    while (reading.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    background.join();
    audioThread.join();

    ASSERT_EQ (reads.size(), static_cast<size_t> (stateReads));
    for (const auto& state : reads)
        EXPECT_TRUE (state == expected);
    EXPECT_TRUE (isClean (faults));
}

INSTANTIATE_TEST_SUITE_P (Formats, Validation, testing::ValuesIn (formats), formatName);
} // namespace
