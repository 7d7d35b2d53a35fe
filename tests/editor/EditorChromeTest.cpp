// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/HostBypassOverlay.h"
#include "editor/InvisibleCorner.h"
#include "editor/MenuButtonLookAndFeel.h"
#include "editor/UpdateButton.h"
#include "support/SynthesisedMouse.h"
#include "visuals/Palette.h"

#include <gtest/gtest.h>

namespace vyre
{
namespace
{
using vyre::test::mouseEventAt;

juce::Image paintToImage (juce::Component& component, juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (background);
    component.paintEntireComponent (g, false);
    return image;
}

// Red, green and blue within a tolerance, whatever the alpha.
void expectColourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance);
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance);
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance);
}

bool isFullyTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

TEST (MenuButtonLookAndFeelTest, DrawsThreeDotsScaledByTheButtonHeightAndNoBackground)
{
    MenuButtonLookAndFeel lookAndFeel;
    juce::TextButton button (juce::String::fromUTF8 ("\xe2\x8b\xae"));
    button.setLookAndFeel (&lookAndFeel);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
    const auto dotColour = Palette::shared().accentDarker;

    for (const int size : { 40, 80 })
    {
        button.setSize (size, size);
        const auto image = paintToImage (button);
        const auto a = static_cast<float> (size) / 40.0f;
        const auto centreX = juce::roundToInt (static_cast<float> (size) / 2.0f - 0.5f);

        // Dot centres at 1.5 a, 11.5 a and 21.5 a: the top dot is cut by the button's top edge.
        for (const auto centreY : { 1.5f, 11.5f, 21.5f })
            EXPECT_EQ (image.getPixelAt (centreX, static_cast<int> (centreY * a)), dotColour) << size << ", dot at " << centreY;

        // Beside the dots, between them and under them (x in widths, y in a): nothing, not even the button colour.
        for (const auto& [x, y] : { std::pair { 0.1f, 1.5f }, { 0.5f, 6.5f }, { 0.0f, 21.5f }, { 0.5f, 32.0f } })
            EXPECT_EQ (image.getPixelAt (static_cast<int> (x * static_cast<float> (size)), static_cast<int> (y * a)).getAlpha(), 0)
                << size << " at " << x << ", " << y;
    }

    button.setLookAndFeel (nullptr);
}

TEST (InvisibleCornerTest, DrawsNothingAndStillResizes)
{
    juce::Component editor;
    editor.setSize (400, 286);
    juce::ResizableCornerComponent corner (&editor, nullptr);
    corner.setSize (16, 16);

    // The framework's own corner draws its grip.
    EXPECT_FALSE (isFullyTransparent (paintToImage (corner)));

    InvisibleCorner lookAndFeel;
    corner.setLookAndFeel (&lookAndFeel);
    EXPECT_TRUE (isFullyTransparent (paintToImage (corner)));

    const juce::Point<float> grip { 8.0f, 8.0f };
    const auto dragged = grip + juce::Point<float> { 100.0f, 72.0f };
    juce::Component& mouseTarget = corner;
    mouseTarget.mouseDown (mouseEventAt (corner, grip));
    mouseTarget.mouseDrag (mouseEventAt (corner, dragged, grip));
    mouseTarget.mouseUp (mouseEventAt (corner, dragged, grip));
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 500, 358));

    corner.setLookAndFeel (nullptr);
}

