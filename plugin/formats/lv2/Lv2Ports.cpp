// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/formats/lv2/Lv2Ports.h"

#include "plugin/Parameters.h"
#include "plugin/PluginIdentity.h"

#include <lv2/core/lv2.h>
#include <lv2/units/units.h>

#include <cstring>
#include <string>

namespace vyre::lv2
{
// The port table and the parameter table must have the same length, or a parameter would have no
// port.
static_assert (numParameterPorts == numPublicParameters, "every host parameter is a control port");

namespace
{
    // Only the output trim and the micro-pitch macro carry a unit; for the rest, null makes the
    // description leave out the unit line.
    const char* unitFor (const char* parameterId)
    {
        if (std::strcmp (parameterId, ParameterIds::outputTrimDb) == 0)
            return LV2_UNITS__db;
        if (std::strcmp (parameterId, ParameterIds::microPitchMacro) == 0)
            return LV2_UNITS__pc;
        return nullptr;
    }

    ParameterPort makePort (const char* parameterId)
    {
        const auto& definition = *findParameter (parameterId);
        const auto toggled = definition.kind == ParameterKind::boolValue;
        // The bypass parameter alone is shown in the enabled sense, so its port reads inverted.
        const auto sense = std::strcmp (parameterId, ParameterIds::bypass) == 0 ? PortSense::enabled : PortSense::parameterValue;

        ParameterPort port { definition.id, definition.name, definition.minimum, definition.maximum,
                             definition.defaultValue, toggled, unitFor (parameterId), sense };
        if (sense == PortSense::enabled)
        {
            port.name = "Enabled";
            // The default is converted into the port's sense: a parameter default of 0 with a
            // maximum of 1 becomes a port default of 1.
            port.defaultValue = port.portValue (definition.defaultValue);
        }
        return port;
    }
} // namespace

const char* pluginUri (Form form)
{
    // The static string outlives every call, so the returned c_str stays valid.
    static const auto monoUri = std::string (identity::lv2Uri) + ":mono";
    return form == Form::stereo ? identity::lv2Uri : monoUri.c_str();
}

const char* pluginName (Form form)
{
    static const auto monoName = std::string (identity::productName) + " Mono";
    return form == Form::stereo ? identity::productName : monoName.c_str();
}

const Form* formWithUri (const char* uri)
{
    // A null URI matches no form, and the returned pointer points into forms.
    for (const auto& form : forms)
        if (uri != nullptr && std::strcmp (uri, pluginUri (form)) == 0)
            return &form;
    return nullptr;
}

const char* uiUri()
{
    static const auto uri = std::string (identity::lv2Uri) + ":UI";
    return uri.c_str();
}

const char* stateKeyUri()
{
    static const auto uri = std::string (identity::lv2Uri) + ":StateString";
    return uri.c_str();
}

float ParameterPort::parameterValue (float value) const noexcept
{
    // lv2core: a toggled port is on for any value above 0, whatever the parameter's own threshold.
    if (toggled)
        value = value > 0.0f ? maximum : minimum;
    // For the enabled port with range 0 to 1, a host value of 0.7 becomes 1 and then 1 − 1 = 0
    // (not bypassed), while 0 gives 1 (bypassed).
    return sense == PortSense::enabled ? maximum - value : value;
}

float ParameterPort::portValue (float value) const noexcept
{
    // The inverse of parameterValue's inversion for the enabled port; other ports pass through
    // unchanged.
    return sense == PortSense::enabled ? maximum - value : value;
}

const std::array<ParameterPort, numParameterPorts>& parameterPorts()
{
    // The table is built once, on the first call, and the same array is returned afterwards.
    static const auto ports = []
    {
        std::array<ParameterPort, numParameterPorts> made {};
        const auto ids = publicParameterIds();
        for (uint32_t i = 0; i < numParameterPorts; ++i)
            made[i] = makePort (ids[i]);
        return made;
    }();
    return ports;
}
} // namespace vyre::lv2
