// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/AaxRegistration.h"
#include "plugin/VyreProcessor.h"

#include <gtest/gtest.h>

using vyre::VyreProcessor;

namespace
{
using Set = juce::AudioChannelSet;

// The processor as the AAX client makes it: the client names its wrapper type before constructing.
VyreProcessor* makeAsTheAaxClientDoes()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    auto* processor = new VyreProcessor();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

class AaxRegistration : public testing::Test
{
protected:
    std::unique_ptr<VyreProcessor> aaxProcessor { makeAsTheAaxClientDoes() };
    VyreProcessor& processor = *aaxProcessor;
    vyre::aax::Registration registration = vyre::aax::describe (processor);
};

// The AAX client's default plug-in ID: a base code whose last two letters move
// up the alphabet by the place of the main input and output set in its list
// (disabled, mono, stereo, ...).
juce::String defaultPluginId (char first, char second, int inputPlace, int outputPlace)
{
    const char code[] = { first, second, static_cast<char> ('a' + inputPlace), static_cast<char> ('a' + outputPlace), 0 };
    return code;
}

juce::String codeText (juce::int32 value)
{
    const auto bits = static_cast<juce::uint32> (value);
    const char code[] = { static_cast<char> (bits >> 24), static_cast<char> (bits >> 16), static_cast<char> (bits >> 8), static_cast<char> (bits), 0 };
    return code;
}

TEST_F (AaxRegistration, NamesCodesAndPackageAreTheProductIdentity)
{
    EXPECT_EQ (registration.effectNames, juce::StringArray { "Velmarok Vyre" });
    EXPECT_EQ (registration.manufacturerName, "Velmarok");
    EXPECT_EQ (registration.packageNames, (juce::StringArray { "VelmarokVyre", "Velmarok Vyre" }));
    EXPECT_EQ (registration.packageVersion, 0x10001);
    EXPECT_EQ (registration.effectIdentifier, "com.velmarok.vyre");
    EXPECT_EQ (registration.manufacturerId.text, "Vlmk");
    EXPECT_EQ (registration.manufacturerId.value, 0x566c6d6b);
    EXPECT_EQ (registration.productId.text, "VyPr");
    EXPECT_EQ (registration.productId.value, 0x56795072);
    EXPECT_EQ (registration.category, 0);
}

TEST_F (AaxRegistration, OneComponentForEachOfMonoToMonoMonoToStereoAndStereoToStereo)
{
    struct Expected
    {
        Set input;
        Set output;
        int inputPlace;
        int outputPlace;
    };
    const Expected expected[] = { { Set::mono(), Set::mono(), 1, 1 },
                                  { Set::mono(), Set::stereo(), 1, 2 },
                                  { Set::stereo(), Set::stereo(), 2, 2 } };

    ASSERT_EQ (registration.components.size(), std::size (expected));
    for (std::size_t index = 0; index < std::size (expected); ++index)
    {
        const auto& component = registration.components[index];
        const auto& want = expected[index];
        SCOPED_TRACE (want.input.getDescription() + " -> " + want.output.getDescription());

        EXPECT_EQ (component.inputStem, want.input);
        EXPECT_EQ (component.outputStem, want.output);
        EXPECT_EQ (codeText (component.manufacturerId), "Vlmk");
        EXPECT_EQ (codeText (component.productId), "VyPr");
        EXPECT_EQ (codeText (component.nativePluginId), defaultPluginId ('j', 'c', want.inputPlace, want.outputPlace));
        EXPECT_EQ (codeText (component.audioSuitePluginId), defaultPluginId ('j', 'y', want.inputPlace, want.outputPlace));
        EXPECT_TRUE (component.canBypass);
    }
}

TEST_F (AaxRegistration, EveryStemFormatOfTheClientIsTriedOnce)
{
    const auto stems = vyre::aax::stemFormats();
    constexpr int aaxStemFormats = 34;
    EXPECT_EQ (stems.size(), aaxStemFormats);
    for (int index = 0; index < stems.size(); ++index)
        EXPECT_EQ (stems.indexOf (stems[index]), index) << stems[index].getDescription();
    for (const auto& set : { Set::createLCR(), Set::create7point1SDDS(), Set::create7point1(), Set::create9point1point6(), Set::ambisonic (1), Set::ambisonic (7) })
        EXPECT_TRUE (stems.contains (set)) << set.getDescription();
}

TEST_F (AaxRegistration, ThePublicParametersInOrderWithBypassAsTheHostsMasterBypass)
{
    struct Expected
    {
        const char* aaxId;
        const char* name;
        float defaultValue;
        int numSteps;
        bool automatable;
    };
    // Floats report the framework's default step count, which the client caps at 2048.
    const Expected expected[] = { { "vyreAmount", "Mix", 0.0f, 2048, true },
                                  { "microPitchMacro", "Stereo", 0.2f, 2048, true },
                                  { "wetOnly", "Wet Only", 0.0f, 2, true },
                                  { "outputTrimDb", "Output Gain", 0.5f, 2048, true },
                                  { "MasterBypassID", "Bypass", 0.0f, 2, false } };

    ASSERT_EQ (registration.parameters.size(), std::size (expected));
    for (std::size_t index = 0; index < std::size (expected); ++index)
    {
        const auto& parameter = registration.parameters[index];
        const auto& want = expected[index];
        SCOPED_TRACE (want.name);

        EXPECT_EQ (parameter.aaxId, want.aaxId);
        EXPECT_EQ (parameter.name, want.name);
        EXPECT_FLOAT_EQ (parameter.defaultValue, want.defaultValue);
        EXPECT_EQ (parameter.numSteps, want.numSteps);
        EXPECT_EQ (parameter.automatable, want.automatable);
        EXPECT_EQ (parameter.masterBypass, index + 1 == std::size (expected));
        EXPECT_EQ (parameter.source, processor.getParameters()[static_cast<int> (index)]);
    }

    EXPECT_EQ (registration.parameters.back().source, processor.getBypassParameter());
    EXPECT_FALSE (registration.addsFallbackBypass);
    EXPECT_EQ (registration.numMeters, 0);
}

TEST_F (AaxRegistration, NoMidiNoLatencyNoTailAndTheProcessorsOwnEditor)
{
    EXPECT_FALSE (registration.hasMidiInputNode);
    EXPECT_FALSE (registration.hasMidiOutputNode);
    EXPECT_EQ (registration.latencySamples, 0);
    EXPECT_EQ (registration.tailSeconds, 0.0);
    EXPECT_TRUE (registration.usesOwnEditor);
}

TEST (AaxRegistrationFallback, AProcessorWithoutItsOwnBypassGetsTheClientsMasterBypassLast)
{
    juce::AudioProcessorGraph processor;
    processor.addParameter (new juce::AudioParameterFloat ({ "gain", 1 }, "Gain", 0.0f, 1.0f, 0.5f));

    const auto registration = vyre::aax::describe (processor);

    ASSERT_EQ (registration.parameters.size(), 2u);
    EXPECT_EQ (registration.parameters[0].aaxId, "gain");
    EXPECT_FALSE (registration.parameters[0].masterBypass);
    EXPECT_TRUE (registration.addsFallbackBypass);
    EXPECT_EQ (registration.parameters[1].aaxId, "MasterBypassID");
    EXPECT_EQ (registration.parameters[1].name, "Master Bypass");
    EXPECT_TRUE (registration.parameters[1].masterBypass);
    EXPECT_TRUE (registration.parameters[1].automatable);
}
} // namespace
