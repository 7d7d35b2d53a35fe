#include "plugin/Parameters.h"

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

    enum class Kind
    {
        floatValue,
        boolValue,
        choiceValue
    };

    struct Definition
    {
        const char* id;
        const char* name;
        Kind kind;
        float minimum;
        float maximum;
        float step;
        float skew;
        float defaultValue; // bools: 0 or 1; choices: item index
        bool automatable;
    };

    constexpr Definition floatParameter (const char* id, const char* name, float minimum, float maximum, float step, float skew, float defaultValue, bool automatable = false)
    {
        return { id, name, Kind::floatValue, minimum, maximum, step, skew, defaultValue, automatable };
    }

    constexpr Definition boolParameter (const char* id, const char* name, bool defaultOn, bool automatable = false)
    {
        return { id, name, Kind::boolValue, 0.0f, 1.0f, 1.0f, 1.0f, defaultOn ? 1.0f : 0.0f, automatable };
    }

    constexpr Definition choiceParameter (const char* id, const char* name, int defaultIndex)
    {
        return { id, name, Kind::choiceValue, 0.0f, 0.0f, 1.0f, 1.0f, static_cast<float> (defaultIndex), false };
    }

    constexpr bool automatable = true;
    constexpr bool on = true;
    constexpr bool off = false;

    namespace id = ParameterIds;

    // clang-format off
    constexpr std::array<Definition, numParameters> definitions {{
        floatParameter (id::vyreAmount,                     "Mix",                                0.0f,    1.0f,     0.001f, 1.0f,  0.0f, automatable),
        floatParameter (id::microPitchMacro,                "Stereo",                             0.0f,    100.0f,   0.01f,  1.0f,  20.0f, automatable),
        boolParameter  (id::wetOnly,                        "Wet Only",                           off, automatable),
        floatParameter (id::autoGainStrength,               "Auto Gain Strength",                 0.0f,    100.0f,   1.0f,   1.0f,  100.0f),
        floatParameter (id::autoGainMaxCompensationDb,      "Auto Gain Maximum Compensation",     0.0f,    24.0f,    0.1f,   1.0f,  12.0f),
        floatParameter (id::outputTrimDb,                   "Output Gain",                        -12.0f,  12.0f,    0.1f,   1.0f,  0.0f, automatable),
        boolParameter  (id::inputAutoGainEnabled,           "Input AutoGain Enabled",             on),
        floatParameter (id::inputAutoGainTargetDb,          "Input AutoGain Target",              -60.0f,  -3.0f,    0.1f,   1.0f,  -36.0f),
        floatParameter (id::inputAutoGainWindowMs,          "Input AutoGain Detection Window",    1.0f,    200.0f,   0.1f,   0.5f,  10.0f),
        floatParameter (id::inputAutoGainAttackMs,          "Input AutoGain Attack",              0.1f,    200.0f,   0.1f,   0.5f,  5.0f),
        floatParameter (id::inputAutoGainReleaseMs,         "Input AutoGain Release",             1.0f,    2000.0f,  1.0f,   0.5f,  100.0f),
        floatParameter (id::inputAutoGainMaxBoostDb,        "Input AutoGain Maximum Boost",       0.0f,    36.0f,    0.1f,   1.0f,  18.0f),
        floatParameter (id::inputAutoGainMaxAttenuationDb,  "Input AutoGain Maximum Attenuation", 0.0f,    36.0f,    0.1f,   1.0f,  18.0f),
        floatParameter (id::inputAutoGainFreezeThresholdDb, "Input AutoGain Freeze Threshold",    -100.0f, -30.0f,   0.1f,   1.0f,  -60.0f),
        floatParameter (id::wetLowcutHz,                    "Wet Lowcut",                         20.0f,   8000.0f,  1.0f,   0.35f, 20.0f),
        floatParameter (id::lowShelfFreqHz,                 "Low Shelf Frequency",                20.0f,   1000.0f,  1.0f,   0.35f, 1000.0f),
        boolParameter  (id::lowShelfEnabled,                "Low Shelf Enabled",                  on),
        floatParameter (id::lowShelfGainDb,                 "Low Shelf Gain",                     -18.0f,  18.0f,    0.1f,   1.0f,  -18.0f),
        floatParameter (id::lowShelfQ,                      "Low Shelf Q",                        0.1f,    4.0f,     0.001f, 0.35f, 0.584f),
        floatParameter (id::eq1FreqHz,                      "EQ 1 Frequency",                     20.0f,   20000.0f, 1.0f,   0.35f, 20000.0f),
        boolParameter  (id::eq1Enabled,                     "EQ 1 Enabled",                       on),
        floatParameter (id::eq1GainDb,                      "EQ 1 Gain",                          -18.0f,  18.0f,    0.1f,   1.0f,  -1.0f),
        floatParameter (id::eq1Q,                           "EQ 1 Q",                             0.1f,    10.0f,    0.001f, 0.35f, 0.5f),
        floatParameter (id::eq2FreqHz,                      "EQ 2 Frequency",                     20.0f,   20000.0f, 1.0f,   0.35f, 5216.0f),
        boolParameter  (id::eq2Enabled,                     "EQ 2 Enabled",                       on),
        floatParameter (id::eq2GainDb,                      "EQ 2 Gain",                          -18.0f,  18.0f,    0.1f,   1.0f,  1.4f),
        floatParameter (id::eq2Q,                           "EQ 2 Q",                             0.1f,    10.0f,    0.001f, 0.35f, 0.472f),
        floatParameter (id::axAmount,                       "AX Mix",                             0.0f,    1.0f,     0.001f, 1.0f,  1.0f),
        boolParameter  (id::axEnabled,                      "AX Enabled",                         on),
        floatParameter (id::axInputCalibrationDb,           "AX Input Calibration",               -18.0f,  18.0f,    0.1f,   1.0f,  2.5f),
        floatParameter (id::axPreHighpassHz,                "AX Pre Highpass",                    0.0f,    8000.0f,  1.0f,   0.35f, 690.0f),
        floatParameter (id::axTone,                         "AX Tone",                            0.0f,    1.0f,     0.001f, 1.0f,  0.5f),
        choiceParameter(id::axGeneratorMode,                "AX Generator",                       1),
        floatParameter (id::axAirFreqHz,                    "AX Air Frequency",                   6000.0f, 18000.0f, 1.0f,   0.45f, 10000.0f),
        floatParameter (id::axAirGainDb,                    "AX Air Gain",                        -12.0f,  12.0f,    0.1f,   1.0f,  0.5f),
        floatParameter (id::axLimiterThresholdDb,           "AX Limiter Threshold",               -36.0f,  0.0f,     0.1f,   1.0f,  -12.0f),
        floatParameter (id::axSaturationDriveDb,            "AX Saturation Drive",                0.0f,    30.0f,    0.1f,   1.0f,  12.0f),
        floatParameter (id::axSaturationShape,              "AX Saturation Shape",                0.0f,    1.0f,     0.001f, 1.0f,  1.0f),
        floatParameter (id::axPostLowcutHz,                 "AX Post Lowcut",                     0.0f,    8000.0f,  1.0f,   0.35f, 826.0f),
        floatParameter (id::axOutputDb,                     "AX Output",                          -24.0f,  12.0f,    0.1f,   1.0f,  0.0f),
        boolParameter  (id::preDeEsserEnabled,              "Pre DeEsser Enabled",                on),
        floatParameter (id::preDeEsserFreqHz,               "Pre DeEsser Frequency",              1000.0f, 16000.0f, 1.0f,   0.35f, 8000.0f),
        floatParameter (id::preDeEsserRangeDb,              "Pre DeEsser Range",                  -24.0f,  0.0f,     0.1f,   1.0f,  -8.0f),
        floatParameter (id::preDeEsserQ,                    "Pre DeEsser Q",                      0.1f,    10.0f,    0.001f, 0.35f, 0.5f),
        floatParameter (id::preDeEsserThresholdDb,          "Pre DeEsser Threshold",              -40.0f,  20.0f,    0.1f,   1.0f,  -10.0f),
        floatParameter (id::preDeEsserRatio,                "Pre DeEsser Ratio",                  1.0f,    20.0f,    0.1f,   0.35f, 6.0f),
        boolParameter  (id::postDeEsserEnabled,             "Post DeEsser Enabled",               on),
        floatParameter (id::postDeEsserFreqHz,              "Post DeEsser Frequency",             1000.0f, 16000.0f, 1.0f,   0.35f, 8000.0f),
        floatParameter (id::postDeEsserRangeDb,             "Post DeEsser Range",                 -24.0f,  0.0f,     0.1f,   1.0f,  -8.0f),
        floatParameter (id::postDeEsserQ,                   "Post DeEsser Q",                     0.1f,    10.0f,    0.001f, 0.35f, 0.35f),
        floatParameter (id::postDeEsserThresholdDb,         "Post DeEsser Threshold",             -40.0f,  20.0f,    0.1f,   1.0f,  -3.0f),
        floatParameter (id::postDeEsserRatio,               "Post DeEsser Ratio",                 1.0f,    20.0f,    0.1f,   0.35f, 4.0f),
        boolParameter  (id::chorusEnabled,                  "Chorus Enabled",                     on),
        floatParameter (id::microPitchMixPlateauStart,      "MicroPitch Mix Plateau Start",       1.0f,    99.0f,    0.01f,  1.0f,  50.0f),
        floatParameter (id::microPitchMixPlateauEnd,        "MicroPitch Mix Plateau End",         1.0f,    99.0f,    0.01f,  1.0f,  50.0f),
        floatParameter (id::microPitchMixPlateauHeight,     "MicroPitch Mix Plateau Height",      0.0f,    1.0f,     0.001f, 1.0f,  0.3f),
        floatParameter (id::microPitchWidthPlateauStart,    "MicroPitch Width Plateau Start",     1.0f,    99.0f,    0.01f,  1.0f,  20.0f),
        floatParameter (id::microPitchWidthPlateauEnd,      "MicroPitch Width Plateau End",       1.0f,    99.0f,    0.01f,  1.0f,  80.0f),
        floatParameter (id::microPitchWidthPlateauHeight,   "MicroPitch Width Plateau Height",    0.0f,    1.5f,     0.001f, 1.0f,  1.0f),
        floatParameter (id::chorusPitchLeftCents,           "MicroPitch Left Pitch",              -50.0f,  50.0f,    0.01f,  1.0f,  -10.0f),
        floatParameter (id::chorusPitchRightCents,          "MicroPitch Right Pitch",             -50.0f,  50.0f,    0.01f,  1.0f,  10.0f),
        floatParameter (id::chorusDelayLeftMs,              "MicroPitch Left Delay",              1.0f,    50.0f,    0.1f,   0.5f,  10.0f),
        floatParameter (id::chorusDelayRightMs,             "MicroPitch Right Delay",             1.0f,    50.0f,    0.1f,   0.5f,  20.0f),
        floatParameter (id::chorusRampLeftMs,               "MicroPitch Left Ramp Excursion",     1.0f,    80.0f,    0.1f,   0.5f,  15.0f),
        floatParameter (id::chorusRampRightMs,              "MicroPitch Right Ramp Excursion",    1.0f,    80.0f,    0.1f,   0.5f,  30.0f),
        floatParameter (id::chorusCorrelation,              "MicroPitch Source Correlation",      -1.0f,   1.0f,     0.001f, 1.0f,  0.0f),
        floatParameter (id::chorusGainDb,                   "MicroPitch Gain",                    -18.0f,  12.0f,    0.1f,   1.0f,  0.6f),
        floatParameter (id::chorusPan,                      "MicroPitch Stereo Placement",        -1.0f,   1.0f,     0.001f, 1.0f,  0.0f),
        boolParameter  (id::bypass,                         "Bypass",                             off),
    }};
    // clang-format on

    constexpr std::array<const char*, 5> publicIds { id::vyreAmount, id::microPitchMacro, id::wetOnly, id::outputTrimDb, id::bypass };

    std::unique_ptr<juce::RangedAudioParameter> makeFloat (const Definition& d, const juce::ParameterID& parameterId)
    {
        const juce::NormalisableRange<float> range { d.minimum, d.maximum, d.step, d.skew, false };
        if (d.automatable)
            return std::make_unique<juce::AudioParameterFloat> (parameterId, d.name, range, d.defaultValue);
        return std::make_unique<InternalFloatParameter> (parameterId, d.name, range, d.defaultValue);
    }

    std::unique_ptr<juce::RangedAudioParameter> makeBool (const Definition& d, const juce::ParameterID& parameterId)
    {
        const auto defaultOn = d.defaultValue >= 0.5f;
        if (d.automatable)
            return std::make_unique<juce::AudioParameterBool> (parameterId, d.name, defaultOn);
        return std::make_unique<InternalBoolParameter> (parameterId, d.name, defaultOn);
    }

    std::unique_ptr<juce::RangedAudioParameter> makeChoice (const Definition& d, const juce::ParameterID& parameterId)
    {
        return std::make_unique<InternalChoiceParameter> (parameterId, d.name, axGeneratorNames(), static_cast<int> (d.defaultValue));
    }

    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const Definition& d)
    {
        const juce::ParameterID parameterId { d.id, parameterVersionHint };
        switch (d.kind)
        {
            case Kind::floatValue:  return makeFloat (d, parameterId);
            case Kind::boolValue:   return makeBool (d, parameterId);
            case Kind::choiceValue: return makeChoice (d, parameterId);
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

std::span<const char* const> publicParameterIds() noexcept
{
    return publicIds;
}

bool isPublicParameterId (const juce::String& parameterId) noexcept
{
    return std::any_of (publicIds.begin(), publicIds.end(), [&] (const char* publicId) { return parameterId == publicId; });
}

bool isInternalParameterId (const juce::String& parameterId) noexcept
{
    return parameterId == id::microPitchMacro || ! isPublicParameterId (parameterId);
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
} // namespace vyre
