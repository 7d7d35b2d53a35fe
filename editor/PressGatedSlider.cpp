// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/PressGatedSlider.h"

#include "visuals/DesignSpace.h"

namespace vyre
{
void PressGatedSlider::mouseDrag (const juce::MouseEvent& event)
{
    if (pressGoesToSlider)
        juce::Slider::mouseDrag (event);
}

void PressGatedSlider::mouseUp (const juce::MouseEvent& event)
{
    if (pressGoesToSlider)
        juce::Slider::mouseUp (event);

    pressGoesToSlider = false;
}

bool PressGatedSlider::handlePressItself (const juce::MouseEvent& event, double shiftClickValue)
{
    pressGoesToSlider = false;

    if (valueEditor.isOpen())
        commitValueEditor();
    else if (event.mods.isShiftDown())
        setValue (shiftClickValue, juce::sendNotificationAsync);
    else
        return false;

    return true;
}

void PressGatedSlider::passPressToSlider (const juce::MouseEvent& event)
{
    pressGoesToSlider = true;
    juce::Slider::mouseDown (event);
}

void PressGatedSlider::openValueEditor()
{
    valueEditor.open (valueEntryStyle(), juce::String (roundHalfEven (getValue())), valueEditorBounds());
}

void PressGatedSlider::commitValueEditor()
{
    valueEditor.commit();
}

void PressGatedSlider::placeValueEditor()
{
    if (valueEditor.isOpen())
        valueEditor.place (valueEditorBounds(), valueEntryStyle().font);
}

void PressGatedSlider::applyTypedValue (double typedValue)
{
    setValue (juce::jlimit (getMinimum(), getMaximum(), typedValue), juce::sendNotificationAsync);
    repaint();
}
} // namespace vyre
