#pragma once

#include <array>
#include <cstdint>

// The LV2 plug-in's ports, in index order. The control inputs are the five host parameters,
// built from the parameter table, so the bundle's description and the running plug-in agree.
namespace vyre::lv2
{
/** The plug-in's URI, which hosts store in their sessions. */
const char* pluginUri();
/** The editor's URI. */
const char* uiUri();
/** The saved state's key: the processor's state block as text, under the key the plug-in has always used. */
const char* stateKeyUri();

inline constexpr uint32_t numAudioChannels = 2;
inline constexpr uint32_t firstAudioInputPort = 0;
inline constexpr uint32_t firstAudioOutputPort = firstAudioInputPort + numAudioChannels;
inline constexpr uint32_t firstParameterPort = firstAudioOutputPort + numAudioChannels;
inline constexpr uint32_t numParameterPorts = 5;
inline constexpr uint32_t inputLevelPort = firstParameterPort + numParameterPorts;
inline constexpr uint32_t outputLevelPort = inputLevelPort + 1;
inline constexpr uint32_t transportPort = outputLevelPort + 1;
inline constexpr uint32_t numPorts = transportPort + 1;

/** The meters' range in dB, as the processor publishes them. */
inline constexpr float levelFloorDb = -100.0f;
inline constexpr float levelCeilingDb = 6.0f;

/** How a parameter's value appears on its port. */
enum class PortSense
{
    parameterValue,
    enabled // the host's enable switch: 1 while processing, so the parameter's 1 (bypassed) is 0 here
};

/** One control input: a host parameter as an LV2 port. */
struct ParameterPort
{
    uint32_t index;
    const char* parameterId; // also the port's symbol
    const char* name;
    float minimum;
    float maximum;
    float defaultValue; // on the port, in the port's sense
    bool toggled;
    const char* unitUri; // null where LV2 has no unit for the value
    PortSense sense;

    /** The parameter value (denormalised) for a port value. */
    float parameterValue (float portValue) const noexcept;
    /** The port value for a parameter value (denormalised). */
    float portValue (float parameterValue) const noexcept;
};

/** The five host parameters as ports, in host order. */
const std::array<ParameterPort, numParameterPorts>& parameterPorts();
} // namespace vyre::lv2
