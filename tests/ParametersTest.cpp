#include "plugin/AudioProcessor.h"
#include "plugin/Parameters.h"

#include <gtest/gtest.h>

namespace
{
namespace id = vyre::ParameterIds;

struct HostParameter
{
    const char* id;
    const char* name;
    bool automatable;
};

TEST (Parameters, HostSeesExactlyTheFivePublicParametersInOrder)
{
    AudioProcessor processor;
    const auto& hostParameters = processor.getParameters();

    const std::vector<HostParameter> expected {
        { id::vyreAmount, "Mix", true },
        { id::microPitchMacro, "Stereo", true },
        { id::wetOnly, "Wet Only", true },
        { id::outputTrimDb, "Output Gain", true },
        { id::bypass, "Bypass", false },
    };

    ASSERT_EQ (hostParameters.size(), static_cast<int> (expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (hostParameters[static_cast<int> (i)]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), expected[i].id);
        EXPECT_EQ (parameter->getName (100), expected[i].name);
        EXPECT_EQ (parameter->isAutomatable(), expected[i].automatable) << expected[i].id;
        EXPECT_EQ (parameter->getVersionHint(), vyre::parameterVersionHint);
    }
    EXPECT_EQ (processor.getBypassParameter(), hostParameters[4]);
}

TEST (Parameters, InternalTreeHoldsSixtyFiveHiddenParametersWithItsOwnMacro)
{
    AudioProcessor processor;
    auto& internal = processor.getInternalParameters();
    const auto& internalParameters = internal.processor.getParameters();

    ASSERT_EQ (internalParameters.size(), 65);
    for (auto* p : internalParameters)
    {
        const auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (parameter, nullptr);
        EXPECT_FALSE (vyre::isPublicParameterId (parameter->getParameterID()) && parameter->getParameterID() != id::microPitchMacro);
        EXPECT_EQ (parameter->isAutomatable(), parameter->getParameterID() == id::microPitchMacro) << parameter->getParameterID();
    }

    EXPECT_EQ (internal.state.getType().toString(), "InternalParameters");
    EXPECT_EQ (processor.getPublicParameters().state.getType().toString(), "Parameters");
    EXPECT_NE (internal.getParameter (id::microPitchMacro), processor.getPublicParameters().getParameter (id::microPitchMacro));
    for (const auto* publicOnly : { id::vyreAmount, id::wetOnly, id::outputTrimDb, id::bypass })
        EXPECT_EQ (internal.getParameter (publicOnly), nullptr) << publicOnly;
}

struct Expected
{
    const char* id;
    float minimum;
    float maximum;
    float defaultValue;
};

TEST (Parameters, RangesAndDefaultsIncludingThoseOnTheEdgeOfTheirRange)
{
    AudioProcessor processor;
    const std::vector<Expected> cases {
        { id::lowShelfGainDb, -18.0f, 18.0f, -18.0f },
        { id::eq1FreqHz, 20.0f, 20000.0f, 20000.0f },
        { id::lowShelfFreqHz, 20.0f, 1000.0f, 1000.0f },
        { id::wetLowcutHz, 20.0f, 8000.0f, 20.0f },
        { id::autoGainStrength, 0.0f, 100.0f, 100.0f },
        { id::microPitchMacro, 0.0f, 100.0f, 20.0f },
        { id::outputTrimDb, -12.0f, 12.0f, 0.0f },
        { id::inputAutoGainTargetDb, -60.0f, -3.0f, -36.0f },
        { id::lowShelfQ, 0.1f, 4.0f, 0.584f },
        { id::eq2FreqHz, 20.0f, 20000.0f, 5216.0f },
        { id::chorusGainDb, -18.0f, 12.0f, 0.6f },
        { id::axGeneratorMode, 0.0f, 4.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        auto* parameter = processor.getPublicParameters().getParameter (c.id);
        if (parameter == nullptr)
            parameter = processor.getInternalParameters().getParameter (c.id);
        ASSERT_NE (parameter, nullptr) << c.id;

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, c.minimum) << c.id;
        EXPECT_FLOAT_EQ (range.end, c.maximum) << c.id;
        // Defaults pass through the normalised range, so allow float rounding.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getDefaultValue()), c.defaultValue, 1.0e-5f) << c.id;
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), c.defaultValue, 1.0e-5f) << c.id;
    }
}

TEST (Parameters, GeneratorChoiceDefaultsToBiasedTube)
{
    AudioProcessor processor;
    auto* generator = dynamic_cast<juce::AudioParameterChoice*> (processor.getInternalParameters().getParameter (id::axGeneratorMode));
    ASSERT_NE (generator, nullptr);
    EXPECT_EQ (generator->choices, juce::StringArray ({ "Soft Rectifier", "Biased Tube", "Diode Pair", "Triode Bend", "Legacy Asym" }));
    EXPECT_EQ (generator->getIndex(), 1);
    EXPECT_EQ (generator->getCurrentChoiceName(), "Biased Tube");
    EXPECT_FLOAT_EQ (processor.getInternalParameters().getRawParameterValue (id::axGeneratorMode)->load(), 1.0f);
}

TEST (Parameters, EveryLayoutCallMakesNewObjectsAndTheTwoTreesTogetherHoldAllSixtyNine)
{
    auto publicLayout = vyre::createParameterLayout (vyre::ParameterTree::publicTree);
    auto internalLayout = vyre::createParameterLayout (vyre::ParameterTree::internalTree);

    juce::AudioProcessorGraph publicOwner, internalOwner;
    juce::AudioProcessorValueTreeState publicTree (publicOwner, nullptr, "Parameters", std::move (publicLayout));
    juce::AudioProcessorValueTreeState internalTree (internalOwner, nullptr, "InternalParameters", std::move (internalLayout));

    juce::StringArray ids;
    for (auto* tree : { &publicTree, &internalTree })
        for (auto* p : tree->processor.getParameters())
            ids.addIfNotAlreadyThere (dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID());

    EXPECT_EQ (ids.size(), vyre::numParameters);
    EXPECT_EQ (publicOwner.getParameters().size() + internalOwner.getParameters().size(), vyre::numParameters + 1);
}
} // namespace
