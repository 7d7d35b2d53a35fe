#pragma once

#include "dsp/AxStage.h"
#include "dsp/DeEsser.h"
#include "dsp/InputAutoGain.h"
#include "dsp/MicroPitchDoubler.h"
#include "dsp/OutputStage.h"
#include "dsp/ToneEq.h"
#include "plugin/ParameterReader.h"

namespace vyre
{
/** The output stage's parameters, resolved once; read() runs once per block on the audio thread. */
class OutputStageBinding
{
public:
    /** Resolves the six parameters of the output stage. */
    explicit OutputStageBinding (const ParameterReader& parameters);
    /** The current values as the stage's settings. */
    dsp::OutputStageSettings read() const noexcept;

private:
    std::atomic<float>& wetLowcutHz;
    std::atomic<float>& amount;
    std::atomic<float>& trimDb;
    std::atomic<float>& wetOnly;
    std::atomic<float>& strength;
    std::atomic<float>& maxCompensationDb;
};

/** The input auto-gain's eight parameters from the internal tree; read() runs once per block on the audio thread. */
class InputAutoGainBinding
{
public:
    /** Resolves the stage's parameters in the internal tree. */
    explicit InputAutoGainBinding (const ParameterReader& parameters);
    /** The current values as the stage's settings. */
    dsp::InputAutoGainSettings read() const noexcept;

private:
    std::atomic<float>& enabled;
    std::atomic<float>& windowMs;
    std::atomic<float>& targetDb;
    std::atomic<float>& maxBoostDb;
    std::atomic<float>& maxAttenuationDb;
    std::atomic<float>& freezeThresholdDb;
    std::atomic<float>& attackMs;
    std::atomic<float>& releaseMs;
};

/** One de-esser's six parameters, named by a prefix ("pre" or "post"); read() runs once per block on the audio thread. */
class DeEsserBinding
{
public:
    /** Resolves prefix + "DeEsser" + each suffix, public tree first. */
    DeEsserBinding (const ParameterReader& parameters, const juce::String& prefix);
    /** The current values as the de-esser's settings. */
    dsp::DeEsserSettings read() const noexcept;

private:
    std::atomic<float>& enabled;
    std::atomic<float>& frequencyHz;
    std::atomic<float>& rangeDb;
    std::atomic<float>& q;
    std::atomic<float>& thresholdDb;
    std::atomic<float>& ratio;
};

/** The tone EQ's twelve parameters from the internal tree; read() runs once per block on the audio thread. */
class ToneEqBinding
{
public:
    /** Resolves the three bands' parameters. */
    explicit ToneEqBinding (const ParameterReader& parameters);
    /** The current values as the tone EQ's settings. */
    dsp::ToneEqSettings read() const noexcept;

private:
    struct Band
    {
        std::atomic<float>& enabled;
        std::atomic<float>& frequencyHz;
        std::atomic<float>& gainDb;
        std::atomic<float>& q;

        dsp::ToneEqBandSettings read() const noexcept;
    };

    Band lowShelf;
    Band eq1;
    Band eq2;
};

/** The AX stage's parameters, resolved once; read() runs once per block on the audio thread. */
class AxStageBinding
{
public:
    /** Resolves the thirteen parameters of the AX stage. */
    explicit AxStageBinding (const ParameterReader& parameters);
    /** The current values as the stage's settings. */
    dsp::AxStageSettings read() const noexcept;

private:
    std::atomic<float>& enabled;
    std::atomic<float>& amount;
    std::atomic<float>& inputCalibrationDb;
    std::atomic<float>& limiterThresholdDb;
    std::atomic<float>& saturationDriveDb;
    std::atomic<float>& saturationShape;
    std::atomic<float>& outputDb;
    std::atomic<float>& generatorMode;
    std::atomic<float>& preHighpassHz;
    std::atomic<float>& tone;
    std::atomic<float>& airFreqHz;
    std::atomic<float>& airGainDb;
    std::atomic<float>& postLowcutHz;
};

/** The micro-pitch doubler's parameters, resolved once; read() runs once per block on the audio thread. */
class MicroPitchDoublerBinding
{
public:
    /** Resolves the doubler's parameters; the macro is the internal copy that the processor mirrors each block. */
    explicit MicroPitchDoublerBinding (const ParameterReader& parameters);
    /** The current values as the doubler's settings. */
    dsp::MicroPitchDoublerSettings read() const noexcept;

private:
    struct Plateau
    {
        std::atomic<float>& start;
        std::atomic<float>& end;
        std::atomic<float>& height;

        dsp::MacroPlateau read() const noexcept;
    };

    struct Voice
    {
        std::atomic<float>& pitchCents;
        std::atomic<float>& delayMs;
        std::atomic<float>& sweepMs;

        dsp::DoublerVoiceSettings read() const noexcept;
    };

    std::atomic<float>& enabled;
    std::atomic<float>& macro;
    Plateau mixPlateau;
    Plateau widthPlateau;
    std::atomic<float>& correlation;
    std::atomic<float>& gainDb;
    std::atomic<float>& placement;
    Voice left;
    Voice right;
};
} // namespace vyre
