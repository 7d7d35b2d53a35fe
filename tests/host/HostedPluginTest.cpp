#include "support/TestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int channels = 2;
constexpr int blocksToProcess = 8;
constexpr float signalAmplitude = 0.25f;

// Normalised values; the host sees every parameter on 0 to 1.
constexpr float mixOff = 0.0f;
constexpr float mixFull = 1.0f;

const juce::StringArray publicParameterNames { "Mix", "Stereo", "Wet Only", "Output Gain", "Bypass" };

/** One plug-in format and what a host of that format sees beyond the five public parameters. */
struct Format
{
    const char* name;              // the framework's format name
    const char* bundle;            // bundle in the plug-in folder
    const char* hostBypassName;    // the parameter the host treats as its bypass
    int extraParameters;           // parameters the format itself adds after the public ones
};

// LV2 hosts switch a plug-in through its "enabled" port; the framework's LV2 host
// offers that port as one more parameter, inverted, and makes it the bypass.
const Format formats[] = { { "VST3", "Velmarok Vyre.vst3", "Bypass", 0 },
                           { "LV2", "Velmarok Vyre.lv2", "Enabled", 1 } };

class HostedPlugin : public testing::TestWithParam<Format>
{
protected:
    HostedPlugin()
    {
        formatManager.addFormat (new juce::VST3PluginFormat());
        formatManager.addFormat (new juce::LV2PluginFormat());
    }

    juce::AudioPluginFormat* format()
    {
        for (auto* candidate : formatManager.getFormats())
            if (candidate->getName() == GetParam().name)
                return candidate;
        return nullptr;
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        auto* pluginFormat = format();
        if (pluginFormat == nullptr)
        {
            ADD_FAILURE() << GetParam().name << " hosting is not compiled in";
            return nullptr;
        }

        const auto bundle = juce::File (VYRE_PLUGINS_DIR).getChildFile (GetParam().bundle);
        juce::OwnedArray<juce::PluginDescription> found;
        pluginFormat->findAllTypesForFile (found, bundle.getFullPathName());
        if (found.size() != 1)
        {
            ADD_FAILURE() << "expected one plug-in in " << bundle.getFullPathName() << ", found " << found.size();
            return nullptr;
        }

        juce::String error;
        auto instance = formatManager.createPluginInstance (*found[0], sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    juce::AudioPluginFormatManager formatManager;
};

void setParameter (juce::AudioPluginInstance& instance, int index, float normalisedValue)
{
    auto* parameter = instance.getParameters()[index];
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalisedValue);
    parameter->endChangeGesture();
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

TEST_P (HostedPlugin, ShowsTheFivePublicParametersInOrderAndTheFormatsBypass)
{
    const auto instance = load();
    ASSERT_NE (instance, nullptr);

    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), publicParameterNames.size() + GetParam().extraParameters);
    for (int index = 0; index < publicParameterNames.size(); ++index)
        EXPECT_EQ (parameters[index]->getName (1024), publicParameterNames[index]);

    ASSERT_NE (instance->getBypassParameter(), nullptr);
    EXPECT_EQ (instance->getBypassParameter()->getName (1024), GetParam().hostBypassName);
}

TEST_P (HostedPlugin, StateRestoresEveryPublicParameterInAFreshInstance)
{
    const auto original = load();
    const auto restored = load();
    ASSERT_NE (original, nullptr);
    ASSERT_NE (restored, nullptr);

    const float values[] = { 0.37f, 0.64f, 1.0f, 0.25f };
    for (int index = 0; index < static_cast<int> (std::size (values)); ++index)
        setParameter (*original, index, values[index]);

    // Hosts deliver parameter changes with the next block, as they would while playing.
    original->prepareToPlay (sampleRate, blockSize);
    processBlocks (*original, juce::AudioBuffer<float> (channels, blockSize));

    juce::MemoryBlock state;
    original->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    for (int index = 0; index < publicParameterNames.size(); ++index)
        EXPECT_NEAR (restored->getParameters()[index]->getValue(), original->getParameters()[index]->getValue(), 1.0e-6f)
            << publicParameterNames[index];
    EXPECT_NEAR (restored->getParameters()[0]->getValue(), values[0], 1.0e-3f) << "the changes reached the saved state";
}

TEST_P (HostedPlugin, MixOffPassesTheVoiceAndMixFullAddsTheWetVoice)
{
    const auto instance = load();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (sampleRate, blockSize);

    const auto input = vyre::test::makeSine (channels, blocksToProcess * blockSize, sampleRate, 220.0, signalAmplitude);

    setParameter (*instance, 0, mixOff);
    const auto dryOnly = processBlocks (*instance, input);
    EXPECT_TRUE (vyre::test::identical (dryOnly, input)) << "largest difference " << largestDifference (dryOnly, input);

    setParameter (*instance, 0, mixFull);
    const auto withWet = processBlocks (*instance, input);
    EXPECT_TRUE (allFinite (withWet));
    EXPECT_GT (largestDifference (withWet, input), 1.0e-3f);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, testing::ValuesIn (formats), [] (const auto& parameter) { return std::string (parameter.param.name); });
} // namespace
