// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "dsp/Decibels.h"
#include "editor/FontRegistry.h"
#include "editor/ScaleMark.h"
#include "editor/shadows/PathShadow.h"
#include "visuals/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace vyre
{
/**
    The dotted level meter: a column of round dots two wide lit from the bottom up to the level,
    a peak-hold dot, a labelled decibel scale, the caption "Out" and the highest level reached.
    It keeps no time: its owner hands it the levels every frame and asks whether it must repaint.
*/
class MeterComponent : public juce::Component
{
public:
    /** What a dot shows. */
    enum DotState
    {
        dotOff = 0,
        dotLit = 1,
        dotSecondLevel = 2,
        dotPeakOrOver = 3
    };

    /** Rows, scale and marks; fixed at construction. */
    struct Configuration
    {
        int mainDots = 25;
        float minimumDb = -24.0f;
        float maximumDb = 0.0f;
        int overDots = 0;
        float overRangeDb = 6.0f;
        std::vector<ScaleMark> marks;

        /** The editor's output meter: 25 rows from -24 to 0 dB, marks every 6 dB, major at 0, -12 and -24. */
        static Configuration outputMeter();
    };

    /** Dot geometry in pixels from the last resize. */
    struct Layout
    {
        float dotSize = 0.0f;
        float pitch = 0.0f;
        float left = 0.0f;
        float top = 0.0f;
        float captionTop = 0.0f;
    };

    /** A meter at rest (every level -100 dB, readout "-inf") drawn in the given colours. */
    MeterComponent (Configuration configuration, const Palette& palette);

    /** Takes this frame's levels, recomputes the dot states and raises the maximum readout to the level. */
    void setLevels (float levelDb, float secondLevelDb, float peakDb);
    /** True when a dot state or the shown readout differs from what was last painted. */
    bool hasVisibleChange() const;
    /** Where the meter differs from what was last painted: the rows of dots that changed and the
        readout when it changed, or the whole meter when nothing was painted since a reset. */
    juce::RectangleList<int> getChangedArea() const;
    /** Repaints the changed area. */
    void repaintChanges();
    /** Clears the maximum readout and forgets what was painted, so the next check asks for a repaint. */
    void reset();

    /** Resets and repaints. */
    void mouseDown (const juce::MouseEvent& event) override;
    /** Draws marks, dots, caption and readout. */
    void paint (juce::Graphics& g) override;
    /** Lays out the dot column and renders the dot images. */
    void resized() override;

    /** Number of dot rows, main and over rows together. */
    int getNumRows() const noexcept { return static_cast<int> (rowStates.size()); }
    /** The level in dB at which a row lights; row 0 is the top. */
    float getRowThresholdDb (int row) const noexcept;
    /** The dot state of every row, top first, from the last levels. */
    const std::vector<int>& getRowStates() const noexcept { return rowStates; }
    /** Highest level seen since the last reset, in dB (-100 after a reset). */
    float getMaximumReadoutDb() const noexcept { return maximumReadoutDb; }
    /** The readout as shown: "-inf" at -50 dB or lower, else one decimal place. */
    juce::String getReadoutText() const;
    /** Dot geometry from the last resize. */
    const Layout& getLayout() const noexcept { return layout; }

private:
    /** What the readout shows: its value in tenths of dB (-1000 for "-inf") and whether it is above 0 dB. */
    struct ShownReadout
    {
        int tenths = 0;
        bool aboveZero = false;
        bool operator== (const ShownReadout&) const = default;
    };

    struct DotStyle
    {
        juce::Colour fill;
        juce::Colour shadow;
    };

    float scaleTopDb() const noexcept;
    int rowOfLevel (float levelDb) const noexcept;
    int rowState (int row) const noexcept;
    ShownReadout shownReadout() const noexcept;
    float markCentreY (float levelDb) const noexcept;
    juce::Rectangle<float> dotArea (int row, float columnOfDot) const noexcept;
    juce::Rectangle<float> readoutArea() const noexcept;
    void forgetPaintedState();
    void renderDotImages();

    void drawMarks (juce::Graphics& g) const;
    void drawDots (juce::Graphics& g) const;
    void drawCaption (juce::Graphics& g) const;
    void drawReadout (juce::Graphics& g) const;

    const Configuration config;
    const Palette palette;
    const std::array<DotStyle, 4> dotStyles;
    FontRegistry::Handle fonts;

    float levelDb = dsp::minusInfinityDb;
    float secondLevelDb = dsp::minusInfinityDb;
    float peakDb = dsp::minusInfinityDb;
    float maximumReadoutDb = dsp::minusInfinityDb;
    std::vector<int> rowStates;

    std::vector<int> paintedRowStates;
    ShownReadout paintedReadout;

    Layout layout;
    std::array<juce::Image, 4> dotImages;
    std::array<melatonin::InnerShadow, 3> dotShadows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
};
} // namespace vyre
