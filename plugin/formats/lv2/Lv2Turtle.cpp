// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/formats/lv2/Lv2Turtle.h"

#include "plugin/PluginIdentity.h"
#include "plugin/formats/lv2/Lv2Ports.h"

#include <cstdio>
#include <sstream>

namespace vyre::lv2
{
namespace
{
    // Every generated file starts with the same prefixes, so each can use any of them.
    constexpr const char* prefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                                     "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                                     "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                                     "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                                     "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                     "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                                     "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                                     "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                     "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                     "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                     "@prefix time:  <http://lv2plug.in/ns/ext/time#> .\n"
                                     "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                                     "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                                     "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

    // A Turtle decimal: always with a point, never in the locale's format.
    std::string decimal (float value)
    {
        char text[32];
        // Six decimals always print a point: 6.0 gives "6.000000" and -100 gives "-100.000000".
        std::snprintf (text, sizeof (text), "%.6f", static_cast<double> (value));
        return text;
    }

    // A file name as a relative IRI: spaces are the only characters the product's names need escaped.
    std::string relativeIri (const std::string& fileName)
    {
        std::string iri;
        for (const auto c : fileName)
            iri += c == ' ' ? std::string ("%20") : std::string (1, c);
        return "<" + iri + ">";
    }

    // The project's licence, as an SPDX licence URI.
    constexpr const char* licenseUri = "https://spdx.org/licenses/AGPL-3.0-or-later";

    // The input and output, as port groups: hosts take their channel layout and names from them.
    std::string groupUri (Form form, bool isInput)
    {
        // Each form gets its own group URIs, made from its plug-in URI with an input or output
        // suffix.
        return std::string ("<") + pluginUri (form) + (isInput ? ":input_group_1>" : ":output_group_1>");
    }

    void writeGroups (std::ostream& out, Form form)
    {
        // Writes the input group, then the output group, each typed stereo or mono by form.
        for (const auto isInput : { true, false })
            out << groupUri (form, isInput) << "\n"
                << "\ta pg:" << (isInput ? "InputGroup" : "OutputGroup") << " , pg:" << (form == Form::stereo ? "StereoGroup" : "MonoGroup") << " ;\n"
                << "\tlv2:name \"" << (isInput ? "Input" : "Output") << "\" ;\n"
                << "\tlv2:symbol \"" << (isInput ? "input_group_1" : "output_group_1") << "\" .\n\n";
    }

    const char* channelDesignation (Form form, uint32_t channel)
    {
        // Channels are numbered from 1: mono is always center, channel 1 is left and channel 2 is
        // right.
        if (form == Form::mono)
            return "center";
        return channel == 1 ? "left" : "right";
    }

