#include "plugin/StageBindings.h"

#include "plugin/Parameters.h"

namespace vyre
{
namespace id = ParameterIds;

OutputStageBinding::OutputStageBinding (const ParameterReader& parameters)
    : wetLowcutHz (parameters.raw (id::wetLowcutHz)),
      amount (parameters.raw (id::vyreAmount)),
      trimDb (parameters.raw (id::outputTrimDb)),
      wetOnly (parameters.raw (id::wetOnly)),
      strength (parameters.raw (id::autoGainStrength)),
      maxCompensationDb (parameters.raw (id::autoGainMaxCompensationDb))
{
}

dsp::OutputStageSettings OutputStageBinding::read() const noexcept
{
    return { vyre::read (wetLowcutHz), vyre::read (amount), vyre::read (trimDb),
             readOn (wetOnly), vyre::read (strength), vyre::read (maxCompensationDb) };
}

InputAutoGainBinding::InputAutoGainBinding (const ParameterReader& parameters)
    : enabled (parameters.internalRaw (id::inputAutoGainEnabled)),
      windowMs (parameters.internalRaw (id::inputAutoGainWindowMs)),
      targetDb (parameters.internalRaw (id::inputAutoGainTargetDb)),
      maxBoostDb (parameters.internalRaw (id::inputAutoGainMaxBoostDb)),
      maxAttenuationDb (parameters.internalRaw (id::inputAutoGainMaxAttenuationDb)),
      freezeThresholdDb (parameters.internalRaw (id::inputAutoGainFreezeThresholdDb)),
      attackMs (parameters.internalRaw (id::inputAutoGainAttackMs)),
      releaseMs (parameters.internalRaw (id::inputAutoGainReleaseMs))
{
}

dsp::InputAutoGainSettings InputAutoGainBinding::read() const noexcept
{
    return { readOn (enabled),
             vyre::read (windowMs),
             vyre::read (targetDb),
             vyre::read (maxBoostDb),
             vyre::read (maxAttenuationDb),
             vyre::read (freezeThresholdDb),
             vyre::read (attackMs),
             vyre::read (releaseMs) };
}

DeEsserBinding::DeEsserBinding (const ParameterReader& parameters, const juce::String& prefix)
    : enabled (parameters.raw (prefix + "DeEsserEnabled")),
      frequencyHz (parameters.raw (prefix + "DeEsserFreqHz")),
      rangeDb (parameters.raw (prefix + "DeEsserRangeDb")),
      q (parameters.raw (prefix + "DeEsserQ")),
      thresholdDb (parameters.raw (prefix + "DeEsserThresholdDb")),
      ratio (parameters.raw (prefix + "DeEsserRatio"))
{
}

dsp::DeEsserSettings DeEsserBinding::read() const noexcept
{
    return { readOn (enabled), vyre::read (frequencyHz), vyre::read (rangeDb),
             vyre::read (q), vyre::read (thresholdDb), vyre::read (ratio) };
}

ToneEqBinding::ToneEqBinding (const ParameterReader& parameters)
    : lowShelf { parameters.internalRaw (id::lowShelfEnabled), parameters.internalRaw (id::lowShelfFreqHz),
                 parameters.internalRaw (id::lowShelfGainDb), parameters.internalRaw (id::lowShelfQ) },
      eq1 { parameters.internalRaw (id::eq1Enabled), parameters.internalRaw (id::eq1FreqHz),
            parameters.internalRaw (id::eq1GainDb), parameters.internalRaw (id::eq1Q) },
      eq2 { parameters.internalRaw (id::eq2Enabled), parameters.internalRaw (id::eq2FreqHz),
            parameters.internalRaw (id::eq2GainDb), parameters.internalRaw (id::eq2Q) }
{
}

dsp::ToneEqBandSettings ToneEqBinding::Band::read() const noexcept
{
    return { readOn (enabled), vyre::read (frequencyHz), vyre::read (gainDb), vyre::read (q) };
}

dsp::ToneEqSettings ToneEqBinding::read() const noexcept
{
    return { lowShelf.read(), eq1.read(), eq2.read() };
}

AxStageBinding::AxStageBinding (const ParameterReader& parameters)
    : enabled (parameters.raw (id::axEnabled)),
      amount (parameters.raw (id::axAmount)),
      inputCalibrationDb (parameters.raw (id::axInputCalibrationDb)),
      limiterThresholdDb (parameters.raw (id::axLimiterThresholdDb)),
      saturationDriveDb (parameters.raw (id::axSaturationDriveDb)),
      saturationShape (parameters.raw (id::axSaturationShape)),
      outputDb (parameters.raw (id::axOutputDb)),
      generatorMode (parameters.raw (id::axGeneratorMode)),
      preHighpassHz (parameters.raw (id::axPreHighpassHz)),
      tone (parameters.raw (id::axTone)),
      airFreqHz (parameters.raw (id::axAirFreqHz)),
      airGainDb (parameters.raw (id::axAirGainDb)),
      postLowcutHz (parameters.raw (id::axPostLowcutHz))
{
}

dsp::AxStageSettings AxStageBinding::read() const noexcept
{
    return { readOn (enabled),
             vyre::read (amount),
             vyre::read (inputCalibrationDb),
             vyre::read (limiterThresholdDb),
             vyre::read (saturationDriveDb),
             vyre::read (saturationShape),
             vyre::read (outputDb),
             vyre::read (generatorMode),
             vyre::read (preHighpassHz),
             vyre::read (tone),
             vyre::read (airFreqHz),
             vyre::read (airGainDb),
             vyre::read (postLowcutHz) };
}

MicroPitchDoublerBinding::MicroPitchDoublerBinding (const ParameterReader& parameters)
    : enabled (parameters.raw (id::chorusEnabled)),
      macro (parameters.internalRaw (id::microPitchMacro)),
      mixPlateau { parameters.raw (id::microPitchMixPlateauStart), parameters.raw (id::microPitchMixPlateauEnd),
                   parameters.raw (id::microPitchMixPlateauHeight) },
      widthPlateau { parameters.raw (id::microPitchWidthPlateauStart), parameters.raw (id::microPitchWidthPlateauEnd),
                     parameters.raw (id::microPitchWidthPlateauHeight) },
      correlation (parameters.raw (id::chorusCorrelation)),
      gainDb (parameters.raw (id::chorusGainDb)),
      placement (parameters.raw (id::chorusPan)),
      left { parameters.raw (id::chorusPitchLeftCents), parameters.raw (id::chorusDelayLeftMs), parameters.raw (id::chorusRampLeftMs) },
      right { parameters.raw (id::chorusPitchRightCents), parameters.raw (id::chorusDelayRightMs), parameters.raw (id::chorusRampRightMs) }
{
}

dsp::MacroPlateau MicroPitchDoublerBinding::Plateau::read() const noexcept
{
    return { vyre::read (start), vyre::read (end), vyre::read (height) };
}

dsp::DoublerVoiceSettings MicroPitchDoublerBinding::Voice::read() const noexcept
{
    return { vyre::read (pitchCents), vyre::read (delayMs), vyre::read (sweepMs) };
}

dsp::MicroPitchDoublerSettings MicroPitchDoublerBinding::read() const noexcept
{
    return { readOn (enabled),
             vyre::read (macro),
             mixPlateau.read(),
             widthPlateau.read(),
             vyre::read (correlation),
             vyre::read (gainDb),
             vyre::read (placement),
             left.read(),
             right.read() };
}
} // namespace vyre
