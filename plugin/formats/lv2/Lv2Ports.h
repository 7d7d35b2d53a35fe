// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

// The bundle's plug-ins and their ports, in index order. The control inputs are the five host
// parameters, built from the parameter table, so the bundle's description and the running
// plug-in agree.
namespace vyre::lv2
{
/**
    The bundle's two plug-ins. The stereo one keeps the URI and ports hosts have stored since the
    first release; the mono one is a plug-in of its own, with one input and one output, as hosts
    keep a mono track mono (Ardour's strict I/O keeps only the first output of a plug-in with more).
*/
enum class Form
{
    stereo,
    mono
};

inline constexpr std::array<Form, 2> forms { Form::stereo, Form::mono };

inline constexpr uint32_t numParameterPorts = 5;

/** Where each port of a form sits: audio inputs, audio outputs, parameters, meters, transport. */
struct PortLayout
{
    uint32_t numAudioChannels;

    constexpr uint32_t firstAudioInputPort() const noexcept { return 0; }
    constexpr uint32_t firstAudioOutputPort() const noexcept { return numAudioChannels; }
    constexpr uint32_t firstParameterPort() const noexcept { return 2 * numAudioChannels; }
    constexpr uint32_t inputLevelPort() const noexcept { return firstParameterPort() + numParameterPorts; }
    constexpr uint32_t outputLevelPort() const noexcept { return inputLevelPort() + 1; }
    constexpr uint32_t transportPort() const noexcept { return outputLevelPort() + 1; }
    constexpr uint32_t numPorts() const noexcept { return transportPort() + 1; }

    /** The parameter a port drives (0 to 4), or numParameterPorts for any other port. */
    constexpr uint32_t parameterOfPort (uint32_t port) const noexcept
    {
        return port >= firstParameterPort() && port < inputLevelPort() ? port - firstParameterPort() : numParameterPorts;
    }
};

inline constexpr uint32_t maxAudioChannels = 2;

/** The ports of a form. */
constexpr PortLayout portLayout (Form form) noexcept
{
    return { form == Form::stereo ? maxAudioChannels : 1u };
}

/** A form's URI, which hosts store in their sessions. */
const char* pluginUri (Form form);
/** A form's name as hosts list it. */
const char* pluginName (Form form);
/** The form with this URI, or null. */
const Form* formWithUri (const char* uri);
/** The editor's URI: one editor for both forms. */
const char* uiUri();
/** The saved state's key: the processor's state block as text, under the key the plug-in has always used. */
const char* stateKeyUri();

/** The meters' range in dB, as the processor publishes them. */
inline constexpr float levelFloorDb = -100.0f;
inline constexpr float levelCeilingDb = 6.0f;

/** How a parameter's value appears on its port. */
enum class PortSense
{
    parameterValue,
    enabled // the host's enable switch: 1 while processing, so the parameter's 1 (bypassed) is 0 here
};

/** One control input: a host parameter as an LV2 port; its index is the form's first parameter port plus its place. */
struct ParameterPort
{
    const char* parameterId; // also the port's symbol
    const char* name;
    float minimum;
    float maximum;
    float defaultValue; // on the port, in the port's sense
    bool toggled;
    const char* unitUri; // null where LV2 has no unit for the value
    PortSense sense;

    /** The parameter value (denormalised) for a port value; a toggled port's value is on or off. */
    float parameterValue (float portValue) const noexcept;
    /** The port value for a parameter value (denormalised). */
    float portValue (float parameterValue) const noexcept;
};

/** The five host parameters as ports, in host order. */
const std::array<ParameterPort, numParameterPorts>& parameterPorts();
} // namespace vyre::lv2
