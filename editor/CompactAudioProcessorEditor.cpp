// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/CompactAudioProcessorEditor.h"

#include "dsp/Decibels.h"
#include "editor/BandedComponentCache.h"
#include "editor/BrowserLauncher.h"
#include "editor/MakerWebsite.h"
#include "editor/UpdateChecker.h"
#include "plugin/VyreProcessor.h"
#include "plugin/Parameters.h"
#include "plugin/PluginIdentity.h"

#include <algorithm>

namespace vyre
{
namespace id = vyre::ParameterIds;

namespace
{
constexpr double stereoResetValue = 20.0;
constexpr float switchOnThreshold = 0.5f;

// Text sizes and boxes in design units.
constexpr float labelFontSize = 29.0f;
constexpr float titleFontSize = 82.0f;
constexpr float titleTop = 24.0f;
constexpr float titleHeight = 87.0f;
constexpr float makerFontSize = 32.11f;
constexpr float makerLetterSpacing = 16.27f;
constexpr float makerTop = 971.0f;
constexpr float makerHeight = 97.0f;
constexpr float makerColourScale = 0.9433963f;
const juce::String makerName = "VELMAROK";
const juce::String title = "VYRE";

// The stereo symbols: one circle left of the stereo slider, two to its right.
constexpr float symbolDiameter = 22.0f;
constexpr float symbolTop = 902.0f;
constexpr juce::uint8 symbolAlpha = 0x80;

/** One of the background's linear gradients, in fractions of the design's size. */
struct BackgroundGradient
{
    float fromX, fromY, toX, toY;
    juce::Colour from, to;
    float opacity;
};

juce::Colour withOpacity (juce::Colour colour, float opacity)
{
    const auto alpha = std::min (255, vyre::roundHalfEven (colour.getAlpha() * opacity));
    return colour.withAlpha (static_cast<juce::uint8> (alpha));
}

juce::Colour scaledRgb (juce::Colour colour, float scale)
{
    const auto scaleChannel = [scale] (juce::uint8 channel) { return static_cast<juce::uint8> (channel * scale); };
    return juce::Colour (scaleChannel (colour.getRed()), scaleChannel (colour.getGreen()), scaleChannel (colour.getBlue()), colour.getAlpha());
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    return juce::GlyphArrangement::getStringWidth (font, text);
}
} // namespace

CompactAudioProcessorEditor::CompactAudioProcessorEditor (VyreProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      audioProcessor (processorToEdit),
      palette (Palette::shared()),
      fonts (FontRegistry::getInstance()),
      sparkles (palette),
      amountKnob (palette),
      outputMeter (vyre::MeterComponent::Configuration::outputMeter(), palette),
      outputSlider (vyre::SliderComponent::Configuration::outputGain(), palette),
      updatePool (juce::ThreadPoolOptions {}.withThreadName ("Vyre update check").withNumberOfThreads (1)),
      amountValue (*processorToEdit.getPublicParameters().getRawParameterValue (id::vyreAmount)),
      stereoValue (*processorToEdit.getPublicParameters().getRawParameterValue (id::microPitchMacro)),
      wetOnlyValue (*processorToEdit.getPublicParameters().getRawParameterValue (id::wetOnly))
{
    configureControls();
    configureStereoLabels();

    addAndMakeVisible (sparkles);
    addAndMakeVisible (amountKnob);
    addAndMakeVisible (outputMeter);
    addAndMakeVisible (outputSlider);
    BandedComponentCache::attachTo (amountKnob);
    BandedComponentCache::attachTo (outputSlider);
    addAndMakeVisible (stereoCaption);
    addAndMakeVisible (stereoValueLabel);
    addAndMakeVisible (stereoSlider);

    auto& publicParameters = audioProcessor.getPublicParameters();
    amountAttachment.emplace (*publicParameters.getParameter (id::vyreAmount), amountKnob);
    outputAttachment.emplace (publicParameters, id::outputTrimDb, outputSlider);
    stereoAttachment.emplace (publicParameters, id::microPitchMacro, stereoSlider);

    configureMenu();
    settingsFile.emplace();
    startUpdateCheck();

    const auto particlesOn = settingsFile->getParticleEffectsEnabled();
    sparkles.setVisible (particlesOn);
    menu.setItemTicked (DropdownMenuComponent::particleEffectsText, particlesOn);

    bypassOverlay.setInterceptsMouseClicks (false, false);
    addChildComponent (bypassOverlay);
    addChildComponent (menu);

    restoreWindowSize();
    if (resizableCorner != nullptr)
        resizableCorner->setLookAndFeel (&invisibleCorner);
    setOpaque (true);
}

juce::AudioProcessorEditor* CompactAudioProcessorEditor::create (VyreProcessor& processorToEdit)
{
    return new CompactAudioProcessorEditor (processorToEdit);
}

CompactAudioProcessorEditor::~CompactAudioProcessorEditor()
{
    frameClock.stop();
    stereoSlider.setLookAndFeel (nullptr);
    menuButton.setLookAndFeel (nullptr);
    if (resizableCorner != nullptr)
        resizableCorner->setLookAndFeel (nullptr);
    settingsFile.reset();
    amountAttachment.reset();
    outputAttachment.reset();
    stereoAttachment.reset();
    updatePool.removeAllJobs (true, -1);
}

// Styles and ranges come with the controls and their attachments; the editor names them.
void CompactAudioProcessorEditor::configureControls()
{
    amountKnob.setTitle ("Vyre amount");
    amountKnob.setDescription ("Amount of processed Vyre signal, from zero to one hundred percent");
    outputSlider.setTitle ("Output gain");

    stereoSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    stereoSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    stereoSlider.setOpaque (false);
    stereoSlider.setLookAndFeel (&stereoLookAndFeel);
    stereoSlider.setDoubleClickReturnValue (true, stereoResetValue, juce::ModifierKeys::altModifier);
    stereoSlider.setTitle ("Stereo");
    stereoSlider.setDescription ("Micro-pitch mix and stereo width");
}

void CompactAudioProcessorEditor::configureStereoLabels()
{
    stereoCaption.setText ("Stereo", juce::dontSendNotification);
    stereoCaption.setColour (juce::Label::textColourId, palette.base600);
    stereoCaption.setJustificationType (juce::Justification::centredLeft);
    BandedComponentCache::attachTo (stereoCaption);

    stereoValueLabel.setColour (juce::Label::textColourId, palette.accentDarker);
    stereoValueLabel.setColour (juce::Label::textWhenEditingColourId, palette.accentDarker);
    stereoValueLabel.setColour (juce::Label::backgroundWhenEditingColourId, palette.base0);
    stereoValueLabel.setJustificationType (juce::Justification::centredRight);
    stereoValueLabel.setEditable (false, true, false);
    // There is no tooltip window, so this never pops up; screen readers still find it.
    stereoValueLabel.setTooltip ("Double-click to enter Stereo percentage");
}

void CompactAudioProcessorEditor::configureMenu()
{
    menuButton.setButtonText (juce::String::fromUTF8 ("\u22ee"));
    menuButton.setTitle ("Vyre menu");
    menuButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    menuButton.setColour (juce::TextButton::textColourOffId, palette.accentDarker);
    menuButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    menuButton.setLookAndFeel (&menuButtonLookAndFeel);
    menuButton.onClick = [this] { setMenuVisible (! menu.isVisible()); };
    addAndMakeVisible (menuButton);

    updateButton.setColour (juce::TextButton::buttonColourId, palette.base0);
    updateButton.setColour (juce::TextButton::textColourOffId, palette.brand);
    addChildComponent (updateButton);

    menu.onParticleEffectsChanged = [this] (bool on) { toggleParticleEffects (on); };
    menu.onWetOnlyChanged = [this] (bool on) { toggleWetOnly (on); };
    menu.onAction = [this] (DropdownMenuComponent::Action action) { runMenuAction (action); };
    menu.onDismiss = [this] { setMenuVisible (false); };
}

void CompactAudioProcessorEditor::startUpdateCheck()
{
    const auto endpoint = MakerWebsite::latestVersionEndpoint();
    if (Update::isCheckAllowed (endpoint, settingsFile->getUpdateCheckEnabled()))
        Update::Checker::check (updatePool, endpoint, vyre::identity::versionString, *this, [this] (const juce::String& version) { showUpdate (version); });
}

void CompactAudioProcessorEditor::restoreWindowSize()
{
    setResizable (true, true);
    setConstrainer (&windowConstrainer);

    const auto size = settingsFile->getSavedWindowSize();
    setSize (size.width, size.height);
    sizeRestored = true;
}

void CompactAudioProcessorEditor::showUpdate (const juce::String& version)
{
    updateButton.showVersion (version);
    resized();
}

void CompactAudioProcessorEditor::toggleWetOnly (bool on)
{
    auto* wetOnly = audioProcessor.getPublicParameters().getParameter (id::wetOnly);
    wetOnly->beginChangeGesture();
    wetOnly->setValueNotifyingHost (on ? 1.0f : 0.0f);
    wetOnly->endChangeGesture();
}

void CompactAudioProcessorEditor::toggleParticleEffects (bool on)
{
    sparkles.setVisible (on);
    settingsFile->setParticleEffectsEnabled (on);
    frameClock.wake();
}

void CompactAudioProcessorEditor::runMenuAction (DropdownMenuComponent::Action action)
{
    setMenuVisible (false);
    const auto page = action == DropdownMenuComponent::Action::userGuide ? MakerWebsite::userGuidePage() : MakerWebsite::homePage();
    BrowserLauncher::open (page);
}

void CompactAudioProcessorEditor::setMenuVisible (bool show)
{
    menu.setItemTicked (DropdownMenuComponent::wetOnlyText, wetOnlyValue.load (std::memory_order_relaxed) >= switchOnThreshold);
    layoutMenu();
    menu.repaint();
    menu.setVisible (show);
    if (show)
        menu.toFront (false);
}

void CompactAudioProcessorEditor::layoutMenu()
{
    menu.placeUnderMenuButton (menuButton.getBounds(), layout.content.getHeight());
}

void CompactAudioProcessorEditor::mouseUp (const juce::MouseEvent&)
{
    setMenuVisible (false);
}

void CompactAudioProcessorEditor::resized()
{
    layout = EditorLayout::forWindow (getWidth(), getHeight());
    const auto s = layout.scale;

    sparkles.setBounds (layout.content);
    amountKnob.setBounds (layout.amountKnob);
    outputMeter.setBounds (layout.outputMeter);
    outputSlider.setBounds (layout.outputSlider);
    stereoSlider.setBounds (layout.stereoSlider);
    stereoCaption.setBounds (layout.stereoRow);
    stereoValueLabel.setBounds (layout.stereoValueLabel);
    menuButton.setBounds (layout.menuButton);

    setLabelFonts (fonts->getFont ("ProximaNova-Regular", "Proxima Nova", labelFontSize * s));

    updateButton.placeLeftOfMenuButton (layout.content.getPosition(), s);

    layoutMenu();
    bypassOverlay.setBounds (getLocalBounds());

    // The particles are blended over the background in one pass, and they need not be drawn
    // where the knob's disc covers them whatever they do.
    background.setPainter ([this] (juce::Graphics& g) { paintBackground (g); }, { layout.content.getWidth(), layout.content.getHeight() });
    sparkles.setBackground (layout.content.isEmpty() ? nullptr : &background);
    auto underKnob = amountKnob.getOpaqueArea();
    underKnob.offsetAll (amountKnob.getPosition() - sparkles.getPosition());
    sparkles.setHiddenArea (underKnob);

    if (sizeRestored)
        settingsFile->storeWindowSize ({ getWidth(), getHeight() });
}

void CompactAudioProcessorEditor::setLabelFonts (const juce::Font& font)
{
    for (auto* label : { &stereoCaption, &stereoValueLabel })
        if (label->getFont() != font)
            label->setFont (font);
}

void CompactAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto& content = layout.content;
    juce::RectangleList<int> margins (getLocalBounds());
    margins.subtract (content);
    g.setColour (palette.base0);
    g.fillRectList (margins);

    // While the particles show, they draw the background with them.
    if (content.isEmpty() || ! g.clipRegionIntersects (content))
        return;
    background.drawAt (g, content.getPosition());
}

void CompactAudioProcessorEditor::paintBackground (juce::Graphics& g) const
{
    const auto& content = layout.content;
    const BackgroundGradient gradients[] = {
        { 0.9894f, 0.0517f, 0.0161f, 0.9866f, palette.base0, palette.base400, 0.1f },
        { 0.7126f, 0.7422f, 1.3334f, 1.4795f, palette.base0.withAlpha (juce::uint8 { 0 }), palette.base500, 0.5f },
        { 0.3137f, -0.1402f, 0.4555f, 0.5235f, palette.brand.withAlpha (juce::uint8 { 0x1A }), palette.base0.withAlpha (juce::uint8 { 0 }), 0.5f },
    };

    // Everything behind the controls that does not move, drawn once per size and display scale
    // into an image that is opaque throughout: repainting it is then a copy, and no text is set again.
    g.fillAll (palette.base0);

    const auto w = static_cast<float> (content.getWidth());
    const auto h = static_cast<float> (content.getHeight());
    for (const auto& gradient : gradients)
    {
        g.setGradientFill (juce::ColourGradient (withOpacity (gradient.from, gradient.opacity), gradient.fromX * w, gradient.fromY * h,
                                                 withOpacity (gradient.to, gradient.opacity), gradient.toX * w, gradient.toY * h, false));
        g.fillAll();
    }

    g.setOrigin (-content.getPosition());
    const auto unit = static_cast<float> (content.getHeight()) / EditorLayout::designHeight;
    paintTitle (g, unit);
    paintMakerName (g, unit);
    paintStereoSymbols (g, unit);
}

void CompactAudioProcessorEditor::paintTitle (juce::Graphics& g, float unit) const
{
    const auto origin = layout.content.getPosition().toFloat();
    g.setFont (fonts->getFont ("Glory-ExtraBold", "Glory", titleFontSize * unit));
    g.setColour (palette.brand);
    g.drawText (title, juce::Rectangle<float> (origin.x, origin.y + titleTop * unit, EditorLayout::designWidth * unit, titleHeight * unit),
                juce::Justification::centred, false);
}

void CompactAudioProcessorEditor::paintMakerName (juce::Graphics& g, float unit) const
{
    const auto font = fonts->getFont ("ProximaNova-Regular", "Proxima Nova", makerFontSize * unit);
    const auto spacing = makerLetterSpacing * unit;

    auto totalWidth = spacing * static_cast<float> (makerName.length() - 1);
    for (const auto letter : makerName)
        totalWidth += textWidth (font, juce::String::charToString (letter));

    const auto& content = layout.content;
    auto x = static_cast<float> (content.getX()) + static_cast<float> (content.getWidth()) / 2.0f - totalWidth / 2.0f;
    const auto top = static_cast<float> (content.getY()) + makerTop * unit;

    g.setFont (font);
    g.setColour (scaledRgb (palette.base600, makerColourScale));
    for (const auto letter : makerName)
    {
        const auto text = juce::String::charToString (letter);
        const auto width = textWidth (font, text);
        g.drawText (text, juce::Rectangle<float> (x, top, width + 1.0f, makerHeight * unit), juce::Justification::centredLeft, false);
        x += width + spacing;
    }
}

void CompactAudioProcessorEditor::paintStereoSymbols (juce::Graphics& g, float unit) const
{
    const auto origin = layout.content.getPosition().toFloat();
    const auto diameter = symbolDiameter * unit;
    const auto top = origin.y + symbolTop * unit;
    // The symbols flank the stereo row, whose ends the slider's track spans.
    constexpr auto row = EditorLayout::stereoRowDesign;
    const float lefts[] = { row.x - stereoSymbolGap - symbolDiameter,
                            row.getRight() + stereoSymbolGap,
                            row.getRight() + stereoSymbolGap + stereoSymbolSpacing };

    g.setColour (palette.accent.withAlpha (symbolAlpha));
    for (const auto left : lefts)
        g.drawEllipse (origin.x + left * unit, top, diameter, diameter, stereoSymbolStroke * unit);
}

// Whether the window is minimised is a round trip to the X server on Linux: it is asked only when
// a step is due, and while the window shows, once a second.
void CompactAudioProcessorEditor::verticalBlank (double timeSeconds)
{
    if (framePacer.isStepDue (timeSeconds))
        frameCallback (timeSeconds, windowShowing.isShowing (*this, timeSeconds));
}

bool CompactAudioProcessorEditor::isAnythingMoving() const
{
    const auto particlesMove = sparkles.isVisible() && ! (sparkles.isAtRest() && particleTargets().amount <= 0.0f);
    // The meter rests at its floor only: a level above it may move with the next block.
    const auto levelDb = audioProcessor.getOutputLevelDb();
    const auto meterMoves = levelDb > vyre::dsp::minusInfinityDb || ! peakHold.isSettledAt (levelDb);
    return particlesMove || meterMoves || audioProcessor.wasBypassed() != lastBypassed || audioProcessor.wasHostPlaying() != lastHostPlaying;
}

// After a sleep the first step is timed as one frame, as after the window shows again.
void CompactAudioProcessorEditor::forgetFrameTiming()
{
    framePacer.restart();
    peakHold.forgetClock();
}

void CompactAudioProcessorEditor::frameCallback (double timeSeconds, bool showing)
{
    const auto elapsedSeconds = framePacer.nextStep (timeSeconds, showing);
    if (! elapsedSeconds.has_value())
        return;

    if (sparkles.isVisible())
        sparkles.advanceFrame (*elapsedSeconds, particleTargets());
    updateMeter (timeSeconds);
    updateBypassOverlay();
}

SparkleComponent::Targets CompactAudioProcessorEditor::particleTargets() const
{
    return SparkleComponent::Targets::fromProcessor (audioProcessor.wasBypassed(), audioProcessor.getInputLevelDb(),
                                                     amountValue.load (std::memory_order_relaxed),
                                                     stereoValue.load (std::memory_order_relaxed));
}

void CompactAudioProcessorEditor::updateMeter (double timeSeconds)
{
    const auto hostPlaying = audioProcessor.wasHostPlaying();
    if (hostPlaying && ! lastHostPlaying)
    {
        peakHold.reset();
        outputMeter.reset();
        outputMeter.repaint();
    }
    lastHostPlaying = hostPlaying;

    const auto levelDb = audioProcessor.getOutputLevelDb();
    outputMeter.setLevels (levelDb, vyre::dsp::minusInfinityDb, peakHold.advance (levelDb, timeSeconds));
    outputMeter.repaintChanges();
}

void CompactAudioProcessorEditor::updateBypassOverlay()
{
    const auto bypassed = audioProcessor.wasBypassed();
    if (bypassed == lastBypassed)
        return;

    lastBypassed = bypassed;
    bypassOverlay.setVisible (bypassed);
    if (bypassed)
        bypassOverlay.toFront (false);
}
} // namespace vyre
