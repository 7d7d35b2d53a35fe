// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "support/MessageDelivery.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vyre::test
{
/** A synthesised mouse event on the component at a position in its own coordinates. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                 int clicks = 1, juce::Point<float> pressedAt = {})
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, now,
             pressedAt.isOrigin() ? position : pressedAt, now, clicks, false };
}

/** A press and release at one position. */
inline void click (juce::Component& component, juce::Point<float> position,
                   juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    component.mouseDown (mouseAt (component, position, modifiers));
    component.mouseUp (mouseAt (component, position, modifiers));
}

/** Two clicks at one position, with the double-click between the second press and release. */
inline void doubleClick (juce::Component& component, juce::Point<float> position)
{
    click (component, position);
    component.mouseDown (mouseAt (component, position, juce::ModifierKeys::leftButtonModifier, 2));
    component.mouseDoubleClick (mouseAt (component, position, juce::ModifierKeys::leftButtonModifier, 2));
    component.mouseUp (mouseAt (component, position, juce::ModifierKeys::leftButtonModifier, 2));
}

/** A press at one position, a drag to another and a release there. */
inline void drag (juce::Component& component, juce::Point<float> from, juce::Point<float> to,
                  juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    component.mouseDown (mouseAt (component, from, modifiers));
    component.mouseDrag (mouseAt (component, to, modifiers, 1, from));
    component.mouseUp (mouseAt (component, to, modifiers, 1, from));
}

/** Each character typed as a key press into the component, as a keyboard would. */
inline void type (juce::Component& component, const juce::String& text)
{
    for (const auto character : text)
        component.keyPressed (juce::KeyPress (static_cast<int> (character), {}, character));
}

/** One key such as Return or Escape, followed by the messages it posts. */
inline void press (juce::Component& component, int keyCode)
{
    component.keyPressed (juce::KeyPress (keyCode));
    deliverPendingMessages();
}
} // namespace vyre::test
