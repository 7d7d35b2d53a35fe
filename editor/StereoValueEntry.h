// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vyre
{
/**
    Ties the stereo slider to its percentage label: the label shows the slider's value as a whole
    percentage and, on double-click, takes a typed value that moves the slider.
*/
class StereoValueEntry
{
public:
    /** Installs the slider's and the label's callbacks; both must outlive this object. */
    StereoValueEntry (juce::Slider& slider, juce::Label& label);
    /** Removes the callbacks. */
    ~StereoValueEntry();

    /** The label's text for a value: the nearest whole number and "%". */
    static juce::String percentText (double value);

    /** Characters the label's text editor accepts at most. */
    static constexpr int maximumTypedLength = 6;
    /** The characters the label's text editor accepts. */
    static constexpr const char* typedCharacters = "0123456789.%";

private:
    void showSliderValue();
    void prepareTextEditor();
    void commitTypedText();

    juce::Slider& slider;
    juce::Label& label;

    JUCE_DECLARE_NON_COPYABLE (StereoValueEntry)
};
} // namespace vyre
