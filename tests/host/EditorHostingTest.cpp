// SPDX-License-Identifier: AGPL-3.0-or-later
#include "host/HostedPlugins.h"
#include "testkit/TemporaryHome.h"
#include "support/TestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace vyre::host;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int channels = 2;
constexpr int timesOpened = 25;
constexpr int millisecondsOpen = 60;
constexpr int millisecondsToSettle = 100;
constexpr float signalAmplitude = 0.3f;
constexpr double signalFrequencyHz = 330.0;
constexpr int defaultWidth = 800;
constexpr int defaultHeight = 572;

// A host's audio thread, running until the test ends.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& instanceToRun)
        : instance (instanceToRun), worker ([this] { run(); })
    {
    }

    ~AudioThread()
    {
        running = false;
        worker.join();
    }

    int blocksProcessed() const { return blocks.load(); }

    AudioThread (const AudioThread&) = delete;
    AudioThread& operator= (const AudioThread&) = delete;

private:
    void run()
    {
        const auto signal = vyre::test::makeSine (channels, blockSize, sampleRate, signalFrequencyHz, signalAmplitude);
        juce::AudioBuffer<float> block (channels, blockSize);
        juce::MidiBuffer midi;
        while (running.load())
        {
            block.makeCopyOf (signal, true);
            instance.processBlock (block, midi);
            ++blocks;
        }
    }

    juce::AudioPluginInstance& instance;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread worker;
};

/** A host's plug-in window: the hosted editor on the desktop, where it draws and animates. */
class HostWindow final : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::AudioProcessorEditor* editor)
        : juce::DocumentWindow ("Vyre editor hosting test", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (editor, true);
        setVisible (true);
    }

    void closeButtonPressed() override {}
};

class HostedEditor : public HostedPluginTest
{
};

TEST_P (HostedEditor, OpensAndClosesManyTimesWhileAudioRuns)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "needs a display: ctest gives it a virtual one";

    const vyre::test::TemporaryHome home;
    const auto instance = load (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());
    instance->prepareToPlay (sampleRate, blockSize);

    {
        const AudioThread audio (*instance);
        for (int opened = 0; opened < timesOpened; ++opened)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr) << "opening " << opened;
            {
                const HostWindow window (editor.get());
                juce::MessageManager::getInstance()->runDispatchLoopUntil (millisecondsOpen);
                EXPECT_EQ (editor->getWidth(), defaultWidth) << "opening " << opened;
                EXPECT_EQ (editor->getHeight(), defaultHeight) << "opening " << opened;
            }
            // The framework's XEmbed host (LV2) answers a configure event of the embedded window
            // with a callback that holds a plain pointer to itself: it must run before the editor goes.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (millisecondsToSettle);
            instance->editorBeingDeleted (editor.get());
            editor.reset();
        }
        EXPECT_GT (audio.blocksProcessed(), timesOpened);
    }

    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor, testing::ValuesIn (formats), formatName);
} // namespace
