// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/VyreProcessor.h"
#include "tools/render/RenderOptions.h"

#include <vector>

namespace vyre::render
{
/** Which tree holds a parameter. */
enum class ParameterHome
{
    publicTree,
    internalTree,
    bothTrees
};

/** One parameter as --list-parameters shows it. */
struct ParameterDescription
{
    juce::String id;
    juce::String name;
    ParameterHome home;
    float minimum;
    float maximum;
    float defaultValue;
};

/** Every parameter once: the public tree's in host order, then the internal tree's. */
std::vector<ParameterDescription> describeParameters (VyreProcessor& processor);

/** One tab-separated line per parameter: ID, name, tree, minimum, maximum, default. */
juce::String formatParameterList (const std::vector<ParameterDescription>& parameters);

/**
    Sets a parameter from its ID and value text, public tree first, with host
    notification. Throws RenderError for an unknown ID, a value that is not a
    number, a value outside the range (refused, not clamped) and a fractional
    value for a switch or a choice.
*/
void applySetting (VyreProcessor& processor, const ParameterSetting& setting);
} // namespace vyre::render
