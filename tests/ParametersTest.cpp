// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/VyreProcessor.h"
#include "plugin/ChainParameters.h"
#include "plugin/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

using vyre::VyreProcessor;

namespace
{
namespace id = vyre::ParameterIds;

// The public parameter that the host is expected to see at one position: its ID, its display name,
// and whether the host may automate it.
struct HostParameter
{
    const char* id;
    const char* name;
    bool automatable;
};

// Hosts address parameters by index, so both the count and the order are checked. The bypass entry
// is fifth, and it must also be the object the processor reports as its bypass parameter.
TEST (Parameters, HostSeesExactlyTheFivePublicParametersInOrder)
{
    VyreProcessor processor;
    const auto& hostParameters = processor.getParameters();

    const std::vector<HostParameter> expected {
        { id::vyreAmount, "Mix", true },
        { id::microPitchMacro, "Stereo", true },
        { id::wetOnly, "Wet Only", true },
        { id::outputTrimDb, "Output Gain", true },
        { id::bypass, "Bypass", false },
    };

    // A fatal check, so the loop below never indexes past a shorter parameter list.
    ASSERT_EQ (hostParameters.size(), static_cast<int> (expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // getParameters yields base-class pointers. A parameter that is not ranged casts to null,
        // and the next assert stops the test before it is dereferenced.
        const auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (hostParameters[static_cast<int> (i)]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), expected[i].id);
        // The length limit of 100 is well above every expected name, so getName returns the full
        // name unshortened.
        EXPECT_EQ (parameter->getName (100), expected[i].name);
        EXPECT_EQ (parameter->isAutomatable(), expected[i].automatable) << expected[i].id;
        EXPECT_EQ (parameter->getVersionHint(), vyre::parameterVersionHint);
    }
    // Index 4 is the position of bypass in the expected list above.
    EXPECT_EQ (processor.getBypassParameter(), hostParameters[4]);
}

// The internal tree repeats microPitchMacro as a parameter object of its own. That copy is the
// only public ID allowed in the internal tree, and the only internal parameter open to automation.
TEST (Parameters, InternalTreeHoldsSixtyFiveHiddenParametersWithItsOwnMacro)
{
    VyreProcessor processor;
    auto& internal = processor.getInternalParameters();
    const auto& internalParameters = internal.processor.getParameters();

    // With the five public parameters this makes 70 objects. Because the macro ID is shared, that
    // is 69 distinct IDs, as the layout test below counts.
    ASSERT_EQ (internalParameters.size(), 65);
    for (auto* p : internalParameters)
    {
        const auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (parameter, nullptr);
        // Fails for any public ID other than the macro that also appears in the internal tree.
        EXPECT_FALSE (vyre::isPublicParameterId (parameter->getParameterID()) && parameter->getParameterID() != id::microPitchMacro);
        // Automatable exactly when the ID is the macro, so every other internal parameter stays
        // hidden from host automation.
        EXPECT_EQ (parameter->isAutomatable(), parameter->getParameterID() == id::microPitchMacro) << parameter->getParameterID();
    }

    // The two state type names differ, so the saved state of one tree cannot be taken for the
    // other's.
    EXPECT_EQ (internal.state.getType().toString(), "InternalParameters");
    EXPECT_EQ (processor.getPublicParameters().state.getType().toString(), "Parameters");
    // Each tree looks up its own macro object, so the two pointers must differ.
    EXPECT_NE (internal.getParameter (id::microPitchMacro), processor.getPublicParameters().getParameter (id::microPitchMacro));
    for (const auto* publicOnly : { id::vyreAmount, id::wetOnly, id::outputTrimDb, id::bypass })
        EXPECT_EQ (internal.getParameter (publicOnly), nullptr) << publicOnly;
}

// A parameter's range bounds and its default value, all in real units rather than normalised ones.
struct Expected
{
    const char* id;
    float minimum;
    float maximum;
    float defaultValue;
};

// Several defaults sit exactly on an end of their range: -18 dB on the minimum, 20000 Hz and 100
// on the maximum, 20 Hz on the minimum. A skewed range could round such values off their end, so
// these are checked along with values inside the range.
TEST (Parameters, RangesAndDefaultsIncludingThoseOnTheEdgeOfTheirRange)
{
    VyreProcessor processor;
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

    // Each ID is looked up in the public tree first. microPitchMacro is found there, so only its
    // public copy is checked here.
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
        // The current value must also equal the default, which shows that construction left no
        // parameter moved.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), c.defaultValue, 1.0e-5f) << c.id;
    }
}

