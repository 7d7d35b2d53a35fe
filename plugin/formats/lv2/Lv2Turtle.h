#pragma once

#include <string>

// The bundle's description in Turtle, written at build time from the port table and the identity.
namespace vyre::lv2
{
/** The bundle's manifest.ttl: the plug-in and its editor, both in binaryFileName. */
std::string manifestTurtle (const std::string& binaryFileName);
/** dsp.ttl: the plug-in, its ports and the extensions it offers. */
std::string pluginTurtle();
/** presets.ttl: one preset named after the product, the host parameters at their defaults. */
std::string presetsTurtle();
/** ui.ttl: the editor, the features it needs and the ports it follows. */
std::string uiTurtle();
} // namespace vyre::lv2
