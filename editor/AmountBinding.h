// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vyre
{
/**
    Binds the amount knob (0 to 100) to the amount parameter (0 to 1). A drag is one change
    gesture for the host; any other change of the knob (a typed value, a reset) is a gesture of
    its own; the host's changes move the knob without echoing back.
*/
class AmountBinding
{
public:
    /** Takes over the knob's drag and value callbacks; knob and parameter must outlive this object. */
    AmountBinding (juce::RangedAudioParameter& parameter, juce::Slider& knob);
    /** Removes the knob's callbacks. */
    ~AmountBinding();

    /** Knob units per parameter unit. */
    static constexpr double knobScale = 100.0;

private:
    void beginDrag();
    void knobMoved();
    void endDrag();

    juce::RangedAudioParameter& parameter;
    juce::Slider& knob;
    juce::ParameterAttachment attachment;
    bool amountGestureActive = false;

    JUCE_DECLARE_NON_COPYABLE (AmountBinding)
};
} // namespace vyre
