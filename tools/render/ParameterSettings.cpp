// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/ParameterSettings.h"

#include "tools/render/RenderError.h"

#include <cmath>
#include <limits>

namespace vyre::render
{
namespace
{
    juce::RangedAudioParameter* findParameter (VyreProcessor& processor, const juce::String& id)
    {
        if (auto* parameter = processor.getPublicParameters().getParameter (id))
            return parameter;
        return processor.getInternalParameters().getParameter (id);
    }

    std::vector<juce::RangedAudioParameter*> parametersOf (juce::AudioProcessorValueTreeState& tree)
    {
        std::vector<juce::RangedAudioParameter*> parameters;
        for (auto* parameter : tree.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                parameters.push_back (ranged);
        return parameters;
    }

    ParameterDescription describe (const juce::RangedAudioParameter& parameter, ParameterHome home)
    {
        const auto& range = parameter.getNormalisableRange();
        return { parameter.getParameterID(),
                 parameter.getName (std::numeric_limits<int>::max()),
                 home,
                 range.start,
                 range.end,
                 parameter.convertFrom0to1 (parameter.getDefaultValue()) };
    }

    const char* nameOf (ParameterHome home)
    {
        switch (home)
        {
            case ParameterHome::publicTree:   return "public";
            case ParameterHome::internalTree: return "internal";
            case ParameterHome::bothTrees:    return "both";
        }
        return "";
    }

    juce::String formatNumber (float value)
    {
        return juce::String (value, 0, false);
    }

    juce::String rangeText (const juce::RangedAudioParameter& parameter)
    {
        const auto& range = parameter.getNormalisableRange();
        return formatNumber (range.start) + " to " + formatNumber (range.end);
    }

    bool takesWholeNumbers (const juce::RangedAudioParameter& parameter)
    {
        return dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr
            || dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr;
    }

    float parseNumber (const ParameterSetting& setting)
    {
        const auto text = setting.valueText.toStdString();
        char* end = nullptr;
        const auto value = std::strtod (text.c_str(), &end);
        if (text.empty() || end != text.c_str() + text.size() || ! std::isfinite (value))
            throw RenderError ("value '" + text + "' for " + setting.id.toStdString() + " is not a number");
        return static_cast<float> (value);
    }

    void checkValue (const juce::RangedAudioParameter& parameter, const ParameterSetting& setting, float value)
    {
        const auto& range = parameter.getNormalisableRange();
        if (value < range.start || value > range.end)
            throw RenderError ("value " + setting.valueText.toStdString() + " for " + setting.id.toStdString()
                               + " refused: outside its range " + rangeText (parameter).toStdString());

        if (takesWholeNumbers (parameter) && ! juce::exactlyEqual (value, std::round (value)))
            throw RenderError ("value " + setting.valueText.toStdString() + " for " + setting.id.toStdString()
                               + " refused: it takes a whole number from " + rangeText (parameter).toStdString());
    }
} // namespace

std::vector<ParameterDescription> describeParameters (VyreProcessor& processor)
{
    std::vector<ParameterDescription> descriptions;
    auto& publicTree = processor.getPublicParameters();
    auto& internalTree = processor.getInternalParameters();

    for (auto* parameter : parametersOf (publicTree))
    {
        const auto inBoth = internalTree.getParameter (parameter->getParameterID()) != nullptr;
        descriptions.push_back (describe (*parameter, inBoth ? ParameterHome::bothTrees : ParameterHome::publicTree));
    }

    for (auto* parameter : parametersOf (internalTree))
        if (publicTree.getParameter (parameter->getParameterID()) == nullptr)
            descriptions.push_back (describe (*parameter, ParameterHome::internalTree));

    return descriptions;
}

juce::String formatParameterList (const std::vector<ParameterDescription>& parameters)
{
    juce::String text;
    for (const auto& p : parameters)
        text << p.id << '\t' << p.name << '\t' << nameOf (p.home) << '\t'
             << formatNumber (p.minimum) << '\t' << formatNumber (p.maximum) << '\t' << formatNumber (p.defaultValue) << '\n';
    return text;
}

void applySetting (VyreProcessor& processor, const ParameterSetting& setting)
{
    auto* parameter = findParameter (processor, setting.id);
    if (parameter == nullptr)
        throw RenderError ("unknown parameter ID '" + setting.id.toStdString() + "' (see --list-parameters)");

    const auto value = parseNumber (setting);
    checkValue (*parameter, setting, value);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace vyre::render
