// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/Parameters.h"

#include <algorithm>
#include <array>

namespace vyre
{
namespace
{
    // Hidden parameters: saved with the state, never offered to the host for automation.
    class InternalFloatParameter final : public juce::AudioParameterFloat
    {
    public:
        using juce::AudioParameterFloat::AudioParameterFloat;
        bool isAutomatable() const override { return false; }
    };

    class InternalBoolParameter final : public juce::AudioParameterBool
    {
    public:
        using juce::AudioParameterBool::AudioParameterBool;
        bool isAutomatable() const override { return false; }
    };

    class InternalChoiceParameter final : public juce::AudioParameterChoice
    {
    public:
        using juce::AudioParameterChoice::AudioParameterChoice;
        bool isAutomatable() const override { return false; }
    };

    using Chain = dsp::ChainSettings;
    using AutoGain = dsp::InputAutoGainSettings;
    using DeEsser = dsp::DeEsserSettings;
    using ToneEq = dsp::ToneEqSettings;
    using Band = dsp::ToneEqBandSettings;
    using Ax = dsp::AxStageSettings;
    using Doubler = dsp::MicroPitchDoublerSettings;
    using Plateau = dsp::MacroPlateau;
    using Voice = dsp::DoublerVoiceSettings;
    using Output = dsp::OutputStageSettings;

    // The field at the end of a path of members, starting from the chain's settings.
    template <auto... path>
    constexpr FloatField in = [] (Chain& settings) noexcept -> float& { return (settings .* ... .* path); };

    template <auto... path>
    constexpr BoolField switchIn = [] (Chain& settings) noexcept -> bool& { return (settings .* ... .* path); };

    constexpr ParameterDefinition floatParameter (const char* id, const char* name, ParameterHome home,
                                                  float minimum, float maximum, float step, float skew, float defaultValue,
                                                  FloatField field, bool automatable = false)
    {
        return { id, name, ParameterKind::floatValue, home, minimum, maximum, step, skew, defaultValue, automatable, field, nullptr };
    }

    constexpr ParameterDefinition boolParameter (const char* id, const char* name, ParameterHome home, bool defaultOn,
                                                 BoolField field, bool automatable = false)
    {
        return { id, name, ParameterKind::boolValue, home, 0.0f, 1.0f, 1.0f, 1.0f, defaultOn ? 1.0f : 0.0f, automatable, nullptr, field };
    }

    constexpr ParameterDefinition choiceParameter (const char* id, const char* name, ParameterHome home, int defaultIndex, FloatField field)
    {
        return { id, name, ParameterKind::choiceValue, home, 0.0f, 0.0f, 1.0f, 1.0f, static_cast<float> (defaultIndex), false, field, nullptr };
    }

    constexpr bool automatable = true;
    constexpr bool on = true;
    constexpr bool off = false;
    constexpr auto pub = ParameterHome::publicTree;
    constexpr auto internal = ParameterHome::internalTree;
    constexpr auto both = ParameterHome::bothTrees;
    constexpr BoolField hostOnly = nullptr; // read by the processor, not by the chain

    namespace id = ParameterIds;

