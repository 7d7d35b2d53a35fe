// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "editor/AmountBinding.h"
#include "editor/DropdownMenuComponent.h"
#include "editor/EditorLayout.h"
#include "editor/EditorSettings.h"
#include "editor/FontRegistry.h"
#include "editor/FrameClock.h"
#include "editor/HostBypassOverlay.h"
#include "editor/InvisibleCorner.h"
#include "editor/KnobComponent.h"
#include "editor/MenuButtonLookAndFeel.h"
#include "editor/MeterComponent.h"
#include "editor/PeakHold.h"
#include "editor/SliderComponent.h"
#include "editor/StereoLookAndFeel.h"
#include "editor/StereoValueEntry.h"
#include "editor/UpdateButton.h"
#include "editor/WindowConstrainer.h"
#include "editor/WindowShowing.h"
#include "visuals/FramePacer.h"
#include "visuals/Palette.h"
#include "visuals/ScaledPicture.h"
#include "visuals/SparkleComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>

namespace vyre
{
class VyreProcessor;

/**
    The plug-in's window: the amount knob, the output meter and slider, the stereo slider with
    its editable percentage, the menu and the update offer over the particle animation, laid out
    from a 1493 x 1068 unit design scaled to any window size at a fixed aspect ratio.
*/
class CompactAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    using StereoLookAndFeel = vyre::StereoLookAndFeel;
    using MenuButtonLookAndFeel = vyre::MenuButtonLookAndFeel;
    using InvisibleCorner = vyre::InvisibleCorner;
    using UpdateButton = vyre::UpdateButton;
    using HostBypassOverlay = vyre::HostBypassOverlay;

    /** Builds the window at its saved size and starts the version check and the frame callback. */
    explicit CompactAudioProcessorEditor (VyreProcessor& processorToEdit);
    /** The processor's editor factory: the plug-in's own window. */
    static juce::AudioProcessorEditor* create (VyreProcessor& processorToEdit);
    /** Stops the frame callback, saves the settings and waits for a running version check. */
    ~CompactAudioProcessorEditor() override;

    /** Background gradients, title, maker's name and the stereo symbols. */
    void paint (juce::Graphics& g) override;
    /** Lays every child out for the new size and saves the size once the saved one was restored. */
    void resized() override;
    /** A click on the background closes the menu. */
    void mouseUp (const juce::MouseEvent& event) override;

    /** Shows or hides the menu, its "Wet Only" tick refreshed from the parameter. */
    void setMenuVisible (bool show);
    /** Places the menu under the menu button. */
    void layoutMenu();

    /**
        One vertical blank at timeSeconds: at most 30 times a second the particles step and the
        meter, its held peak and the bypass overlay follow the processor. The display calls it;
        tools that draw without a display call it themselves, with showing set.
    */
    void frameCallback (double timeSeconds, bool showing);
    /** True while something on the window moves or is about to: the particles live or are being
        born, the meter's level or held peak changes, the bypass or the host's transport changed.
        While nothing does, the frame callback sleeps. */
    bool isAnythingMoving() const;
    /** The clock of the frame callback. */
    const FrameClock& getFrameClock() const noexcept { return frameClock; }

private:
    void configureControls();
    void configureStereoLabels();
    void configureMenu();
    void startUpdateCheck();
    void restoreWindowSize();
    void showUpdate (const juce::String& version);

    void toggleWetOnly (bool on);
    void toggleParticleEffects (bool on);
    void runMenuAction (DropdownMenuComponent::Action action);

    void verticalBlank (double timeSeconds);
    void forgetFrameTiming();
    SparkleComponent::Targets particleTargets() const;
    void updateMeter (double timeSeconds);
    void updateBypassOverlay();

    void setLabelFonts (const juce::Font& font);
    void paintBackground (juce::Graphics& g) const;
    void paintTitle (juce::Graphics& g, float unit) const;
    void paintMakerName (juce::Graphics& g, float unit) const;
    void paintStereoSymbols (juce::Graphics& g, float unit) const;

    VyreProcessor& audioProcessor;
    const Palette palette;
    const FontRegistry::Handle fonts;
    std::optional<EditorSettings> settingsFile;

    StereoLookAndFeel stereoLookAndFeel;
    MenuButtonLookAndFeel menuButtonLookAndFeel;
    InvisibleCorner invisibleCorner;
    // Window limits: the user resizes between these at the design's aspect ratio.
    WindowConstrainer windowConstrainer { EditorLayout::minimumWidth, EditorLayout::minimumHeight,
                                         EditorLayout::maximumWidth, EditorLayout::maximumHeight };

    SparkleComponent sparkles;
    vyre::KnobComponent amountKnob;
    vyre::MeterComponent outputMeter;
    vyre::SliderComponent outputSlider;
    juce::Slider stereoSlider;
    juce::Label stereoCaption;
    juce::Label stereoValueLabel;
    DropdownMenuComponent menu;
    juce::TextButton menuButton;
    UpdateButton updateButton;
    juce::ThreadPool updatePool;
    HostBypassOverlay bypassOverlay;

    const float stereoSymbolGap = 12.0f;
    const float stereoSymbolSpacing = 13.0f;
    const float stereoSymbolStroke = 3.0f;

    // The values the frame callback reads, as the audio thread publishes them.
    const std::atomic<float>& amountValue;
    const std::atomic<float>& stereoValue;
    const std::atomic<float>& wetOnlyValue;

    StereoValueEntry stereoValueEntry { stereoSlider, stereoValueLabel };
    std::optional<AmountBinding> amountAttachment;
    std::optional<juce::AudioProcessorValueTreeState::SliderAttachment> outputAttachment;
    std::optional<juce::AudioProcessorValueTreeState::SliderAttachment> stereoAttachment;

    EditorLayout layout;  // contentBounds and stereoRowBounds among the rest
    ScaledPicture background;  // everything behind the controls that does not move

    FramePacer framePacer;
    WindowShowing windowShowing;
    PeakHold peakHold;
    bool sizeRestored = false;
    bool lastBypassed = false;
    bool lastHostPlaying = false;

    FrameClock frameClock { *this, { [this] (double timeSeconds) { verticalBlank (timeSeconds); },
                                     [this] { return isAnythingMoving(); },
                                     [this] { forgetFrameTiming(); } } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompactAudioProcessorEditor)
};
} // namespace vyre
