// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "editor/FontRegistry.h"
#include "editor/PressGatedSlider.h"
#include "editor/ScaleMark.h"
#include "editor/shadows/PathShadow.h"
#include "visuals/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace vyre
{
/**
    A vertical slider with a labelled scale, a value badge beside its thumb and a caption:
    a framework slider with its own painting, Shift-click and double-click to the default,
    and a typed-value editor opened by double-clicking the badge.
*/
class SliderComponent : public PressGatedSlider
{
public:
    /** Range, default, step, caption and scale marks; fixed at construction. */
    struct Configuration
    {
        double minimum = 0.0;
        double maximum = 1.0;
        double defaultValue = 0.0;
        double step = 0.0;
        juce::String caption;
        std::vector<ScaleMark> marks;

        /** The editor's output gain: the range, step and default of its parameter, caption "Output". */
        static Configuration outputGain();
    };

    /** Hides the framework's track and thumb and keeps room above and below the track. */
    class SliderLAF : public juce::LookAndFeel_V3
    {
    public:
        /** Draws nothing: everything visible comes from SliderComponent::paint. */
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                               float sliderPos, float minSliderPos, float maxSliderPos,
                               juce::Slider::SliderStyle, juce::Slider&) override;
        /** The track leaves 16/578 of the height free at the top and 82/578 at the bottom; no text box. */
        juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;
    };

    /** A vertical slider over the configured range, at its default, drawn in the given colours. */
    SliderComponent (Configuration configuration, const Palette& palette);
    ~SliderComponent() override;

    /** Commits an open typed value, sets the default with Shift held, otherwise drags unless on the badge. */
    void mouseDown (const juce::MouseEvent& event) override;
    /** On the badge opens the typed-value editor, elsewhere returns to the default. */
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    /** Draws groove, bar, thumb, marks, badge and caption. */
    void paint (juce::Graphics& g) override;
    /** Recomputes track length, units, paths and shadows. */
    void resized() override;

    /** The configuration given at construction. */
    const Configuration& getConfiguration() const noexcept { return config; }
    /** Track length L in pixels between the maximum and the minimum; 0 when nothing is drawn. */
    float getTrackLength() const noexcept { return trackLength; }
    /** Horizontal centre of the track in pixels. */
    float getTrackCentreX() const noexcept { return trackCentreX; }
    /** Thumb radius in pixels. */
    float getThumbRadius() const noexcept { return thumbRadius; }
    /** Vertical pixel position of a value on the track. */
    float getTrackY (double value) const { return getPositionOfValue (value); }
    /** The badge text of the current value, such as "+6 dB", "0 dB" or "-3 dB". */
    juce::String getBadgeText() const;
    /** Where a double-click opens the typed-value editor: right of the thumb, around the badge. */
    juce::Rectangle<float> getBadgeClickArea() const;

private:
    float unit() const noexcept;
    float badgeTextHeight() const noexcept;
    juce::Font badgeFont() const;

    void drawGroove (juce::Graphics& g, float yTop, float yBottom) const;
    void drawBar (juce::Graphics& g, float yValue, float yBottom);
    void drawThumb (juce::Graphics& g, float yValue);
    void drawMarks (juce::Graphics& g) const;
    void drawBadge (juce::Graphics& g, float yValue) const;
    void drawCaption (juce::Graphics& g, float yBottom) const;

    ValueEntryStyle valueEntryStyle() const override;
    juce::Rectangle<int> valueEditorBounds() const override;

    const Configuration config;
    const Palette palette;
    FontRegistry::Handle fonts;
    SliderLAF lookAndFeel;

    float trackLength = 0.0f;
    float trackCentreX = 0.0f;
    float thumbRadius = 0.0f;
    juce::Path thumb, grip;

    melatonin::DropShadow barShadow;
    melatonin::InnerShadow thumbShadow;
    melatonin::InnerShadow gripShadow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderComponent)
};
} // namespace vyre