    // clang-format off
    constexpr std::array<ParameterDefinition, numParameters> definitions {{
        //              ID                                  display name                          tree      min      max       step    skew   default  settings field
        floatParameter (id::vyreAmount,                     "Mix",                                pub,      0.0f,    1.0f,     0.001f, 1.0f,  0.0f,    in<&Chain::outputStage, &Output::amount>, automatable),
        floatParameter (id::microPitchMacro,                "Stereo",                             both,     0.0f,    100.0f,   0.01f,  1.0f,  20.0f,   in<&Chain::microPitchDoubler, &Doubler::macro>, automatable),
        boolParameter  (id::wetOnly,                        "Wet Only",                           pub,      off,                                            switchIn<&Chain::outputStage, &Output::wetOnly>, automatable),
        floatParameter (id::autoGainStrength,               "Auto Gain Strength",                 internal, 0.0f,    100.0f,   1.0f,   1.0f,  100.0f,  in<&Chain::outputStage, &Output::autoGainStrength>),
        floatParameter (id::autoGainMaxCompensationDb,      "Auto Gain Maximum Compensation",     internal, 0.0f,    24.0f,    0.1f,   1.0f,  12.0f,   in<&Chain::outputStage, &Output::autoGainMaxCompensationDb>),
        floatParameter (id::outputTrimDb,                   "Output Gain",                        pub,      -12.0f,  12.0f,    0.1f,   1.0f,  0.0f,    in<&Chain::outputStage, &Output::trimDb>, automatable),
        boolParameter  (id::inputAutoGainEnabled,           "Input AutoGain Enabled",             internal, on,                                             switchIn<&Chain::inputAutoGain, &AutoGain::enabled>),
        floatParameter (id::inputAutoGainTargetDb,          "Input AutoGain Target",              internal, -60.0f,  -3.0f,    0.1f,   1.0f,  -36.0f,  in<&Chain::inputAutoGain, &AutoGain::targetDb>),
        floatParameter (id::inputAutoGainWindowMs,          "Input AutoGain Detection Window",    internal, 1.0f,    200.0f,   0.1f,   0.5f,  10.0f,   in<&Chain::inputAutoGain, &AutoGain::windowMs>),
        floatParameter (id::inputAutoGainAttackMs,          "Input AutoGain Attack",              internal, 0.1f,    200.0f,   0.1f,   0.5f,  5.0f,    in<&Chain::inputAutoGain, &AutoGain::attackMs>),
        floatParameter (id::inputAutoGainReleaseMs,         "Input AutoGain Release",             internal, 1.0f,    2000.0f,  1.0f,   0.5f,  100.0f,  in<&Chain::inputAutoGain, &AutoGain::releaseMs>),
        floatParameter (id::inputAutoGainMaxBoostDb,        "Input AutoGain Maximum Boost",       internal, 0.0f,    36.0f,    0.1f,   1.0f,  18.0f,   in<&Chain::inputAutoGain, &AutoGain::maxBoostDb>),
        floatParameter (id::inputAutoGainMaxAttenuationDb,  "Input AutoGain Maximum Attenuation", internal, 0.0f,    36.0f,    0.1f,   1.0f,  18.0f,   in<&Chain::inputAutoGain, &AutoGain::maxAttenuationDb>),
        floatParameter (id::inputAutoGainFreezeThresholdDb, "Input AutoGain Freeze Threshold",    internal, -100.0f, -30.0f,   0.1f,   1.0f,  -60.0f,  in<&Chain::inputAutoGain, &AutoGain::freezeThresholdDb>),
        floatParameter (id::wetLowcutHz,                    "Wet Lowcut",                         internal, 20.0f,   8000.0f,  1.0f,   0.35f, 20.0f,   in<&Chain::outputStage, &Output::wetLowcutHz>),
        floatParameter (id::lowShelfFreqHz,                 "Low Shelf Frequency",                internal, 20.0f,   1000.0f,  1.0f,   0.35f, 1000.0f, in<&Chain::toneEq, &ToneEq::lowShelf, &Band::frequencyHz>),
        boolParameter  (id::lowShelfEnabled,                "Low Shelf Enabled",                  internal, on,                                             switchIn<&Chain::toneEq, &ToneEq::lowShelf, &Band::enabled>),
        floatParameter (id::lowShelfGainDb,                 "Low Shelf Gain",                     internal, -18.0f,  18.0f,    0.1f,   1.0f,  -18.0f,  in<&Chain::toneEq, &ToneEq::lowShelf, &Band::gainDb>),
        floatParameter (id::lowShelfQ,                      "Low Shelf Q",                        internal, 0.1f,    4.0f,     0.001f, 0.35f, 0.584f,  in<&Chain::toneEq, &ToneEq::lowShelf, &Band::q>),
        floatParameter (id::eq1FreqHz,                      "EQ 1 Frequency",                     internal, 20.0f,   20000.0f, 1.0f,   0.35f, 20000.0f, in<&Chain::toneEq, &ToneEq::eq1, &Band::frequencyHz>),
        boolParameter  (id::eq1Enabled,                     "EQ 1 Enabled",                       internal, on,                                             switchIn<&Chain::toneEq, &ToneEq::eq1, &Band::enabled>),
        floatParameter (id::eq1GainDb,                      "EQ 1 Gain",                          internal, -18.0f,  18.0f,    0.1f,   1.0f,  -1.0f,   in<&Chain::toneEq, &ToneEq::eq1, &Band::gainDb>),
        floatParameter (id::eq1Q,                           "EQ 1 Q",                             internal, 0.1f,    10.0f,    0.001f, 0.35f, 0.5f,    in<&Chain::toneEq, &ToneEq::eq1, &Band::q>),
        floatParameter (id::eq2FreqHz,                      "EQ 2 Frequency",                     internal, 20.0f,   20000.0f, 1.0f,   0.35f, 5216.0f, in<&Chain::toneEq, &ToneEq::eq2, &Band::frequencyHz>),
        boolParameter  (id::eq2Enabled,                     "EQ 2 Enabled",                       internal, on,                                             switchIn<&Chain::toneEq, &ToneEq::eq2, &Band::enabled>),
        floatParameter (id::eq2GainDb,                      "EQ 2 Gain",                          internal, -18.0f,  18.0f,    0.1f,   1.0f,  1.4f,    in<&Chain::toneEq, &ToneEq::eq2, &Band::gainDb>),
        floatParameter (id::eq2Q,                           "EQ 2 Q",                             internal, 0.1f,    10.0f,    0.001f, 0.35f, 0.472f,  in<&Chain::toneEq, &ToneEq::eq2, &Band::q>),
        floatParameter (id::axAmount,                       "AX Mix",                             internal, 0.0f,    1.0f,     0.001f, 1.0f,  1.0f,    in<&Chain::axStage, &Ax::amount>),
        boolParameter  (id::axEnabled,                      "AX Enabled",                         internal, on,                                             switchIn<&Chain::axStage, &Ax::enabled>),
        floatParameter (id::axInputCalibrationDb,           "AX Input Calibration",               internal, -18.0f,  18.0f,    0.1f,   1.0f,  2.5f,    in<&Chain::axStage, &Ax::inputCalibrationDb>),
        floatParameter (id::axPreHighpassHz,                "AX Pre Highpass",                    internal, 0.0f,    8000.0f,  1.0f,   0.35f, 690.0f,  in<&Chain::axStage, &Ax::preHighpassHz>),
        floatParameter (id::axTone,                         "AX Tone",                            internal, 0.0f,    1.0f,     0.001f, 1.0f,  0.5f,    in<&Chain::axStage, &Ax::tone>),
        choiceParameter(id::axGeneratorMode,                "AX Generator",                       internal, 1,                                              in<&Chain::axStage, &Ax::generatorMode>),
        floatParameter (id::axAirFreqHz,                    "AX Air Frequency",                   internal, 6000.0f, 18000.0f, 1.0f,   0.45f, 10000.0f, in<&Chain::axStage, &Ax::airFreqHz>),
        floatParameter (id::axAirGainDb,                    "AX Air Gain",                        internal, -12.0f,  12.0f,    0.1f,   1.0f,  0.5f,    in<&Chain::axStage, &Ax::airGainDb>),
        floatParameter (id::axLimiterThresholdDb,           "AX Limiter Threshold",               internal, -36.0f,  0.0f,     0.1f,   1.0f,  -12.0f,  in<&Chain::axStage, &Ax::limiterThresholdDb>),
        floatParameter (id::axSaturationDriveDb,            "AX Saturation Drive",                internal, 0.0f,    30.0f,    0.1f,   1.0f,  12.0f,   in<&Chain::axStage, &Ax::saturationDriveDb>),
        floatParameter (id::axSaturationShape,              "AX Saturation Shape",                internal, 0.0f,    1.0f,     0.001f, 1.0f,  1.0f,    in<&Chain::axStage, &Ax::saturationShape>),
        floatParameter (id::axPostLowcutHz,                 "AX Post Lowcut",                     internal, 0.0f,    8000.0f,  1.0f,   0.35f, 826.0f,  in<&Chain::axStage, &Ax::postLowcutHz>),
        floatParameter (id::axOutputDb,                     "AX Output",                          internal, -24.0f,  12.0f,    0.1f,   1.0f,  0.0f,    in<&Chain::axStage, &Ax::outputDb>),
        boolParameter  (id::preDeEsserEnabled,              "Pre DeEsser Enabled",                internal, on,                                             switchIn<&Chain::preDeEsser, &DeEsser::enabled>),
        floatParameter (id::preDeEsserFreqHz,               "Pre DeEsser Frequency",              internal, 1000.0f, 16000.0f, 1.0f,   0.35f, 8000.0f, in<&Chain::preDeEsser, &DeEsser::frequencyHz>),
        floatParameter (id::preDeEsserRangeDb,              "Pre DeEsser Range",                  internal, -24.0f,  0.0f,     0.1f,   1.0f,  -8.0f,   in<&Chain::preDeEsser, &DeEsser::rangeDb>),
        floatParameter (id::preDeEsserQ,                    "Pre DeEsser Q",                      internal, 0.1f,    10.0f,    0.001f, 0.35f, 0.5f,    in<&Chain::preDeEsser, &DeEsser::q>),
        floatParameter (id::preDeEsserThresholdDb,          "Pre DeEsser Threshold",              internal, -40.0f,  20.0f,    0.1f,   1.0f,  -10.0f,  in<&Chain::preDeEsser, &DeEsser::thresholdDb>),
        floatParameter (id::preDeEsserRatio,                "Pre DeEsser Ratio",                  internal, 1.0f,    20.0f,    0.1f,   0.35f, 6.0f,    in<&Chain::preDeEsser, &DeEsser::ratio>),
        boolParameter  (id::postDeEsserEnabled,             "Post DeEsser Enabled",               internal, on,                                             switchIn<&Chain::postDeEsser, &DeEsser::enabled>),
        floatParameter (id::postDeEsserFreqHz,              "Post DeEsser Frequency",             internal, 1000.0f, 16000.0f, 1.0f,   0.35f, 8000.0f, in<&Chain::postDeEsser, &DeEsser::frequencyHz>),
        floatParameter (id::postDeEsserRangeDb,             "Post DeEsser Range",                 internal, -24.0f,  0.0f,     0.1f,   1.0f,  -8.0f,   in<&Chain::postDeEsser, &DeEsser::rangeDb>),
        floatParameter (id::postDeEsserQ,                   "Post DeEsser Q",                     internal, 0.1f,    10.0f,    0.001f, 0.35f, 0.35f,   in<&Chain::postDeEsser, &DeEsser::q>),
        floatParameter (id::postDeEsserThresholdDb,         "Post DeEsser Threshold",             internal, -40.0f,  20.0f,    0.1f,   1.0f,  -3.0f,   in<&Chain::postDeEsser, &DeEsser::thresholdDb>),
        floatParameter (id::postDeEsserRatio,               "Post DeEsser Ratio",                 internal, 1.0f,    20.0f,    0.1f,   0.35f, 4.0f,    in<&Chain::postDeEsser, &DeEsser::ratio>),
        boolParameter  (id::chorusEnabled,                  "Chorus Enabled",                     internal, on,                                             switchIn<&Chain::microPitchDoubler, &Doubler::enabled>),
        floatParameter (id::microPitchMixPlateauStart,      "MicroPitch Mix Plateau Start",       internal, 1.0f,    99.0f,    0.01f,  1.0f,  50.0f,   in<&Chain::microPitchDoubler, &Doubler::mixPlateau, &Plateau::start>),
        floatParameter (id::microPitchMixPlateauEnd,        "MicroPitch Mix Plateau End",         internal, 1.0f,    99.0f,    0.01f,  1.0f,  50.0f,   in<&Chain::microPitchDoubler, &Doubler::mixPlateau, &Plateau::end>),
        floatParameter (id::microPitchMixPlateauHeight,     "MicroPitch Mix Plateau Height",      internal, 0.0f,    1.0f,     0.001f, 1.0f,  0.3f,    in<&Chain::microPitchDoubler, &Doubler::mixPlateau, &Plateau::height>),
        floatParameter (id::microPitchWidthPlateauStart,    "MicroPitch Width Plateau Start",     internal, 1.0f,    99.0f,    0.01f,  1.0f,  20.0f,   in<&Chain::microPitchDoubler, &Doubler::widthPlateau, &Plateau::start>),
        floatParameter (id::microPitchWidthPlateauEnd,      "MicroPitch Width Plateau End",       internal, 1.0f,    99.0f,    0.01f,  1.0f,  80.0f,   in<&Chain::microPitchDoubler, &Doubler::widthPlateau, &Plateau::end>),
        floatParameter (id::microPitchWidthPlateauHeight,   "MicroPitch Width Plateau Height",    internal, 0.0f,    1.5f,     0.001f, 1.0f,  1.0f,    in<&Chain::microPitchDoubler, &Doubler::widthPlateau, &Plateau::height>),
        floatParameter (id::chorusPitchLeftCents,           "MicroPitch Left Pitch",              internal, -50.0f,  50.0f,    0.01f,  1.0f,  -10.0f,  in<&Chain::microPitchDoubler, &Doubler::left, &Voice::pitchCents>),
        floatParameter (id::chorusPitchRightCents,          "MicroPitch Right Pitch",             internal, -50.0f,  50.0f,    0.01f,  1.0f,  10.0f,   in<&Chain::microPitchDoubler, &Doubler::right, &Voice::pitchCents>),
        floatParameter (id::chorusDelayLeftMs,              "MicroPitch Left Delay",              internal, 1.0f,    50.0f,    0.1f,   0.5f,  10.0f,   in<&Chain::microPitchDoubler, &Doubler::left, &Voice::delayMs>),
        floatParameter (id::chorusDelayRightMs,             "MicroPitch Right Delay",             internal, 1.0f,    50.0f,    0.1f,   0.5f,  20.0f,   in<&Chain::microPitchDoubler, &Doubler::right, &Voice::delayMs>),
        floatParameter (id::chorusRampLeftMs,               "MicroPitch Left Ramp Excursion",     internal, 1.0f,    80.0f,    0.1f,   0.5f,  15.0f,   in<&Chain::microPitchDoubler, &Doubler::left, &Voice::sweepMs>),
        floatParameter (id::chorusRampRightMs,              "MicroPitch Right Ramp Excursion",    internal, 1.0f,    80.0f,    0.1f,   0.5f,  30.0f,   in<&Chain::microPitchDoubler, &Doubler::right, &Voice::sweepMs>),
        floatParameter (id::chorusCorrelation,              "MicroPitch Source Correlation",      internal, -1.0f,   1.0f,     0.001f, 1.0f,  0.0f,    in<&Chain::microPitchDoubler, &Doubler::correlation>),
        floatParameter (id::chorusGainDb,                   "MicroPitch Gain",                    internal, -18.0f,  12.0f,    0.1f,   1.0f,  0.6f,    in<&Chain::microPitchDoubler, &Doubler::gainDb>),
        floatParameter (id::chorusPan,                      "MicroPitch Stereo Placement",        internal, -1.0f,   1.0f,     0.001f, 1.0f,  0.0f,    in<&Chain::microPitchDoubler, &Doubler::placement>),
        boolParameter  (id::bypass,                         "Bypass",                             pub,      off,                                            hostOnly),
    }};
    // clang-format on

