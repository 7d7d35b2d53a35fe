// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "dsp/VocalChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <span>

namespace vyre
{
/** Every parameter ID, in construction order. */
namespace ParameterIds
{
    inline constexpr const char* vyreAmount = "vyreAmount";
    inline constexpr const char* microPitchMacro = "microPitchMacro";
    inline constexpr const char* wetOnly = "wetOnly";
    inline constexpr const char* autoGainStrength = "autoGainStrength";
    inline constexpr const char* autoGainMaxCompensationDb = "autoGainMaxCompensationDb";
    inline constexpr const char* outputTrimDb = "outputTrimDb";
    inline constexpr const char* inputAutoGainEnabled = "inputAutoGainEnabled";
    inline constexpr const char* inputAutoGainTargetDb = "inputAutoGainTargetDb";
    inline constexpr const char* inputAutoGainWindowMs = "inputAutoGainWindowMs";
    inline constexpr const char* inputAutoGainAttackMs = "inputAutoGainAttackMs";
    inline constexpr const char* inputAutoGainReleaseMs = "inputAutoGainReleaseMs";
    inline constexpr const char* inputAutoGainMaxBoostDb = "inputAutoGainMaxBoostDb";
    inline constexpr const char* inputAutoGainMaxAttenuationDb = "inputAutoGainMaxAttenuationDb";
    inline constexpr const char* inputAutoGainFreezeThresholdDb = "inputAutoGainFreezeThresholdDb";
    inline constexpr const char* wetLowcutHz = "wetLowcutHz";
    inline constexpr const char* lowShelfFreqHz = "lowShelfFreqHz";
    inline constexpr const char* lowShelfEnabled = "lowShelfEnabled";
    inline constexpr const char* lowShelfGainDb = "lowShelfGainDb";
    inline constexpr const char* lowShelfQ = "lowShelfQ";
    inline constexpr const char* eq1FreqHz = "eq1FreqHz";
    inline constexpr const char* eq1Enabled = "eq1Enabled";
    inline constexpr const char* eq1GainDb = "eq1GainDb";
    inline constexpr const char* eq1Q = "eq1Q";
    inline constexpr const char* eq2FreqHz = "eq2FreqHz";
    inline constexpr const char* eq2Enabled = "eq2Enabled";
    inline constexpr const char* eq2GainDb = "eq2GainDb";
    inline constexpr const char* eq2Q = "eq2Q";
    inline constexpr const char* axAmount = "axAmount";
    inline constexpr const char* axEnabled = "axEnabled";
    inline constexpr const char* axInputCalibrationDb = "axInputCalibrationDb";
    inline constexpr const char* axPreHighpassHz = "axPreHighpassHz";
    inline constexpr const char* axTone = "axTone";
    inline constexpr const char* axGeneratorMode = "axGeneratorMode";
    inline constexpr const char* axAirFreqHz = "axAirFreqHz";
    inline constexpr const char* axAirGainDb = "axAirGainDb";
    inline constexpr const char* axLimiterThresholdDb = "axLimiterThresholdDb";
    inline constexpr const char* axSaturationDriveDb = "axSaturationDriveDb";
    inline constexpr const char* axSaturationShape = "axSaturationShape";
    inline constexpr const char* axPostLowcutHz = "axPostLowcutHz";
    inline constexpr const char* axOutputDb = "axOutputDb";
    inline constexpr const char* preDeEsserEnabled = "preDeEsserEnabled";
    inline constexpr const char* preDeEsserFreqHz = "preDeEsserFreqHz";
    inline constexpr const char* preDeEsserRangeDb = "preDeEsserRangeDb";
    inline constexpr const char* preDeEsserQ = "preDeEsserQ";
    inline constexpr const char* preDeEsserThresholdDb = "preDeEsserThresholdDb";
    inline constexpr const char* preDeEsserRatio = "preDeEsserRatio";
    inline constexpr const char* postDeEsserEnabled = "postDeEsserEnabled";
    inline constexpr const char* postDeEsserFreqHz = "postDeEsserFreqHz";
    inline constexpr const char* postDeEsserRangeDb = "postDeEsserRangeDb";
    inline constexpr const char* postDeEsserQ = "postDeEsserQ";
    inline constexpr const char* postDeEsserThresholdDb = "postDeEsserThresholdDb";
    inline constexpr const char* postDeEsserRatio = "postDeEsserRatio";
    inline constexpr const char* chorusEnabled = "chorusEnabled";
    inline constexpr const char* microPitchMixPlateauStart = "microPitchMixPlateauStart";
    inline constexpr const char* microPitchMixPlateauEnd = "microPitchMixPlateauEnd";
    inline constexpr const char* microPitchMixPlateauHeight = "microPitchMixPlateauHeight";
    inline constexpr const char* microPitchWidthPlateauStart = "microPitchWidthPlateauStart";
    inline constexpr const char* microPitchWidthPlateauEnd = "microPitchWidthPlateauEnd";
    inline constexpr const char* microPitchWidthPlateauHeight = "microPitchWidthPlateauHeight";
    inline constexpr const char* chorusPitchLeftCents = "chorusPitchLeftCents";
    inline constexpr const char* chorusPitchRightCents = "chorusPitchRightCents";
    inline constexpr const char* chorusDelayLeftMs = "chorusDelayLeftMs";
    inline constexpr const char* chorusDelayRightMs = "chorusDelayRightMs";
    inline constexpr const char* chorusRampLeftMs = "chorusRampLeftMs";
    inline constexpr const char* chorusRampRightMs = "chorusRampRightMs";
    inline constexpr const char* chorusCorrelation = "chorusCorrelation";
    inline constexpr const char* chorusGainDb = "chorusGainDb";
    inline constexpr const char* chorusPan = "chorusPan";
    inline constexpr const char* bypass = "bypass";
} // namespace ParameterIds

/** Value-tree types of the two parameter trees. */
inline constexpr const char* publicTreeType = "Parameters";
inline constexpr const char* internalTreeType = "InternalParameters";

/** Version hint carried by every parameter ID. */
inline constexpr int parameterVersionHint = 1;

/** Total number of distinct parameters. */
inline constexpr int numParameters = 69;

/** How many of them the host sees; the table's count is checked against it where the table is built. */
inline constexpr size_t numPublicParameters = 5;

/** The choice items of axGeneratorMode, by index. */
juce::StringArray axGeneratorNames();

/** Which of the two trees a layout is built for. */
enum class ParameterTree
{
    publicTree,
    internalTree
};

/** What kind of framework parameter a row makes. */
enum class ParameterKind
{
    floatValue,
    boolValue,
    choiceValue
};

/** The trees that hold a parameter; the host sees only the public one. */
enum class ParameterHome
{
    publicTree,
    internalTree,
    bothTrees
};

/** A float field of the chain's settings that a parameter's raw value lands in. */
using FloatField = float& (*) (dsp::ChainSettings&) noexcept;
/** A switch of the chain's settings that a bool parameter lands in (on at a raw value of 0.5 or more). */
using BoolField = bool& (*) (dsp::ChainSettings&) noexcept;

/** One row of the parameter table: everything there is to know about one parameter. */
struct ParameterDefinition
{
    const char* id;
    const char* name;
    ParameterKind kind;
    ParameterHome home;
    float minimum;
    float maximum;
    float step;
    float skew;
    float defaultValue;    // bools: 0 or 1; choices: item index
    bool automatable;
    FloatField floatField; // floats and choices; null where the chain does not read the parameter
    BoolField boolField;   // bools; null where the chain does not read the parameter
};

/** The table, one row per parameter in construction order: the single source of IDs, ranges, defaults and fields. */
std::span<const ParameterDefinition> parameterTable() noexcept;

/** The row of an ID, or null. */
const ParameterDefinition* findParameter (const juce::String& id) noexcept;

/** The five host-facing IDs, in host order. */
std::span<const char* const> publicParameterIds() noexcept;

/** True for the five IDs the public tree holds. */
bool isPublicParameterId (const juce::String& id) noexcept;

/** True for the IDs the internal tree holds: everything but the four public-only ones. */
bool isInternalParameterId (const juce::String& id) noexcept;

/** Builds all 69 parameters in table order and keeps those that belong to the requested tree. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (ParameterTree tree);

/** The chain's settings with every parameter at its default. */
dsp::ChainSettings defaultChainSettings() noexcept;
} // namespace vyre