TEST (HostBypassOverlayTest, VeilsTheEditorInGreyAndLetsClicksThrough)
{
    juce::Component editor;
    editor.setSize (200, 100);
    editor.setVisible (true);
    juce::TextButton control;
    control.setBounds (20, 20, 60, 30);
    editor.addAndMakeVisible (control);

    HostBypassOverlay overlay;
    EXPECT_FALSE (overlay.isVisible());
    overlay.setBounds (editor.getLocalBounds());
    editor.addChildComponent (overlay);
    overlay.setVisible (true);
    overlay.toFront (false);

    // White under black at alpha 0x33 gives 204; grey 128 at alpha 0x73 over that gives 170.
    const auto veiled = paintToImage (overlay, juce::Colours::white).getPixelAt (100, 50);
    for (const auto channel : { veiled.getRed(), veiled.getGreen(), veiled.getBlue() })
        EXPECT_NEAR (channel, 170, 1);

    EXPECT_EQ (editor.getComponentAt (40, 30), &control);
    EXPECT_EQ (editor.getComponentAt (150, 80), &editor);
}
// An editor-sized parent: 1068 pixels high, so one design unit is one pixel.
class UpdateButtonTest : public testing::Test
{
protected:
    UpdateButtonTest()
    {
        editor.setSize (1493, 1068);
        editor.addChildComponent (button);
        button.setColour (juce::TextButton::buttonColourId, palette.base0);
        button.setColour (juce::TextButton::textColourOffId, palette.brand);
    }

    juce::Image paintButton (bool highlighted)
    {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        button.paintButton (g, highlighted, false);
        return image;
    }

    const Palette& palette = Palette::shared();
    juce::Component editor;
    UpdateButton button;
};

TEST_F (UpdateButtonTest, StartsHiddenAndShowsTheVersionLeftOfTheMenuButton)
{
    EXPECT_FALSE (button.isVisible());
    EXPECT_EQ (button.getTitle(), "Available update");

    button.showVersion ("1.0.2");
    EXPECT_TRUE (button.isVisible());
    EXPECT_EQ (button.getButtonText(), "Update to version 1.0.2");

    // Right edge 20 units left of the menu button at 1450; top 3.5 units above its top at 22, 30 high.
    button.placeLeftOfMenuButton ({ 0, 0 }, 1.0f);
    EXPECT_EQ (button.getRight(), 1430);
    EXPECT_EQ (button.getY(), 18);
    EXPECT_EQ (button.getBottom(), 49);
    const auto shortWidth = button.getWidth();
    EXPECT_GT (shortWidth, 20 + 100);

    button.showVersion ("10.20.300");
    button.placeLeftOfMenuButton ({ 0, 0 }, 1.0f);
    EXPECT_GT (button.getWidth(), shortWidth);

    // Half the scale, in a design area that starts at (100, 7).
    button.placeLeftOfMenuButton ({ 100, 7 }, 0.5f);
    EXPECT_EQ (button.getRight(), 100 + 715);
    EXPECT_EQ (button.getY(), 7 + 9);
    EXPECT_EQ (button.getBottom(), 7 + 25);
}

TEST_F (UpdateButtonTest, PaintsATranslucentBackgroundAnOutlineAndTheText)
{
    button.showVersion ("1.0.2");
    button.placeLeftOfMenuButton ({ 0, 0 }, 1.0f);

    // Clear of the outline and the text: the background alone.
    const juce::Point<int> background { 4, button.getHeight() / 2 };
    const auto idle = paintButton (false).getPixelAt (background.x, background.y);
    EXPECT_EQ (idle.getAlpha(), 0xBF);
    expectColourNear (idle, palette.base0, 3);

    const auto hovered = paintButton (true).getPixelAt (background.x, background.y);
    EXPECT_EQ (hovered.getAlpha(), 0x1F);
    // Premultiplied at alpha 0x1F, the colour keeps only about five bits per channel.
    expectColourNear (hovered, palette.brand, 8);

    const auto image = paintButton (false);
    EXPECT_EQ (image.getPixelAt (button.getWidth() / 2, 0), palette.brand);

    int textPixels = 0;
    for (int x = 12; x < button.getWidth() - 12; ++x)
        textPixels += image.getPixelAt (x, button.getHeight() / 2).getAlpha() == 0xFF ? 1 : 0;
    EXPECT_GT (textPixels, 10);
}
} // namespace
} // namespace vyre
