// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/VyreProcessor.h"
#include "plugin/Parameters.h"
#include "support/ProcessorDriving.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <array>
#include <chrono>
#include <thread>
#include <vector>

using vyre::VyreProcessor;

namespace
{
namespace id = vyre::ParameterIds;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr auto runTime = std::chrono::seconds (2);
constexpr float inputAmplitude = 0.5f;

/** Two saved states to alternate between, so that every restore changes values. */
std::array<juce::MemoryBlock, 2> twoStates()
{
    std::array<juce::MemoryBlock, 2> states;
    VyreProcessor source;
    source.getStateInformation (states[0]);
    for (auto* parameter : vyre::test::allParameters (source))
        if (parameter->paramID != id::bypass)
            parameter->setValueNotifyingHost (0.8f);
    source.getStateInformation (states[1]);
    return states;
}

// The host's three threads at once: the audio thread processes blocks, the message thread
// saves and restores the state and polls what the editor polls, and an automation thread
// moves the five host parameters. Built with ThreadSanitizer, any unsynchronised access
// among them is reported; in every build the chain keeps producing finite audio.
TEST (ConcurrencyTest, AudioStateAndAutomationThreadsRunTogether)
{
    VyreProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    const auto states = twoStates();

    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::atomic<long> blocks { 0 };
    std::atomic<long> automationMoves { 0 };

    std::thread audioThread ([&] {
        const auto input = vyre::test::makeNoise (2, blockSize, inputAmplitude);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            buffer.makeCopyOf (input, true);
            processor.processBlock (buffer, midi);
            if (! vyre::test::allFinite (buffer))
                finite.store (false);
            blocks.fetch_add (1);
        }
    });

    std::thread automationThread ([&] {
        juce::Random random (1);
        std::vector<juce::RangedAudioParameter*> hostParameters;
        for (const auto* parameterId : vyre::publicParameterIds())
            hostParameters.push_back (&vyre::test::parameterById (processor, parameterId));
        while (! stop.load())
            for (auto* parameter : hostParameters)
            {
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (random.nextFloat());
                parameter->endChangeGesture();
                automationMoves.fetch_add (1);
            }
    });

    long restores = 0;
    const auto deadline = std::chrono::steady_clock::now() + runTime;
    while (std::chrono::steady_clock::now() < deadline)
    {
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        EXPECT_GT (saved.getSize(), 0u);

        const auto& next = states[static_cast<size_t> (restores % 2)];
        processor.setStateInformation (next.getData(), static_cast<int> (next.getSize()));
        ++restores;

        // What the editor's frame callback polls. The input meter never reads above the input's peak.
        EXPECT_LE (processor.getInputLevelDb(), juce::Decibels::gainToDecibels (inputAmplitude));
        [[maybe_unused]] const auto outputLevelDb = processor.getOutputLevelDb();
        EXPECT_FALSE (processor.wasHostPlaying()) << "there is no play head";
        [[maybe_unused]] const auto bypassed = processor.wasBypassed(); // either value is valid: automation flips it
    }

    stop.store (true);
    audioThread.join();
    automationThread.join();

    EXPECT_TRUE (finite.load());
    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (automationMoves.load(), 0);
    EXPECT_GT (restores, 0);
}
} // namespace