    void writeAudioPort (std::ostream& out, Form form, uint32_t index, bool isInput, uint32_t channel)
    {
        // index is the port's LV2 index, and channel is the 1-based number used in the symbol and
        // name, as in "audio_in_1".
        out << "\t\ta lv2:" << (isInput ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n"
            << "\t\tlv2:index " << index << " ;\n"
            << "\t\tlv2:symbol \"" << (isInput ? "audio_in_" : "audio_out_") << channel << "\" ;\n"
            << "\t\tlv2:name \"" << (isInput ? "Audio In " : "Audio Out ") << channel << "\" ;\n"
            << "\t\tpg:group " << groupUri (form, isInput) << " ;\n"
            << "\t\tlv2:designation pg:" << channelDesignation (form, channel) << " ;\n";
    }

    void writeParameterPort (std::ostream& out, uint32_t index, const ParameterPort& port)
    {
        // Each line ends in " ;" because writePortEntry or the caller writes the closing bracket
        // after the last one.
        out << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
            << "\t\tlv2:index " << index << " ;\n"
            << "\t\tlv2:symbol \"" << port.parameterId << "\" ;\n"
            << "\t\tlv2:name \"" << port.name << "\" ;\n"
            << "\t\tlv2:default " << decimal (port.defaultValue) << " ;\n"
            << "\t\tlv2:minimum " << decimal (port.minimum) << " ;\n"
            << "\t\tlv2:maximum " << decimal (port.maximum) << " ;\n";
        if (port.toggled)
            out << "\t\tlv2:portProperty lv2:toggled ;\n";
        if (port.sense == PortSense::enabled)
            out << "\t\tlv2:designation lv2:enabled ;\n";
        if (port.unitUri != nullptr)
            out << "\t\tunits:unit <" << port.unitUri << "> ;\n";
    }

    void writeMeterPort (std::ostream& out, uint32_t index, const char* symbol, const char* name)
    {
        // The meters start at the floor, the lowest level the range allows.
        out << "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
            << "\t\tlv2:index " << index << " ;\n"
            << "\t\tlv2:symbol \"" << symbol << "\" ;\n"
            << "\t\tlv2:name \"" << name << "\" ;\n"
            << "\t\tlv2:default " << decimal (levelFloorDb) << " ;\n"
            << "\t\tlv2:minimum " << decimal (levelFloorDb) << " ;\n"
            << "\t\tlv2:maximum " << decimal (levelCeilingDb) << " ;\n"
            << "\t\tunits:unit units:db ;\n";
    }

    // The host's transport reaches the editor's meter (a peak readout clears when playback starts).
    void writeTransportPort (std::ostream& out, uint32_t index)
    {
        // The port is marked optional for connection; the plug-in copes with it left null, as
        // readTransport returns early then.
        out << "\t\ta lv2:InputPort , atom:AtomPort ;\n"
            << "\t\tlv2:index " << index << " ;\n"
            << "\t\tlv2:symbol \"transport\" ;\n"
            << "\t\tlv2:name \"Transport\" ;\n"
            << "\t\tatom:bufferType atom:Sequence ;\n"
            << "\t\tatom:supports time:Position ;\n"
            << "\t\tlv2:portProperty lv2:connectionOptional ;\n";
    }

    // The one program hosts list: the host parameters at their defaults.
    std::string presetUri (Form form)
    {
        return std::string (pluginUri (form)) + ":preset1";
    }

    template <typename WritePort>
    void writePortEntry (std::ostream& out, bool& first, WritePort&& writePort)
    {
        // The first entry opens the port list and each later one closes the previous blank node
        // and opens the next. The caller must close the last one with "] .".
        out << (first ? "\tlv2:port [\n" : "\t] , [\n");
        first = false;
        writePort();
    }
// Hosts file the plug-in under its class; both files that name its type say the same.
std::string pluginClasses()
{
    // Both manifestTurtle and writePlugin use this string, so the two files give the plug-in the
    // same classes.
    return std::string ("lv2:Plugin , lv2:") + identity::lv2Class;
}
} // namespace

std::string manifestTurtle (const std::string& binaryFileName)
{
    std::ostringstream out;
    out << prefixes;
    // Each form gets a plug-in entry and a preset entry, pointing to the files with the full
    // descriptions.
    for (const auto form : forms)
        out << "<" << pluginUri (form) << ">\n"
            << "\ta " << pluginClasses() << " ;\n"
            << "\tlv2:binary " << relativeIri (binaryFileName) << " ;\n"
            << "\trdfs:seeAlso <dsp.ttl> .\n\n"
            << "<" << presetUri (form) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << pluginUri (form) << "> ;\n"
            << "\trdfs:seeAlso <presets.ttl> .\n\n";
    // One editor entry serves both forms, and it is written once after the loop.
    out << "<" << uiUri() << ">\n"
        << "\ta ui:X11UI ;\n"
        << "\tlv2:binary " << relativeIri (binaryFileName) << " ;\n"
        << "\trdfs:seeAlso <ui.ttl> .\n";
    return out.str();
}

namespace
{
    void writePlugin (std::ostream& out, Form form)
    {
        const auto ports = portLayout (form);
        // The groups come before the plug-in, which names them as its main input and output.
        writeGroups (out, form);
        out << "<" << pluginUri (form) << ">\n"
            << "\ta " << pluginClasses() << " ;\n"
            << "\tdoap:name \"" << pluginName (form) << "\" ;\n"
            << "\tdoap:shortdesc \"" << identity::shortDescription << "\" ;\n"
            << "\tdoap:description \"" << identity::description << "\" ;\n"
            << "\tdoap:license <" << licenseUri << "> ;\n"
            << "\tdoap:maintainer [\n"
            << "\t\ta foaf:Person ;\n"
            << "\t\tfoaf:name \"" << identity::manufacturerName << "\" ;\n"
            << "\t\tfoaf:homepage <" << identity::makerWebAddress << "> ;\n"
            << "\t\tfoaf:mbox <mailto:" << identity::supportEmail << "> ;\n"
            << "\t] ;\n"
            << "\tdoap:release [\n"
            << "\t\tdoap:revision \"" << identity::versionString << "\" ;\n"
            << "\t] ;\n"
            << "\tlv2:minorVersion " << identity::lv2MinorVersion << " ;\n"
            << "\tlv2:microVersion " << identity::lv2MicroVersion << " ;\n"
            << "\tui:ui <" << uiUri() << "> ;\n"
            // Without URID mapping the plug-in processes and follows its ports; its state and the
            // host's transport need the map.
            << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufs:boundedBlockLength ;\n"
            << "\tlv2:extensionData state:interface ;\n"
            << "\tpg:mainInput " << groupUri (form, true) << " ;\n"
            << "\tpg:mainOutput " << groupUri (form, false) << " ;\n";

        auto first = true;
        // The ports are written in PortLayout's order of inputs, outputs, parameters, two meters
        // and transport, with the same indices connectPort decodes.
        for (uint32_t channel = 0; channel < ports.numAudioChannels; ++channel)
            writePortEntry (out, first, [&] { writeAudioPort (out, form, ports.firstAudioInputPort() + channel, true, channel + 1); });
        for (uint32_t channel = 0; channel < ports.numAudioChannels; ++channel)
            writePortEntry (out, first, [&] { writeAudioPort (out, form, ports.firstAudioOutputPort() + channel, false, channel + 1); });
        for (uint32_t i = 0; i < numParameterPorts; ++i)
            writePortEntry (out, first, [&] { writeParameterPort (out, ports.firstParameterPort() + i, parameterPorts()[i]); });
        writePortEntry (out, first, [&] { writeMeterPort (out, ports.inputLevelPort(), "inputLevelDb", "Input Level"); });
        writePortEntry (out, first, [&] { writeMeterPort (out, ports.outputLevelPort(), "outputLevelDb", "Output Level"); });
        writePortEntry (out, first, [&] { writeTransportPort (out, ports.transportPort()); });
        // Closes the last port entry and ends the plug-in's statement.
        out << "\t] .\n\n";
    }
} // namespace

std::string pluginTurtle()
{
    std::ostringstream out;
    out << prefixes;
    // Both forms go into one file, each after its own groups.
    for (const auto form : forms)
        writePlugin (out, form);
    return out.str();
}

std::string presetsTurtle()
{
    std::ostringstream out;
    out << prefixes;
    for (const auto form : forms)
    {
        // Each form's preset sets every parameter port to its default, already in the port's
        // sense, so the enabled port stores the converted value.
        out << "<" << presetUri (form) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << pluginUri (form) << "> ;\n"
            << "\trdfs:label \"" << identity::productName << "\" ;\n";
        auto first = true;
        for (const auto& port : parameterPorts())
        {
            out << (first ? "\tlv2:port [\n" : "\t] , [\n")
                << "\t\tlv2:symbol \"" << port.parameterId << "\" ;\n"
                << "\t\tpset:value " << decimal (port.defaultValue) << " ;\n";
            first = false;
        }
        out << "\t] .\n\n";
    }
    return out.str();
}

std::string uiTurtle()
{
    std::ostringstream out;
    out << prefixes
        << "<" << uiUri() << ">\n"
        << "\ta ui:X11UI ;\n"
        << "\tlv2:requiredFeature ui:idleInterface , ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "\tlv2:optionalFeature ui:resize , ui:touch , opts:options , urid:map ;\n"
        << "\topts:supportedOption ui:scaleFactor ;\n"
        << "\tlv2:extensionData ui:idleInterface , ui:resize , opts:interface ;\n"
        << "\tui:portNotification";
    // Unlike writePortEntry, each blank node here closes at once; the first opens after the
    // predicate and later ones follow a comma.
    auto first = true;
    // Every parameter port of both forms gets a notification: 2 × 5 = 10 entries.
    for (const auto form : forms)
        for (const auto& port : parameterPorts())
        {
            out << (first ? " [\n" : " , [\n")
                << "\t\tui:plugin <" << pluginUri (form) << "> ;\n"
                << "\t\tlv2:symbol \"" << port.parameterId << "\" ;\n"
                << "\t\tui:protocol ui:floatProtocol ;\n"
                << "\t]";
            first = false;
        }
    // Ends the statement after the last notification.
    out << " .\n";
    return out.str();
}
} // namespace vyre::lv2
