#include "support/TestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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

// The plug-in's LV2 URI; its parameters are this URI, a colon and the parameter ID.
const juce::String lv2Uri = "urn:velmarok:vyre";

// The five host parameters of the plug-in, in its order.
const char* const publicIds[] = { "vyreAmount", "microPitchMacro", "wetOnly", "outputTrimDb", "bypass" };
const char* const publicNames[] = { "Mix", "Stereo", "Wet Only", "Output Gain", "Bypass" };
constexpr int numPublic = static_cast<int> (std::size (publicIds));
constexpr int mixIndex = 0;
constexpr int bypassIndex = numPublic - 1;

using Parameters = std::vector<juce::AudioProcessorParameter*>;

// A VST3 host lists the parameters in the plug-in's order.
Parameters inPluginOrder (juce::AudioPluginInstance& instance)
{
    const auto& all = instance.getParameters();
    return { all.begin(), all.begin() + std::min (numPublic, all.size()) };
}

// An LV2 host knows each parameter by its URI (and lists them in URI order).
Parameters byLv2Uri (juce::AudioPluginInstance& instance)
{
    Parameters found;
    for (const auto* id : publicIds)
        for (auto* parameter : instance.getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
                if (hosted->getParameterID() == "des:" + lv2Uri + ":" + id)
                    found.push_back (parameter);
    return found;
}

/** One plug-in format and what its host shows. */
struct Format
{
    const char* name;                               // the framework's format name
    const char* bundle;                             // bundle in the plug-in folder
    Parameters (*publicParameters) (juce::AudioPluginInstance&); // the five, in the plug-in's order
    int extraParameters;                            // parameters the format itself adds
    const char* hostBypassId;                       // the host's own bypass, if not the plug-in's "Bypass"
    bool reportsAutomation;                         // the format carries the automatable flag
};

// Test names and failure messages show the format's name.
void PrintTo (const Format& format, std::ostream* stream)
{
    *stream << format.name;
}

// An LV2 host switches a plug-in through its "enabled" port; the framework's LV2 host
// offers that port as one more parameter, inverted, and takes it as the bypass.
const Format formats[] = { { "VST3", "Velmarok Vyre.vst3", inPluginOrder, 0, nullptr, true },
                           { "LV2", "Velmarok Vyre.lv2", byLv2Uri, 1, "sym:enabled", false } };

// The framework's LV2 host always loads the user's LV2 folder first, and an installed copy
// there would shadow the bundle under test; while it starts, HOME points to an empty folder.
class ScopedEmptyHome
{
public:
    ScopedEmptyHome()
    {
        const auto emptyHome = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vyre-host-tests-home");
        emptyHome.createDirectory();
        setenv ("HOME", emptyHome.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedEmptyHome()
    {
        setenv ("HOME", home.toRawUTF8(), 1);
    }

    ScopedEmptyHome (const ScopedEmptyHome&) = delete;
    ScopedEmptyHome& operator= (const ScopedEmptyHome&) = delete;

private:
    const juce::String home = juce::SystemStats::getEnvironmentVariable ("HOME", {});
};

class HostedPlugin : public testing::TestWithParam<Format>
{
protected:
    HostedPlugin()
    {
        formatManager.addFormat (new juce::VST3PluginFormat());
        const ScopedEmptyHome emptyHome;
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

    Parameters publicParameters (juce::AudioPluginInstance& instance) const
    {
        auto parameters = GetParam().publicParameters (instance);
        EXPECT_EQ (static_cast<int> (parameters.size()), numPublic);
        return parameters;
    }

    juce::AudioPluginFormatManager formatManager;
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

TEST_P (HostedPlugin, ShowsTheFivePublicParametersAndTheFormatsBypass)
{
    const auto instance = load();
    ASSERT_NE (instance, nullptr);
    const auto parameters = publicParameters (*instance);
    ASSERT_EQ (static_cast<int> (parameters.size()), numPublic);

    EXPECT_EQ (instance->getParameters().size(), numPublic + GetParam().extraParameters);
    for (int index = 0; index < numPublic; ++index)
    {
        EXPECT_EQ (parameters[static_cast<size_t> (index)]->getName (1024), publicNames[index]);
        if (GetParam().reportsAutomation)
        {
            EXPECT_EQ (parameters[static_cast<size_t> (index)]->isAutomatable(), index != bypassIndex) << publicNames[index];
        }
    }

    auto* hostBypass = dynamic_cast<juce::HostedAudioProcessorParameter*> (instance->getBypassParameter());
    ASSERT_NE (hostBypass, nullptr);
    if (GetParam().hostBypassId == nullptr)
        EXPECT_EQ (hostBypass, parameters[bypassIndex]);
    else
        EXPECT_EQ (hostBypass->getParameterID(), GetParam().hostBypassId);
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

    const float values[] = { 0.37f, 0.64f, 1.0f, 0.25f };
    for (size_t index = 0; index < std::size (values); ++index)
        setParameter (*originalParameters[index], values[index]);

    // Hosts deliver parameter changes with the next block, as they would while playing.
    original->prepareToPlay (sampleRate, blockSize);
    processBlocks (*original, juce::AudioBuffer<float> (channels, blockSize));

    juce::MemoryBlock state;
    original->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    // An LV2 plug-in reports the restored values to its host with its next block.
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

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, testing::ValuesIn (formats), [] (const auto& parameter) { return std::string (parameter.param.name); });
} // namespace