    constexpr bool isPublic (const ParameterDefinition& definition)
    {
        return definition.home != ParameterHome::internalTree;
    }

    static_assert (static_cast<size_t> (std::count_if (definitions.begin(), definitions.end(), isPublic)) == numPublicParameters);

    // The host's list: every row the public tree holds, in table order.
    constexpr auto publicIds = []
    {
        std::array<const char*, numPublicParameters> ids {};
        size_t count = 0;
        for (const auto& definition : definitions)
            if (isPublic (definition))
                ids[count++] = definition.id;
        return ids;
    }();

    std::unique_ptr<juce::RangedAudioParameter> makeFloat (const ParameterDefinition& d, const juce::ParameterID& parameterId)
    {
        const juce::NormalisableRange<float> range { d.minimum, d.maximum, d.step, d.skew, false };
        if (d.automatable)
            return std::make_unique<juce::AudioParameterFloat> (parameterId, d.name, range, d.defaultValue);
        return std::make_unique<InternalFloatParameter> (parameterId, d.name, range, d.defaultValue);
    }

    std::unique_ptr<juce::RangedAudioParameter> makeBool (const ParameterDefinition& d, const juce::ParameterID& parameterId)
    {
        const auto defaultOn = d.defaultValue >= 0.5f;
        if (d.automatable)
            return std::make_unique<juce::AudioParameterBool> (parameterId, d.name, defaultOn);
        return std::make_unique<InternalBoolParameter> (parameterId, d.name, defaultOn);
    }