// For a choice parameter the raw value is the choice index as a float. Index 1, "Biased Tube",
// therefore reads 1.0 from the atomic value as well.
TEST (Parameters, GeneratorChoiceDefaultsToBiasedTube)
{
    VyreProcessor processor;
    auto* generator = dynamic_cast<juce::AudioParameterChoice*> (processor.getInternalParameters().getParameter (id::axGeneratorMode));
    ASSERT_NE (generator, nullptr);
    EXPECT_EQ (generator->choices, juce::StringArray ({ "Soft Rectifier", "Biased Tube", "Diode Pair", "Triode Bend", "Legacy Asym" }));
    EXPECT_EQ (generator->getIndex(), 1);
    EXPECT_EQ (generator->getCurrentChoiceName(), "Biased Tube");
    EXPECT_FLOAT_EQ (processor.getInternalParameters().getRawParameterValue (id::axGeneratorMode)->load(), 1.0f);
}

// The layouts are moved into the two trees, which take ownership of their parameters. Plain graphs
// serve only as owners for the trees.
TEST (Parameters, EveryLayoutCallMakesNewObjectsAndTheTwoTreesTogetherHoldAllSixtyNine)
{
    auto publicLayout = vyre::createParameterLayout (vyre::ParameterTree::publicTree);
    auto internalLayout = vyre::createParameterLayout (vyre::ParameterTree::internalTree);

    juce::AudioProcessorGraph publicOwner, internalOwner;
    juce::AudioProcessorValueTreeState publicTree (publicOwner, nullptr, "Parameters", std::move (publicLayout));
    juce::AudioProcessorValueTreeState internalTree (internalOwner, nullptr, "InternalParameters", std::move (internalLayout));

    juce::StringArray ids;
    // addIfNotAlreadyThere counts the macro, which both trees hold, only once. That gives 5 + 65 -
    // 1 = 69 IDs from 70 objects.
    for (auto* tree : { &publicTree, &internalTree })
        for (auto* p : tree->processor.getParameters())
            ids.addIfNotAlreadyThere (dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID());

    EXPECT_EQ (ids.size(), 69);
    EXPECT_EQ (publicOwner.getParameters().size() + internalOwner.getParameters().size(), 70);
}

using Settings = vyre::dsp::ChainSettings;

// Where each parameter must land, written out independently of the parameter table.
struct Landing
{
    // Parameter ID, looked up in whichever tree chainsTree chooses.
    const char* id;
    // Reads the ChainSettings field that this parameter must set.
    std::function<float (const Settings&)> field; // a switch reads as 0 or 1
};

