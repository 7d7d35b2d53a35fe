// SPDX-License-Identifier: AGPL-3.0-or-later
#include "host/HostedPlugins.h"
#include "support/TestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int channels = 2;
constexpr int blocksToProcess = 8;
constexpr float signalAmplitude = 0.25f;
constexpr double signalFrequencyHz = 220.0;
constexpr float savedValueTolerance = 1.0e-6f;
constexpr float audibleDifference = 1.0e-3f;

// Normalised values; a host sees every parameter on 0 to 1.
constexpr float mixOff = 0.0f;
constexpr float mixFull = 1.0f;

using namespace vyre::host;

class HostedPlugin : public HostedPluginTest
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load() { return HostedPluginTest::load (sampleRate, blockSize); }
};

void setParameter (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

juce::AudioBuffer<float> processBlocks (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input)
{
    auto output = input;
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, blockSize);
        instance.processBlock (block, midi);
    }
    return output;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;
    return true;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    auto largest = 0.0f;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return largest;
}

TEST_P (HostedPlugin, ShowsTheFivePublicParametersWithBypassAsTheHostsBypass)
{
    const auto instance = load();
    ASSERT_NE (instance, nullptr);
    const auto parameters = publicParameters (*instance);
    ASSERT_EQ (static_cast<int> (parameters.size()), numPublic);

    EXPECT_EQ (instance->getParameters().size(), numPublic);
    for (int index = 0; index < numPublic; ++index)
    {
        EXPECT_EQ (parameters[static_cast<size_t> (index)]->getName (1024), publicNames[index]);
        if (GetParam().reportsAutomation)
        {
            EXPECT_EQ (parameters[static_cast<size_t> (index)]->isAutomatable(), index != bypassIndex) << publicNames[index];
        }
    }

    EXPECT_EQ (instance->getBypassParameter(), parameters[bypassIndex]);
}

TEST_P (HostedPlugin, StateRestoresEveryPublicParameterInAFreshInstance)
{
    const auto original = load();
    const auto restored = load();
    ASSERT_NE (original, nullptr);
    ASSERT_NE (restored, nullptr);
    const auto originalParameters = publicParameters (*original);
    const auto restoredParameters = publicParameters (*restored);
    ASSERT_EQ (static_cast<int> (restoredParameters.size()), numPublic);

    // The framework's LV2 host makes a new instance from the saved state when preparing, and its
    // control ports learn a parameter change only when a block runs: the changes come while playing.
    original->prepareToPlay (sampleRate, blockSize);
    const float values[] = { 0.37f, 0.64f, 1.0f, 0.25f };
    for (size_t index = 0; index < std::size (values); ++index)
        setParameter (*originalParameters[index], values[index]);

    // Hosts deliver parameter changes with the next block.
    processBlocks (*original, juce::AudioBuffer<float> (channels, blockSize));

    juce::MemoryBlock state;
    original->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    // Preparing (a new instance, in the LV2 host) and running keep what was restored.
    restored->prepareToPlay (sampleRate, blockSize);
    processBlocks (*restored, juce::AudioBuffer<float> (channels, blockSize));

    for (size_t index = 0; index < std::size (values); ++index)
        EXPECT_NEAR (restoredParameters[index]->getValue(), values[index], savedValueTolerance) << publicNames[index];
    EXPECT_NEAR (restoredParameters[bypassIndex]->getValue(), originalParameters[bypassIndex]->getValue(), savedValueTolerance);
}

TEST_P (HostedPlugin, MixOffPassesTheVoiceAndMixFullAddsTheWetVoice)
{
    const auto instance = load();
    ASSERT_NE (instance, nullptr);
    const auto parameters = publicParameters (*instance);
    ASSERT_EQ (static_cast<int> (parameters.size()), numPublic);
    instance->prepareToPlay (sampleRate, blockSize);

    const auto input = vyre::test::makeSine (channels, blocksToProcess * blockSize, sampleRate, signalFrequencyHz, signalAmplitude);

    setParameter (*parameters[mixIndex], mixOff);
    const auto dryOnly = processBlocks (*instance, input);
    EXPECT_TRUE (vyre::test::identical (dryOnly, input)) << "largest difference " << largestDifference (dryOnly, input);

    setParameter (*parameters[mixIndex], mixFull);
    const auto withWet = processBlocks (*instance, input);
    EXPECT_TRUE (allFinite (withWet));
    EXPECT_GT (largestDifference (withWet, input), audibleDifference);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, testing::ValuesIn (formats), formatName);

// The layouts the framework's VST3 host can set. Stereo in, mono out is not among them: the VST3
// answers it with two outputs (Ardour passes two), and this host takes only the exact layout.
class HostedVst3Layouts : public HostedPluginTest
{
protected:
    juce::AudioBuffer<float> render (int inputChannels, int outputChannels, const juce::AudioBuffer<float>& input)
    {
        const auto instance = load (sampleRate, blockSize);
        if (instance == nullptr)
            return {};
        const auto set = [] (int count) { return count == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(); };
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set (inputChannels));
        layout.outputBuses.add (set (outputChannels));
        EXPECT_TRUE (instance->setBusesLayout (layout)) << inputChannels << " to " << outputChannels;
        setParameter (*publicParameters (*instance)[mixIndex], mixVoice);
        instance->prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (std::max (inputChannels, outputChannels), input.getNumSamples());
        buffer.clear();
        for (int channel = 0; channel < inputChannels; ++channel)
            buffer.copyFrom (channel, 0, input, std::min (channel, input.getNumChannels() - 1), 0, input.getNumSamples());
        auto output = processBlocks (*instance, buffer);
        output.setSize (outputChannels, output.getNumSamples(), true);
        return output;
    }

    static constexpr float mixVoice = 0.7f;
};

juce::AudioBuffer<float> voiceLike()
{
    auto voice = vyre::test::makeSine (1, blocksToProcess * blockSize, sampleRate, signalFrequencyHz, signalAmplitude);
    voice.addFrom (0, 0, vyre::test::makeNoise (1, voice.getNumSamples(), signalAmplitude), 0, 0, voice.getNumSamples());
    return voice;
}

TEST_P (HostedVst3Layouts, EveryMonoAndStereoLayoutSounds)
{
    const auto voice = voiceLike();
    for (const auto& [inputs, outputs] : { std::pair { 1, 1 }, { 1, 2 }, { 2, 2 } })
    {
        const auto output = render (inputs, outputs, voice);
        ASSERT_EQ (output.getNumChannels(), outputs);
        EXPECT_TRUE (allFinite (output));
        for (int channel = 0; channel < outputs; ++channel)
            EXPECT_GT (output.getMagnitude (channel, 0, output.getNumSamples()), signalAmplitude) << inputs << " to " << outputs << ", channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P (Vst3, HostedVst3Layouts, testing::Values (formats[0]), formatName);
} // namespace