    std::unique_ptr<juce::RangedAudioParameter> makeChoice (const ParameterDefinition& d, const juce::ParameterID& parameterId)
    {
        return std::make_unique<InternalChoiceParameter> (parameterId, d.name, axGeneratorNames(), static_cast<int> (d.defaultValue));
    }

    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterDefinition& d)
    {
        const juce::ParameterID parameterId { d.id, parameterVersionHint };
        switch (d.kind)
        {
            case ParameterKind::floatValue:  return makeFloat (d, parameterId);
            case ParameterKind::boolValue:   return makeBool (d, parameterId);
            case ParameterKind::choiceValue: return makeChoice (d, parameterId);
        }
        return {};
    }

    bool belongsTo (ParameterTree tree, const juce::String& parameterId) noexcept
    {
        return tree == ParameterTree::publicTree ? isPublicParameterId (parameterId) : isInternalParameterId (parameterId);
    }
} // namespace

juce::StringArray axGeneratorNames()
{
    return { "Soft Rectifier", "Biased Tube", "Diode Pair", "Triode Bend", "Legacy Asym" };
}

std::span<const ParameterDefinition> parameterTable() noexcept
{
    return definitions;
}

const ParameterDefinition* findParameter (const juce::String& parameterId) noexcept
{
    for (const auto& definition : definitions)
        if (parameterId == definition.id)
            return &definition;
    return nullptr;
}

std::span<const char* const> publicParameterIds() noexcept
{
    return publicIds;
}

bool isPublicParameterId (const juce::String& parameterId) noexcept
{
    const auto* definition = findParameter (parameterId);
    return definition != nullptr && isPublic (*definition);
}

bool isInternalParameterId (const juce::String& parameterId) noexcept
{
    const auto* definition = findParameter (parameterId);
    return definition == nullptr || definition->home != ParameterHome::publicTree;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (ParameterTree tree)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& definition : definitions)
    {
        auto parameter = makeParameter (definition);
        if (belongsTo (tree, parameter->getParameterID()))
            layout.add (std::move (parameter));
    }

    return layout;
}

dsp::ChainSettings defaultChainSettings() noexcept
{
    dsp::ChainSettings settings;
    for (const auto& definition : definitions)
    {
        if (definition.floatField != nullptr)
            definition.floatField (settings) = definition.defaultValue;
        if (definition.boolField != nullptr)
            definition.boolField (settings) = definition.defaultValue >= 0.5f;
    }
    return settings;
}
} // namespace vyre
