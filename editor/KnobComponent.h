// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "editor/FontRegistry.h"
#include "editor/PressGatedSlider.h"
#include "editor/shadows/PathShadow.h"
#include "visuals/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vyre
{
/**
    The large amount knob, 0 to 100: a framework rotary slider with its own painting,
    Shift-click to zero and a typed-value editor opened by double-click.
*/
class KnobComponent : public PressGatedSlider
{
public:
    /** Where the scale starts, clockwise from 12 o'clock (just left of straight down). */
    static constexpr float scaleStartRadians = 3.4026964f;
    /** How far the scale sweeps clockwise, leaving a 30 degree gap at the bottom. */
    static constexpr float scaleSweepRadians = 5.7602f;

    /** A rotary knob from 0 to 100 in whole steps, drawn in the given colours. */
    explicit KnobComponent (const Palette& palette);
    ~KnobComponent() override;

    /** Commits an open typed value, sets 0 with Shift held, otherwise drags. */
    void mouseDown (const juce::MouseEvent& event) override;
    /** Opens the typed-value editor, over the knob's centre. */
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    /** Draws the discs, scale, value arc, dot and value. */
    void paint (juce::Graphics& g) override;
    /** Recomputes centre, radius, paths and shadows. */
    void resized() override;

    /** Knob centre in pixels, from the last resize. */
    juce::Point<float> getKnobCentre() const noexcept { return centre; }
    /** Outer disc radius R in pixels, from the last resize; 0 when the knob has no size. */
    float getKnobRadius() const noexcept { return radius; }
    /** Pixels that the knob always paints opaque, whatever its value: the outer disc without
        its anti-aliased rim. */
    juce::RectangleList<int> getOpaqueArea() const;

private:
    ValueEntryStyle valueEntryStyle() const override;
    juce::Rectangle<int> valueEditorBounds() const override;
    float proportionOfScale() const noexcept;
    juce::Colour dotColour (float proportion) const noexcept;
    juce::Font valueFont() const;

    void drawDiscs (juce::Graphics& g);
    void drawScale (juce::Graphics& g, float proportion) const;
    void drawInnerDisc (juce::Graphics& g);
    void drawDot (juce::Graphics& g, float proportion);
    void drawValueText (juce::Graphics& g, float proportion) const;

    const Palette palette;
    FontRegistry::Handle fonts;

    juce::Point<float> centre;
    float radius = 0.0f;
    juce::Path outerDisc, innerDisc, dot;

    melatonin::DropShadow outerDiscShadow, innerDiscShadow, dotShadow;
    melatonin::InnerShadow dotInnerShadow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobComponent)
};
} // namespace vyre
