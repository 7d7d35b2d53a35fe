// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/UpdateButton.h"

#include "editor/BrowserLauncher.h"
#include "editor/EditorLayout.h"
#include "editor/MakerWebsite.h"

#include <algorithm>
#include <cmath>

namespace vyre
{
namespace
{
constexpr const char* textPrefix = "Update to version ";

// In design units of the editor.
constexpr float outlineWidth = 1.25f;
constexpr float minimumOutlineWidthPx = 1.0f;
constexpr float cornerRadius = 4.0f;
constexpr float fontHeight = 20.0f;
constexpr float textSideInset = 10.0f;
constexpr float gapToMenuButton = 20.0f;
constexpr float textPadding = 20.0f;
constexpr float raiseAboveMenuButton = 3.5f;
constexpr float buttonHeight = 30.0f;

constexpr juce::uint8 highlightAlpha = 0x1F;
constexpr juce::uint8 backgroundAlpha = 0xBF;
} // namespace

UpdateButton::UpdateButton()
{
    setVisible (false);
    setTitle ("Available update");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    onClick = [] { BrowserLauncher::open (MakerWebsite::downloadPage()); };
}

void UpdateButton::showVersion (const juce::String& version)
{
    setButtonText (textPrefix + version);
    setVisible (true);
}

juce::Font UpdateButton::textFont() const
{
    const auto height = fontHeight * designScale;
    return fonts->getFont ("Rubik-Medium", "Rubik", height).withHeight (height);
}

void UpdateButton::placeLeftOfMenuButton (juce::Point<int> contentOrigin, float scale)
{
    designScale = scale;
    const auto textWidth = juce::GlyphArrangement::getStringWidth (textFont(), getButtonText());
    constexpr auto menuButton = EditorLayout::menuButtonDesign;
    const auto x0 = static_cast<float> (contentOrigin.x);
    const auto y0 = static_cast<float> (contentOrigin.y);

    const auto right = x0 + (menuButton.x - gapToMenuButton) * designScale;
    const auto left = right - (textPadding * designScale + textWidth);
    const auto top = y0 + (menuButton.y - raiseAboveMenuButton) * designScale;
    const auto bottom = top + buttonHeight * designScale;

    setBounds (juce::Rectangle<int>::leftTopRightBottom (static_cast<int> (std::floor (left)),
                                                         static_cast<int> (std::floor (top)),
                                                         static_cast<int> (std::ceil (right)),
                                                         static_cast<int> (std::ceil (bottom))));
}

void UpdateButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto s = designScale;
    const auto strokeWidth = std::max (outlineWidth * s, minimumOutlineWidthPx);
    const auto corner = cornerRadius * s;
    const auto textColour = findColour (juce::TextButton::textColourOffId);
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (shouldDrawButtonAsHighlighted ? textColour.withAlpha (highlightAlpha)
                                               : findColour (juce::TextButton::buttonColourId).withAlpha (backgroundAlpha));
    g.fillRoundedRectangle (bounds, corner);

    g.setColour (textColour);
    g.drawRoundedRectangle (bounds.reduced (strokeWidth / 2.0f), corner, strokeWidth);

    g.setFont (textFont());
    g.drawText (getButtonText(), bounds.reduced (textSideInset * s, 0.0f), juce::Justification::centred, true);
}
} // namespace vyre
