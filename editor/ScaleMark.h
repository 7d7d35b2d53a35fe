#pragma once

#include <juce_core/juce_core.h>

namespace vyre
{
/** One labelled tick of a control's scale: where it sits, what it reads, and whether it is a major mark. */
struct ScaleMark
{
    float value = 0.0f;
    juce::String text;
    bool major = false;
};
} // namespace vyre
