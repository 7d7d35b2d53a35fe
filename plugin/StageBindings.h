#pragma once

#include "dsp/OutputStage.h"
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
} // namespace vyre
