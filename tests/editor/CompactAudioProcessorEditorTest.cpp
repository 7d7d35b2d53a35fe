// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/CompactAudioProcessorEditor.h"
#include "plugin/VyreProcessor.h"
#include "plugin/Parameters.h"
#include "support/MessageDelivery.h"
#include "support/ProcessorDriving.h"
#include "support/SynthesisedMouse.h"
#include "testkit/TemporaryHome.h"
#include "visuals/SparkleComponent.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace vyre
{
namespace
{
namespace id = vyre::ParameterIds;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// Frames a little slower than the editor's 30 per second, so that every one of them is a step.
constexpr double frameSeconds = 0.04;

// A host's transport that is either stopped or playing.
class Transport final : public juce::AudioPlayHead
{
public:
    // Only the playing flag is filled in. Every other field of the position is left unset.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (playing);
        return position;
    }

    bool playing = false;
};

// What a host hears from the plug-in about its parameters.
class HostRecorder final : public juce::AudioProcessorListener
{
public:
    // Records the parameter index rather than the value, so the drag test can check that every
    // event concerns the amount.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.push_back ("set " + juce::String (index)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ("begin " + juce::String (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ("end " + juce::String (index)); }

    std::vector<juce::String> events;
};

class EditorTest : public testing::Test
{
protected:
    EditorTest()
    {
        // The play head is attached before prepareToPlay and detached only after the editor is
        // closed, so the processor never holds a pointer to the transport after it is gone.
        processor.setPlayHead (&transport);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    ~EditorTest() override
    {
        closeEditor();
        processor.setPlayHead (nullptr);
    }

    CompactAudioProcessorEditor& openEditor()
    {
        // The processor owns no editor here: the fixture keeps it in its own unique_ptr. The cast
        // works because the processor is built with CompactAudioProcessorEditor::create.
        editor.reset (dynamic_cast<CompactAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        return *editor;
    }

    void closeEditor()
    {
        if (editor == nullptr)
            return;
        // The processor is told about the deletion first, so it drops its pointer to the editor
        // before the editor is freed.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    template <typename ComponentType>
    ComponentType& child (std::function<bool (ComponentType&)> matches = [] (ComponentType&) { return true; })
    {
        // Searches only the editor's direct children and returns the first one that matches. It
        // throws if none does, which gtest reports as a failure.
        for (auto* component : editor->getChildren())
            if (auto* candidate = dynamic_cast<ComponentType*> (component))
                if (matches (*candidate))
                    return *candidate;
        throw std::runtime_error ("no such child");
    }

    juce::Slider& sliderTitled (const juce::String& title)
    {
        return child<juce::Slider> ([&title] (juce::Slider& slider) { return slider.getTitle() == title; });
    }

    juce::Label& stereoValueLabel()
    {
        // Picks out the stereo readout as the direct-child label that can be edited on a double
        // click.
        return child<juce::Label> ([] (juce::Label& label) { return label.isEditableOnDoubleClick(); });
    }

    void processBlock (float amplitude)
    {
        auto block = vyre::test::makeSine (2, blockSize, sampleRate, 440.0, amplitude);
        vyre::test::process (processor, block);
    }

    void setParameter (const char* parameterId, float value) { vyre::test::setParameter (processor, parameterId, value); }

    // Calls the editor's frame step directly with an explicit time, so the tests control the
    // clock.
    void frameAt (double seconds) { editor->frameCallback (seconds, true); }

    // Blocks of one amplitude, each followed by the next frame callback.
    void framesOf (int frames, float amplitude)
    {
        // Each frame processes one block at the given amplitude, then advances the clock by 0.04 s
        // before the next one.
        for (int frame = 0; frame < frames; ++frame, playedSeconds += frameSeconds)
        {
            processBlock (amplitude);
            frameAt (playedSeconds);
        }
    }

    // The clock starts at 1.0 s and keeps running across calls to framesOf.
    double playedSeconds = 1.0;

    // Declared first, so it is created before the processor and editor and removed after them. The
    // settings tests read and write EditorSettings::defaultFile() during that time.
    vyre::test::TemporaryHome home;
    VyreProcessor processor { CompactAudioProcessorEditor::create };
    Transport transport;
    std::unique_ptr<CompactAudioProcessorEditor> editor;
};

TEST_F (EditorTest, OpensAtTheDefaultSizeWithTheKnobAtItsDesignPlace)
{
    auto& window = openEditor();

    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 800, 572));
    // The knob is 353 pixels square, and its centre at x 223 + 176.5 = 399.5 sits in the middle of
    // the 800-pixel window.
    EXPECT_EQ (sliderTitled ("Vyre amount").getBounds(), juce::Rectangle<int> (223, 96, 353, 353));
    EXPECT_TRUE (window.isResizable());
    EXPECT_NEAR (window.getConstrainer()->getFixedAspectRatio(), 1.39794, 1.0e-5);
}

TEST_F (EditorTest, WindowTwiceAsWideAsHighCentresTheDesignBetweenPlainMargins)
{
    auto& window = openEditor();
    window.setSize (1400, 700);

    const auto knob = sliderTitled ("Vyre amount").getBounds();
    // At a height of 700 the design is about 700 × 1.39794 ≈ 979 pixels wide and centred. It spans
    // roughly x 211 to 1189, so the sampled pixels at x 200 and 1210 lie just inside the plain
    // margins.
    EXPECT_LE (std::abs (knob.getCentreX() - 700), 1);
    EXPECT_EQ (knob.getHeight(), 433);

    const auto image = window.createComponentSnapshot (window.getLocalBounds());
    const auto base0 = Palette::shared().base0;
    for (const auto x : { 5, 200, 1210, 1395 })
        EXPECT_EQ (image.getPixelAt (x, 350).getARGB(), base0.getARGB()) << "margin pixel at x " << x;
}

TEST_F (EditorTest, HostForcedSizesKeepEveryWidthTheHostOffersAtTheDesignProportions)
{
    // What an LV2 host's window asks of the editor, step by step: the framework's LV2 wrapper
    // hands each size to setBoundsConstrained at the origin.
    struct Step
    {
        int offeredWidth, offeredHeight;
        juce::Rectangle<int> kept;
    };
    // Too wide an offer keeps the height and centres the design: 675 × 1.39794 ≈ 944 wide, at x
    // (1400 − 944) / 2 = 228. Going back to 1400 × 1001 must give the full width again, not a
    // width shifted by a pixel of rounding.
    const Step steps[] = {
        { 1400, 1001, { 0, 0, 1400, 1001 } },
        { 1400, 675, { 228, 0, 944, 675 } },  // too wide: centred at the height offered
        { 1400, 1001, { 0, 0, 1400, 1001 } }, // and back, not 1399 wide at x = 1
        { 1000, 715, { 0, 0, 1000, 715 } },
        { 1399, 1001, { 0, 0, 1399, 1001 } },
        { 800, 572, { 0, 0, 800, 572 } },
    };

    auto& window = openEditor();
    for (const auto& step : steps)
    {
        window.setBoundsConstrained ({ step.offeredWidth, step.offeredHeight });
        EXPECT_EQ (window.getBounds(), step.kept) << step.offeredWidth << " x " << step.offeredHeight;
        // Every size the window keeps is saved straight away, not only when the editor closes.
        EXPECT_EQ (EditorSettings (EditorSettings::defaultFile()).getSavedWindowSize(),
                   (EditorSettings::WindowSize { step.kept.getWidth(), step.kept.getHeight() }));
    }
}

TEST_F (EditorTest, SavedSizeIsRestoredAndEveryLaterResizeSaved)
{
    struct SavedSize
    {
        int width, height;
        juce::Rectangle<int> opened;
    };
    // A saved size off the design proportions, 1000 × 700, opens at the default 800 × 572. Sizes
    // on the proportions open as saved, however small or large.
    const SavedSize cases[] = {
        { 1000, 715, { 1000, 715 } },
        { 1000, 700, { 800, 572 } },
        { 349, 250, { 349, 250 } },
        { 1920, 1373, { 1920, 1373 } },
    };

    for (const auto& saved : cases)
    {
        EditorSettings (EditorSettings::defaultFile()).storeWindowSize ({ saved.width, saved.height });
        auto& window = openEditor();
        EXPECT_EQ (window.getLocalBounds(), saved.opened) << saved.width << " x " << saved.height;

        // The window is resized before closing, so the settings must hold 1200 × 858 whatever size
        // it opened at.
        window.setSize (1200, 858);
        closeEditor();
        EXPECT_EQ (EditorSettings (EditorSettings::defaultFile()).getSavedWindowSize(), (EditorSettings::WindowSize { 1200, 858 }));
    }
}

TEST_F (EditorTest, OpeningDoesNotWriteTheSettingsFile)
{
    openEditor();
    closeEditor();
    // Just opening and closing at the default size must create no settings file at all.
    EXPECT_FALSE (EditorSettings::defaultFile().existsAsFile());
}

TEST_F (EditorTest, HostAutomationMovesTheControls)
{
    openEditor();

    setParameter (id::vyreAmount, 0.42f);
    setParameter (id::outputTrimDb, -6.0f);
    setParameter (id::microPitchMacro, 65.0f);

    // An amount of 0.42 shows as 42 on the knob. The trim shows in dB as set, and the macro shows
    // both on its slider and as "65%".
    EXPECT_DOUBLE_EQ (sliderTitled ("Vyre amount").getValue(), 42.0);
    EXPECT_NEAR (sliderTitled ("Output gain").getValue(), -6.0, 1.0e-6);
    EXPECT_NEAR (sliderTitled ("Stereo").getValue(), 65.0, 1.0e-6);
    EXPECT_EQ (stereoValueLabel().getText(), "65%");
}

TEST_F (EditorTest, TypedStereoValuesSetTheSliderAndTheParameter)
{
    openEditor();
    auto& label = stereoValueLabel();
    auto& slider = sliderTitled ("Stereo");
    EXPECT_EQ (label.getText(), "20%");

    struct Typed
    {
        const char* text;
        double value;
        const char* shown;
    };
    // The cases run in order. "abc" is rejected and keeps the 35 typed just before it, while 7.5
    // is taken exactly but shown rounded to "8%".
    const Typed cases[] = { { "35%", 35.0, "35%" }, { "abc", 35.0, "35%" }, { "7.5", 7.5, "8%" } };

    auto& stereo = *processor.getPublicParameters().getRawParameterValue (id::microPitchMacro);
    for (const auto& typed : cases)
    {
        label.showEditor();
        ASSERT_NE (label.getCurrentTextEditor(), nullptr);
        label.getCurrentTextEditor()->setText (typed.text, false);
        label.hideEditor (false);
        // Pending messages are delivered before the checks, so updates that travel through the
        // message queue are included.
        vyre::test::deliverPendingMessages();

        EXPECT_NEAR (slider.getValue(), typed.value, 1.0e-6) << typed.text;
        EXPECT_NEAR (stereo.load(), typed.value, 1.0e-6) << typed.text;
        EXPECT_EQ (label.getText(), typed.shown) << typed.text;
    }
}

TEST_F (EditorTest, DragOnTheAmountKnobReachesTheHostAsOneGesture)
{
    openEditor();
    HostRecorder host;
    processor.addListener (&host);

    auto& knob = sliderTitled ("Vyre amount");
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown (vyre::test::mouseEventAt (knob, centre));
    for (const auto dy : { -15.0f, -30.0f, -45.0f })
        knob.mouseDrag (vyre::test::mouseEventAt (knob, centre.translated (0.0f, dy), centre));
    knob.mouseUp (vyre::test::mouseEventAt (knob, centre.translated (0.0f, -45.0f), centre));
    processor.removeListener (&host);

    // Compares by index, so every event must belong to the amount and to no other parameter.
    const auto amountIndex = processor.getPublicParameters().getParameter (id::vyreAmount)->getParameterIndex();
    ASSERT_GE (host.events.size(), 3u);
    EXPECT_EQ (host.events.front(), "begin " + juce::String (amountIndex));
    EXPECT_EQ (host.events.back(), "end " + juce::String (amountIndex));
    for (size_t i = 1; i + 1 < host.events.size(); ++i)
        EXPECT_EQ (host.events[i], "set " + juce::String (amountIndex));
    EXPECT_GT (processor.getPublicParameters().getRawParameterValue (id::vyreAmount)->load(), 0.0f);
}

TEST_F (EditorTest, BypassOverlayShowsWhileTheProcessorIsBypassed)
{
    auto& window = openEditor();
    auto& overlay = child<CompactAudioProcessorEditor::HostBypassOverlay>();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getBounds(), window.getLocalBounds());

    setParameter (id::bypass, 1.0f);
    // The overlay only appears after a processed block and then a frame. Setting the parameter
    // alone is not enough.
    processBlock (0.1f);
    frameAt (1.0);
    EXPECT_TRUE (overlay.isVisible());
    const auto& children = window.getChildren();
    // Every child above the overlay in z-order must be always on top.
    for (auto index = children.indexOf (&overlay) + 1; index < children.size(); ++index)
        EXPECT_TRUE (children[index]->isAlwaysOnTop()) << "only the resize corner stays above the overlay";
    bool overlayTakesClicks = true, childrenTakeClicks = true;
    overlay.getInterceptsMouseClicks (overlayTakesClicks, childrenTakeClicks);
    EXPECT_FALSE (overlayTakesClicks) << "the controls under it stay usable";

    setParameter (id::bypass, 0.0f);
    processBlock (0.1f);
    frameAt (1.0 + frameSeconds);
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (EditorTest, MeterHoldsThePeakAndClearsWhenTheHostStartsPlaying)
{
    openEditor();
    auto& meter = child<vyre::MeterComponent>();

    framesOf (10, 0.5f);
    const auto loudReadout = meter.getMaximumReadoutDb();
    EXPECT_GT (loudReadout, -10.0f);

    // One second of silence: the level falls, the peak dot stays on the loud row.
    framesOf (25, 0.0f);
    // Rows are indexed by the readout's dB rounded and negated. For example, a readout of -6.2 dB
    // marks row 6 as the held peak.
    const auto loudRow = static_cast<size_t> (std::round (-loudReadout));
    EXPECT_EQ (meter.getRowStates()[loudRow], vyre::MeterComponent::dotPeakOrOver);
    EXPECT_LT (processor.getOutputLevelDb(), loudReadout - 3.0f);

    // Long silence, then the host starts playing: the readout no longer shows the old maximum.
    framesOf (300, 0.0f);
    EXPECT_FLOAT_EQ (meter.getMaximumReadoutDb(), loudReadout);
    transport.playing = true;
    framesOf (1, 0.0f);
    EXPECT_EQ (meter.getReadoutText(), "-inf");
    EXPECT_EQ (std::count (meter.getRowStates().begin(), meter.getRowStates().end(), vyre::MeterComponent::dotPeakOrOver), 0);
}

TEST_F (EditorTest, NothingMovesOnceTheSoundAndTheHeldPeakHaveSettledAtMixZero)
{
    auto& window = openEditor();
    setParameter (id::vyreAmount, 0.0f);

    // The level falls to the floor; the held peak stays two seconds, then falls at 15 dB a second.
    framesOf (5, 0.5f);
    EXPECT_TRUE (window.isAnythingMoving());
    framesOf (100, 0.0f);
    EXPECT_TRUE (window.isAnythingMoving());
    framesOf (400, 0.0f);
    EXPECT_FALSE (window.isAnythingMoving());

    // A level arrives, the amount moves, the host bypasses or starts playing: each wakes it.
    struct Change
    {
        const char* name;
        std::function<void()> make;
        std::function<void()> undo;
    };
    // Each change must wake the window, and its undo must bring it back to rest before the next
    // change is tried. A level needs 500 silent frames, twenty seconds, to settle again.
    const Change changes[] = {
        { "level", [&] { processBlock (0.1f); }, [&] { framesOf (500, 0.0f); } },
        { "amount", [&] { setParameter (id::vyreAmount, 0.5f); }, [&] { setParameter (id::vyreAmount, 0.0f); framesOf (2, 0.0f); } },
        { "bypass", [&] { setParameter (id::bypass, 1.0f); processBlock (0.0f); }, [&] { framesOf (2, 0.0f); } },
        { "transport", [&] { transport.playing = true; processBlock (0.0f); }, [&] { framesOf (2, 0.0f); } },
    };
    for (const auto& change : changes)
    {
        change.make();
        EXPECT_TRUE (window.isAnythingMoving()) << change.name;
        change.undo();
        EXPECT_FALSE (window.isAnythingMoving()) << change.name;
    }
}

TEST_F (EditorTest, MenuFollowsTheMenuButtonWhenTheWindowResizes)
{
    auto& window = openEditor();
    auto& menu = child<DropdownMenuComponent>();
    auto& menuButton = child<juce::TextButton> ([] (juce::TextButton& button) { return button.getTitle() == "Vyre menu"; });
    EXPECT_FALSE (menu.isVisible());

    window.setMenuVisible (true);
    EXPECT_TRUE (menu.isVisible());
    const auto rightGap = menuButton.getRight() - menu.getRight();

    window.setSize (1200, 858);
    EXPECT_TRUE (menu.isVisible());
    EXPECT_GT (menu.getRight(), 900);
    // The gap between the menu's and the button's right edges scales with the window: 1200 / 800 =
    // 1.5 times its earlier size, within 2 pixels.
    EXPECT_NEAR (menuButton.getRight() - menu.getRight(), rightGap * 1200.0 / 800.0, 2.0);

    // A mouse release elsewhere on the window closes the menu.
    window.mouseUp (vyre::test::mouseEventAt (window, { 100.0f, 100.0f }));
    EXPECT_FALSE (menu.isVisible());
}
TEST_F (EditorTest, RepaintingWhereTheParticlesMovedGivesTheWholeWindow)
{
    // Silence keeps the meter still, so the particles are all that moves.
    auto& window = openEditor();
    const auto& sparkles = child<SparkleComponent>();
    setParameter (id::vyreAmount, 0.5f);
    const auto paintWindow = [&window] (juce::Image& image, const juce::RectangleList<int>& clip)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (clip);
        window.paintEntireComponent (g, true);
    };

    auto seconds = 1.0;
    const auto step = [&]
    {
        processBlock (0.0f);
        frameAt (seconds += frameSeconds);
    };
    // 60 frames, 2.4 seconds, at amount 0.5 before the particles are required to be alive.
    for (int frame = 0; frame < 60; ++frame)
        step();
    ASSERT_TRUE (sparkles.hasLiveParticles());

    // Tiles where the particles' layer changed by no more than its smallest steps are left as they
    // were composed, so the window drawn that way stays within twice that step of the whole one.
    juce::Image shown (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
    paintWindow (shown, window.getLocalBounds());
    auto leftAnyTile = false;
    for (int frame = 0; frame < 20; ++frame)
    {
        step();
        juce::RectangleList<int> repainted;
        for (const auto& area : sparkles.getRepaintedAreas())
            repainted.add (area + sparkles.getPosition());
        paintWindow (shown, repainted);

        juce::Image whole (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
        paintWindow (whole, window.getLocalBounds());
        const juce::Image::BitmapData expected (whole, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData actual (shown, juce::Image::BitmapData::readOnly);
        auto largest = 0;
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int byte = 0; byte < 4 * whole.getWidth(); ++byte)
                largest = std::max (largest, std::abs (expected.getLinePointer (y)[byte] - actual.getLinePointer (y)[byte]));
        ASSERT_LE (largest, 2 * SparkleCanvas::unrepaintedLayerChange) << "frame " << frame;
        leftAnyTile = leftAnyTile || largest > 0;
    }
    // At least one frame must differ from the full repaint; otherwise no tile was ever left
    // unrepainted and the tolerance above would not have been tested.
    EXPECT_TRUE (leftAnyTile);
}
} // namespace
} // namespace vyre
