#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vyre
{
/**
    A framework slider that drags only after the presses it was handed. The framework keeps its
    drag state from the previous press, so a press that a control handles itself (Shift-click, a
    press on a badge, committing a typed value) must not let the following drag move the value
    outside a change gesture.
*/
class PressGatedSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;

    /** Drags only when the press was handed to the framework. */
    void mouseDrag (const juce::MouseEvent& event) override
    {
        if (pressGoesToSlider)
            juce::Slider::mouseDrag (event);
    }

    /** Ends a drag only when the press was handed to the framework. */
    void mouseUp (const juce::MouseEvent& event) override
    {
        if (pressGoesToSlider)
            juce::Slider::mouseUp (event);

        pressGoesToSlider = false;
    }

protected:
    /** Forgets the previous press; a control's mouseDown calls it first. */
    void keepPressFromSlider() noexcept { pressGoesToSlider = false; }

    /** Hands this press, and the drag that follows, to the framework. */
    void passPressToSlider (const juce::MouseEvent& event)
    {
        pressGoesToSlider = true;
        juce::Slider::mouseDown (event);
    }

private:
    bool pressGoesToSlider = false;
};
} // namespace vyre
