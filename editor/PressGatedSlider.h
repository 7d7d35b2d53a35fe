// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "editor/ValueEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vyre
{
/**
    A framework slider that drags only after the presses it was handed, and takes typed values.
    The framework keeps its drag state from the previous press, so a press that a control handles
    itself (Shift-click, a press on a badge, committing a typed value) must not let the following
    drag move the value outside a change gesture. The knob and the output slider share this.
*/
class PressGatedSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;

    /** Drags only when the press was handed to the framework. */
    void mouseDrag (const juce::MouseEvent& event) override;
    /** Ends a drag only when the press was handed to the framework. */
    void mouseUp (const juce::MouseEvent& event) override;

    /** Opens a typed-value editor showing the whole value, replacing any open one. */
    void openValueEditor();
    /** Takes the typed number (0 when none), clamps it to the range, closes the editor and sets the value. */
    void commitValueEditor();
    /** The open typed-value editor, or nullptr. */
    juce::TextEditor* getValueEditor() const noexcept { return valueEditor.getEditor(); }

protected:
    /** Commits an open typed value or, with Shift held, sets shiftClickValue; true when it did either. */
    bool handlePressItself (const juce::MouseEvent& event, double shiftClickValue);
    /** Hands this press, and the drag that follows, to the framework. */
    void passPressToSlider (const juce::MouseEvent& event);
    /** Moves an open typed-value editor to the control's current geometry. */
    void placeValueEditor();
    /** True while the typed-value editor is open. */
    bool isValueEditorOpen() const noexcept { return valueEditor.isOpen(); }

    /** How the typed-value editor looks and what it accepts. */
    virtual ValueEntryStyle valueEntryStyle() const = 0;
    /** Where the typed-value editor goes. */
    virtual juce::Rectangle<int> valueEditorBounds() const = 0;

private:
    void applyTypedValue (double typedValue);

    bool pressGoesToSlider = false;
    ValueEntry valueEditor { *this, [this] (double typedValue) { applyTypedValue (typedValue); } };
};
} // namespace vyre