// Built once, on the first call, and shared by both ChainParameters tests. It holds 68 entries:
// every ID except bypass.
const std::vector<Landing>& landings()
{
    static const std::vector<Landing> list {
        { id::vyreAmount, [] (const Settings& s) { return s.outputStage.amount; } },
        { id::microPitchMacro, [] (const Settings& s) { return s.microPitchDoubler.macro; } },
        { id::wetOnly, [] (const Settings& s) { return float (s.outputStage.wetOnly); } },
        { id::autoGainStrength, [] (const Settings& s) { return s.outputStage.autoGainStrength; } },
        { id::autoGainMaxCompensationDb, [] (const Settings& s) { return s.outputStage.autoGainMaxCompensationDb; } },
        { id::outputTrimDb, [] (const Settings& s) { return s.outputStage.trimDb; } },
        { id::inputAutoGainEnabled, [] (const Settings& s) { return float (s.inputAutoGain.enabled); } },
        { id::inputAutoGainTargetDb, [] (const Settings& s) { return s.inputAutoGain.targetDb; } },
        { id::inputAutoGainWindowMs, [] (const Settings& s) { return s.inputAutoGain.windowMs; } },
        { id::inputAutoGainAttackMs, [] (const Settings& s) { return s.inputAutoGain.attackMs; } },
        { id::inputAutoGainReleaseMs, [] (const Settings& s) { return s.inputAutoGain.releaseMs; } },
        { id::inputAutoGainMaxBoostDb, [] (const Settings& s) { return s.inputAutoGain.maxBoostDb; } },
        { id::inputAutoGainMaxAttenuationDb, [] (const Settings& s) { return s.inputAutoGain.maxAttenuationDb; } },
        { id::inputAutoGainFreezeThresholdDb, [] (const Settings& s) { return s.inputAutoGain.freezeThresholdDb; } },
        { id::wetLowcutHz, [] (const Settings& s) { return s.outputStage.wetLowcutHz; } },
        { id::lowShelfFreqHz, [] (const Settings& s) { return s.toneEq.lowShelf.frequencyHz; } },
        { id::lowShelfEnabled, [] (const Settings& s) { return float (s.toneEq.lowShelf.enabled); } },
        { id::lowShelfGainDb, [] (const Settings& s) { return s.toneEq.lowShelf.gainDb; } },
        { id::lowShelfQ, [] (const Settings& s) { return s.toneEq.lowShelf.q; } },
        { id::eq1FreqHz, [] (const Settings& s) { return s.toneEq.eq1.frequencyHz; } },
        { id::eq1Enabled, [] (const Settings& s) { return float (s.toneEq.eq1.enabled); } },
        { id::eq1GainDb, [] (const Settings& s) { return s.toneEq.eq1.gainDb; } },
        { id::eq1Q, [] (const Settings& s) { return s.toneEq.eq1.q; } },
        { id::eq2FreqHz, [] (const Settings& s) { return s.toneEq.eq2.frequencyHz; } },
        { id::eq2Enabled, [] (const Settings& s) { return float (s.toneEq.eq2.enabled); } },
        { id::eq2GainDb, [] (const Settings& s) { return s.toneEq.eq2.gainDb; } },
        { id::eq2Q, [] (const Settings& s) { return s.toneEq.eq2.q; } },
        { id::axAmount, [] (const Settings& s) { return s.axStage.amount; } },
        { id::axEnabled, [] (const Settings& s) { return float (s.axStage.enabled); } },
        { id::axInputCalibrationDb, [] (const Settings& s) { return s.axStage.inputCalibrationDb; } },
        { id::axPreHighpassHz, [] (const Settings& s) { return s.axStage.preHighpassHz; } },
        { id::axTone, [] (const Settings& s) { return s.axStage.tone; } },
        { id::axGeneratorMode, [] (const Settings& s) { return s.axStage.generatorMode; } },
        { id::axAirFreqHz, [] (const Settings& s) { return s.axStage.airFreqHz; } },
        { id::axAirGainDb, [] (const Settings& s) { return s.axStage.airGainDb; } },
        { id::axLimiterThresholdDb, [] (const Settings& s) { return s.axStage.limiterThresholdDb; } },
        { id::axSaturationDriveDb, [] (const Settings& s) { return s.axStage.saturationDriveDb; } },
        { id::axSaturationShape, [] (const Settings& s) { return s.axStage.saturationShape; } },
        { id::axPostLowcutHz, [] (const Settings& s) { return s.axStage.postLowcutHz; } },
        { id::axOutputDb, [] (const Settings& s) { return s.axStage.outputDb; } },
        { id::preDeEsserEnabled, [] (const Settings& s) { return float (s.preDeEsser.enabled); } },
        { id::preDeEsserFreqHz, [] (const Settings& s) { return s.preDeEsser.frequencyHz; } },
        { id::preDeEsserRangeDb, [] (const Settings& s) { return s.preDeEsser.rangeDb; } },
        { id::preDeEsserQ, [] (const Settings& s) { return s.preDeEsser.q; } },
        { id::preDeEsserThresholdDb, [] (const Settings& s) { return s.preDeEsser.thresholdDb; } },
        { id::preDeEsserRatio, [] (const Settings& s) { return s.preDeEsser.ratio; } },
        { id::postDeEsserEnabled, [] (const Settings& s) { return float (s.postDeEsser.enabled); } },
        { id::postDeEsserFreqHz, [] (const Settings& s) { return s.postDeEsser.frequencyHz; } },
        { id::postDeEsserRangeDb, [] (const Settings& s) { return s.postDeEsser.rangeDb; } },
        { id::postDeEsserQ, [] (const Settings& s) { return s.postDeEsser.q; } },
        { id::postDeEsserThresholdDb, [] (const Settings& s) { return s.postDeEsser.thresholdDb; } },
        { id::postDeEsserRatio, [] (const Settings& s) { return s.postDeEsser.ratio; } },
        { id::chorusEnabled, [] (const Settings& s) { return float (s.microPitchDoubler.enabled); } },
        { id::microPitchMixPlateauStart, [] (const Settings& s) { return s.microPitchDoubler.mixPlateau.start; } },
        { id::microPitchMixPlateauEnd, [] (const Settings& s) { return s.microPitchDoubler.mixPlateau.end; } },
        { id::microPitchMixPlateauHeight, [] (const Settings& s) { return s.microPitchDoubler.mixPlateau.height; } },
        { id::microPitchWidthPlateauStart, [] (const Settings& s) { return s.microPitchDoubler.widthPlateau.start; } },
        { id::microPitchWidthPlateauEnd, [] (const Settings& s) { return s.microPitchDoubler.widthPlateau.end; } },
        { id::microPitchWidthPlateauHeight, [] (const Settings& s) { return s.microPitchDoubler.widthPlateau.height; } },
        { id::chorusPitchLeftCents, [] (const Settings& s) { return s.microPitchDoubler.left.pitchCents; } },
        { id::chorusPitchRightCents, [] (const Settings& s) { return s.microPitchDoubler.right.pitchCents; } },
        { id::chorusDelayLeftMs, [] (const Settings& s) { return s.microPitchDoubler.left.delayMs; } },
        { id::chorusDelayRightMs, [] (const Settings& s) { return s.microPitchDoubler.right.delayMs; } },
        { id::chorusRampLeftMs, [] (const Settings& s) { return s.microPitchDoubler.left.sweepMs; } },
        { id::chorusRampRightMs, [] (const Settings& s) { return s.microPitchDoubler.right.sweepMs; } },
        { id::chorusCorrelation, [] (const Settings& s) { return s.microPitchDoubler.correlation; } },
        { id::chorusGainDb, [] (const Settings& s) { return s.microPitchDoubler.gainDb; } },
        { id::chorusPan, [] (const Settings& s) { return s.microPitchDoubler.placement; } },
    };
    return list;
}

