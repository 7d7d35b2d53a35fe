// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <string>

// The bundle's description in Turtle, written at build time from the port table and the identity.
namespace vyre::lv2
{
/** The bundle's manifest.ttl: both plug-ins and their editor, all in binaryFileName. */
std::string manifestTurtle (const std::string& binaryFileName);
/** dsp.ttl: both plug-ins, their ports and the extensions they offer. */
std::string pluginTurtle();
/** presets.ttl: for each plug-in one preset named after the product, the host parameters at their defaults. */
std::string presetsTurtle();
/** ui.ttl: the editor, the features it needs and the ports of both plug-ins it follows. */
std::string uiTurtle();
} // namespace vyre::lv2
