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
} // namespace vyre