// The tree holding the copy of a parameter that the chain reads: the internal one where both trees hold it.
juce::AudioProcessorValueTreeState& chainsTree (VyreProcessor& processor, const char* parameterId)
{
    // The internal tree is tried first, so microPitchMacro resolves to the internal copy, which is
    // the one the chain reads.
    if (processor.getInternalParameters().getParameter (parameterId) != nullptr)
        return processor.getInternalParameters();
    return processor.getPublicParameters();
}

// Only bool parameters count as switches. Choice and float parameters take the value pattern
// instead.
bool isSwitch (const juce::RangedAudioParameter& parameter)
{
    return dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr;
}

// Every parameter but bypass, which the processor reads itself, lands in a field of its own. Each
// round gives the values and switches another pattern: values all distinct, and any two switches
// on and off in different rounds, so that no two fields can be swapped unnoticed.
TEST (ChainParameters, EachParameterLandsInItsOwnField)
{
    VyreProcessor processor;
    vyre::ChainParameters chainParameters (processor.getPublicParameters(), processor.getInternalParameters());
    // Every table entry except bypass needs a landing. Without one, a newly added parameter would
    // pass without its field being checked.
    for (const auto& definition : vyre::parameterTable())
        EXPECT_TRUE (definition.id == juce::String (id::bypass)
                     || std::any_of (landings().begin(), landings().end(), [&] (const Landing& l) { return definition.id == juce::String (l.id); }))
            << definition.id << " has no landing to check";

    // Reads the atomic value in real units from the tree the chain reads, after range snapping.
    const auto raw = [&] (const char* parameterId) { return chainsTree (processor, parameterId).getRawParameterValue (parameterId)->load(); };

    // Switch k is set to bit r of k in round r. Four rounds give 16 distinct on/off patterns, so
    // switches 0 to 15 each get a pattern of their own.
    constexpr int rounds = 4; // 2^4 patterns tell up to 16 switches apart
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);
        std::set<float> values;
        int switchIndex = 0;
        for (size_t index = 0; index < landings().size(); ++index)
        {
            const auto* parameterId = landings()[index].id;
            auto& parameter = *chainsTree (processor, parameterId).getParameter (parameterId);
            if (isSwitch (parameter))
            {
                // Switch number 5 (binary 0101), for example, is on in rounds 0 and 2 and off in
                // rounds 1 and 3.
                parameter.setValueNotifyingHost (float ((switchIndex++ >> round) & 1));
                continue;
            }
            // The normalised value is (index + 0.5 + 0.3·round) / 69 for 68 landings. Index 0 in
            // round 0 gives about 0.007, and index 67 in round 3 gives 68.4/69 ≈ 0.991, so every
            // value stays strictly inside (0, 1) and shifts from round to round.
            parameter.setValueNotifyingHost ((float (index) + 0.5f + 0.3f * float (round)) / (float (landings().size()) + 1.0f));
            // The check uses the snapped real value, because stepped parameters can collapse close
            // normalised values into one. A repeated value would let two swapped fields pass
            // unnoticed.
            ASSERT_TRUE (values.insert (raw (parameterId)).second) << parameterId << " repeats a value";
        }
        // The public copy of the macro must not reach the chain.
        processor.getPublicParameters().getParameter (id::microPitchMacro)->setValueNotifyingHost (0.999f);

        // Builds the settings from the trees' current values, after every parameter of this round
        // has been set.
        const auto& settings = chainParameters.read();
        for (const auto& landing : landings())
            EXPECT_EQ (landing.field (settings), raw (landing.id)) << landing.id;
    }
}

// defaultChainSettings must agree with what ChainParameters reads from freshly built trees.
TEST (ChainParameters, DefaultSettingsAreTheParametersDefaults)
{
    VyreProcessor processor;
    vyre::ChainParameters chainParameters (processor.getPublicParameters(), processor.getInternalParameters());
    const auto& read = chainParameters.read();
    const auto defaults = vyre::defaultChainSettings();

    // The tolerance is relative: 1e-6 × max(1, |value|). It allows 0.02 for a 20000 Hz default and
    // 1e-6 for values near zero or below 1.
    for (const auto& landing : landings())
        EXPECT_NEAR (landing.field (defaults), landing.field (read), 1.0e-6f * std::max (1.0f, std::abs (landing.field (read)))) << landing.id;
}
} // namespace
