// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/DropdownMenuComponent.h"

#include "editor/EditorLayout.h"
#include "plugin/PluginIdentity.h"
#include "visuals/Palette.h"

#include <algorithm>

namespace vyre
{
namespace
{
// The panel's layout in design units.
constexpr float shadowMargin = 36.0f;
// The vertical constants below add up in contentHeightFor: with four items the panel is 8 + 4 × 45
// + 12 + 20 + 18 + 22 = 260 units tall, and every item row is 202 units wide inside the 218-unit
// panel, 8 units in from each side.
constexpr float panelWidth = 218.0f;
constexpr float panelCornerRadius = 8.0f;
constexpr float firstItemY = 8.0f;
constexpr float itemX = 8.0f;
constexpr float itemWidth = 202.0f;
constexpr float itemHeight = 37.0f;
// Each item takes 45 units of height, its 37-unit row plus an 8-unit gap before the next.
constexpr float itemStep = 45.0f;
constexpr float separatorRoom = 12.0f;
constexpr float separatorOffset = 4.0f;
constexpr float footerGap = 20.0f;
constexpr float footerSeparatorAboveVersion = 18.0f;
constexpr float versionX = 16.0f;
constexpr float versionWidth = 175.0f;
constexpr float versionHeight = 18.0f;
constexpr float bottomRoom = 22.0f;

// The panel's shadow, in design units.
constexpr float shadowRadius = 24.0f;
constexpr float shadowOffsetX = 2.0f;
constexpr float shadowOffsetY = 6.0f;

// Items, in design units.
constexpr float hoverCornerRadius = 4.0f;
constexpr float itemFontHeight = 20.0f;
constexpr float textInset = 8.0f;
constexpr float textRoomForMark = 40.0f;
constexpr float versionFontHeight = 18.0f;

// The tick box, in design units relative to the box.
constexpr float tickBoxSize = 16.0f;
constexpr float tickBoxFromRight = 24.0f;
constexpr float tickBoxCornerRadius = 3.0f;
constexpr float tickStrokeWidth = 1.3f;
// The tick's three corners, in units from the tick box's top-left corner, multiplied by the
// current scale when drawn.
const juce::Point<float> tickPoints[] = { { 4.0f, 8.0f }, { 7.5f, 11.3f }, { 12.5f, 5.2f } };

// The link icons: a 17-unit box; each icon is designed on its own square.
constexpr float iconBoxSize = 17.0f;
constexpr float iconBoxFromRight = 25.0f;
constexpr float userGuideIconDesignSize = 14.625f;
constexpr float userGuideIconInset = 1.6875f;
constexpr float websiteIconDesignSize = 15.1889f;

// A question mark in a ring, on a 14.625-unit square.
constexpr const char* userGuideIconPath =
    "M7.3125 0A7.3125 7.3125 0 1 0 7.3125 14.625A7.3125 7.3125 0 1 0 7.3125 0Z"
    "M7.3125 1.35A5.9625 5.9625 0 1 1 7.3125 13.275A5.9625 5.9625 0 1 1 7.3125 1.35Z"
    "M4.75 5.55C4.75 4.05 5.85 3.05 7.35 3.05C8.85 3.05 9.95 4 9.95 5.35C9.95 6.5 9.2 7.05 8.5 7.5"
    "C7.95 7.85 7.95 8.1 7.95 8.95L6.7 8.95C6.7 7.75 6.95 7.25 7.75 6.7C8.35 6.3 8.7 6 8.7 5.4"
    "C8.7 4.75 8.15 4.25 7.35 4.25C6.5 4.25 6 4.8 6 5.55Z"
    "M7.325 9.9A0.85 0.85 0 1 1 7.325 11.6A0.85 0.85 0 1 1 7.325 9.9Z";

// A mouse pointer, on a 15.1889-unit square.
constexpr const char* websiteIconPath =
    "M2.6 0.8L2.6 13.3L5.75 10.35L7.95 14.6L10.15 13.5L7.95 9.3L12.3 9.3Z";

juce::Path parseIcon (const char* svgPathData)
{
    auto path = juce::Drawable::parseSVGPath (svgPathData);
    // Even-odd filling turns nested subpaths, such as the inner circle of the ring, into holes
    // instead of filling them solid.
    path.setUsingNonZeroWinding (false);
    return path;
}

} // namespace

// Items are kept in this order and resized() lays them out the same way; toggles match callbacks
// by their text, so wetOnlyText and particleEffectsText must stay unique among the items.
DropdownMenuComponent::DropdownMenuComponent()
    : items { { wetOnlyText, ItemKind::toggle, Action::officialWebsite, false, {} },
              { particleEffectsText, ItemKind::toggle, Action::officialWebsite, true, {} },
              { "Official website", ItemKind::action, Action::officialWebsite, false, {} },
              { "User guide", ItemKind::action, Action::userGuide, false, {} } }
{
    // The menu starts hidden; the editor shows it when it is opened.
    setVisible (false);
}

// The panel's height in design units, without the shadow margin, for numItems rows plus one
// separator gap and the version footer.
float DropdownMenuComponent::contentHeightFor (int numItems)
{
    return firstItemY + itemStep * static_cast<float> (numItems) + separatorRoom + footerGap
           + footerSeparatorAboveVersion + bottomRoom;
}

// Changes every toggle item whose text matches; action items and unknown texts are left alone, so
// a name that matches nothing does nothing.
void DropdownMenuComponent::setItemTicked (const juce::String& itemText, bool ticked)
{
    for (auto& item : items)
        if (item.kind == ItemKind::toggle && item.text == itemText)
            item.ticked = ticked;
}

// False when no toggle item has this text.
bool DropdownMenuComponent::isItemTicked (const juce::String& itemText) const
{
    return std::any_of (items.begin(), items.end(), [&itemText] (const MenuItem& item)
                        { return item.kind == ItemKind::toggle && item.text == itemText && item.ticked; });
}

void DropdownMenuComponent::placeUnderMenuButton (juce::Rectangle<int> menuButtonBounds, int contentHeight)
{
    // The menu is drawn at 0.82758623 of twice the editor's design scale.
    constexpr float menuToDesignScale = 2.0f * 0.82758623f;
    constexpr float minimumScale = 0.01f;
    constexpr float panelRightFromButtonRight = 12.0f;
    constexpr float panelTopBelowButtonTop = 48.0f;

    // unit is the editor's pixels per design unit, and k is the menu's own scale, kept above 0.01
    // so a tiny editor cannot collapse the menu to nothing. For example, with unit 1, k ≈ 1.655
    // and the shadow margin ≈ 59.6 px.
    const auto unit = static_cast<float> (contentHeight) / static_cast<float> (EditorLayout::designHeight);
    const auto k = std::max (menuToDesignScale * unit, minimumScale);
    const auto margin = shadowMargin * k;
    const auto panelHeight = contentHeightFor (static_cast<int> (items.size())) * k;
    using vyre::roundHalfEven;

    // The panel's right edge sits 12 design units left of the button's right edge and its top 48
    // units below the button's top; the bounds then grow by the shadow margin on every side. With
    // k ≈ 1.655 that gives about 480 × 550 px.
    setBounds (roundHalfEven (static_cast<float> (menuButtonBounds.getRight()) - panelRightFromButtonRight * unit - panelWidth * k - margin),
               roundHalfEven (static_cast<float> (menuButtonBounds.getY()) + panelTopBelowButtonTop * unit - margin),
               roundHalfEven (panelWidth * k + 2.0f * margin),
               roundHalfEven (panelHeight + 2.0f * margin));
}

// Maps panel units to pixels inside panelBounds; because resized() builds panelBounds from one
// scale, kx and ky both equal that scale.
juce::Rectangle<float> DropdownMenuComponent::toPixels (juce::Rectangle<float> panelUnits) const
{
    const auto contentHeight = contentHeightFor (static_cast<int> (items.size()));
    const auto kx = panelBounds.getWidth() / panelWidth;
    const auto ky = panelBounds.getHeight() / contentHeight;
    return { panelBounds.getX() + panelUnits.getX() * kx, panelBounds.getY() + panelUnits.getY() * ky,
             panelUnits.getWidth() * kx, panelUnits.getHeight() * ky };
}

void DropdownMenuComponent::resized()
{
    const auto contentHeight = contentHeightFor (static_cast<int> (items.size()));
    // Takes the smaller of the two fits so the panel and its shadow margin fit the bounds at the
    // panel's own aspect ratio. For the 480 × 550 example the width gives 480 / 290 ≈ 1.655 and
    // the height 550 / 332 ≈ 1.657, so the width wins.
    scale = std::min (static_cast<float> (getHeight()) / (2.0f * shadowMargin + contentHeight),
                      static_cast<float> (getWidth()) / (panelWidth + 2.0f * shadowMargin));
    panelBounds = { shadowMargin * scale, shadowMargin * scale, panelWidth * scale, contentHeight * scale };

    // The shadow's radius and offset are whole pixels, truncated from the scaled design values.
    panelShadow.setShadows ({ { Palette::shared().base600,
                                static_cast<int> (shadowRadius * scale),
                                { static_cast<int> (shadowOffsetX * scale), static_cast<int> (shadowOffsetY * scale) },
                                0 } });

    auto y = firstItemY;
    // Starting from the first item's kind means no separator is placed above the first row.
    auto previousKind = items.empty() ? ItemKind::toggle : items.front().kind;

    for (auto& item : items)
    {
        // The switches and the links are parted by a separator.
        if (item.kind != previousKind)
        {
            // Only one separator position is stored, so if the kinds changed more than once only
            // the last change would be drawn. With the default items the toggles sit at 8 and 53,
            // the separator at 102, and the links at 110 and 155.
            itemSeparatorY = toPixels ({ 0.0f, y + separatorOffset, 0.0f, 0.0f }).getY();
            y += separatorRoom;
        }

        item.bounds = toPixels ({ itemX, y, itemWidth, itemHeight });
        previousKind = item.kind;
        y += itemStep;
    }

    const auto versionY = y + footerGap;
    // Continuing the example, y ends at 200, the version text sits at 220 to 238 and its separator
    // at 202, leaving 22 units of bottom room to reach 260.
    footerSeparatorY = toPixels ({ 0.0f, versionY - footerSeparatorAboveVersion, 0.0f, 0.0f }).getY();
    versionTextBounds = toPixels ({ versionX, versionY, versionWidth, versionHeight });
}

void DropdownMenuComponent::paint (juce::Graphics& g)
{
    const auto& palette = Palette::shared();

    juce::Path panel;
    panel.addRoundedRectangle (panelBounds, panelCornerRadius * scale);
    // The shadow is rendered first so the filled panel covers its inner part.
    panelShadow.render (g, panel);
    g.setColour (palette.base100);
    g.fillPath (panel);

    for (size_t index = 0; index < items.size(); ++index)
        paintItem (g, items[index], static_cast<int> (index) == hoveredItemIndex);

    paintSeparator (g, itemSeparatorY);
    paintSeparator (g, footerSeparatorY);

    g.setColour (palette.brand);
    g.setFont (fonts->getFontAtHeight ("Rubik-Medium", "Rubik", "Medium", versionFontHeight * scale));
    g.drawText ("v" + juce::String (vyre::identity::versionString), versionTextBounds, juce::Justification::centred);
}

void DropdownMenuComponent::paintItem (juce::Graphics& g, const MenuItem& item, bool hovered) const
{
    const auto& palette = Palette::shared();

    if (hovered)
    {
        g.setColour (palette.base200);
        g.fillRoundedRectangle (item.bounds, hoverCornerRadius * scale);
    }

    // The text stops 40 scaled units short of the row's right edge to leave room for the tick box
    // or icon; at scale 1 that leaves 202 − 8 − 40 = 154 units. It is clamped to zero again where
    // it is drawn.
    const auto textWidth = std::max (0.0f, item.bounds.getWidth() - textInset * scale) - textRoomForMark * scale;
    g.setColour (palette.brandDarker);
    g.setFont (fonts->getFontAtHeight ("Rubik-Regular", "Rubik", "Regular", itemFontHeight * scale));
    g.drawText (item.text,
                item.bounds.withX (item.bounds.getX() + textInset * scale).withWidth (std::max (0.0f, textWidth)),
                juce::Justification::centredLeft);

    if (item.kind == ItemKind::toggle)
        paintTick (g, item);
    else
        paintIcon (g, item);
}

void DropdownMenuComponent::paintTick (juce::Graphics& g, const MenuItem& item) const
{
    const auto& palette = Palette::shared();
    const auto size = tickBoxSize * scale;
    // The 16-unit box starts 24 units left of the row's right edge, so it ends 8 units short of
    // it, centred vertically in the row.
    const juce::Rectangle<float> box { item.bounds.getRight() - tickBoxFromRight * scale,
                                       item.bounds.getCentreY() - size / 2.0f, size, size };

    g.setColour (item.ticked ? palette.brand : palette.base300);
    g.fillRoundedRectangle (box, tickBoxCornerRadius * scale);
    g.setColour (palette.brandDarker);
    // The outline is at least one pixel wide so it stays visible when the scale drops below 1.
    g.drawRoundedRectangle (box, tickBoxCornerRadius * scale, std::max (scale, 1.0f));

    if (! item.ticked)
        return;

    juce::Path tick;
    tick.startNewSubPath (box.getPosition() + tickPoints[0] * scale);
    tick.lineTo (box.getPosition() + tickPoints[1] * scale);
    tick.lineTo (box.getPosition() + tickPoints[2] * scale);

    g.setColour (palette.base0);
    g.strokePath (tick, juce::PathStrokeType (tickStrokeWidth * scale, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
}

void DropdownMenuComponent::paintIcon (juce::Graphics& g, const MenuItem& item) const
{
    // The icon paths are parsed once, on the first paint, and copied for each draw before being
    // transformed.
    static const auto userGuideIcon = parseIcon (userGuideIconPath);
    static const auto websiteIcon = parseIcon (websiteIconPath);

    const auto size = iconBoxSize * scale;
    const juce::Rectangle<float> box { item.bounds.getRight() - iconBoxFromRight * scale,
                                       item.bounds.getCentreY() - size / 2.0f, size, size };

    juce::Path icon;
    if (item.action == Action::userGuide)
    {
        // The guide icon is inset on each side and scaled from its 14.625-unit design square to
        // the inner area; every other action gets the website icon, scaled to the full 17-unit
        // box.
        const auto area = box.reduced (userGuideIconInset * scale);
        icon = userGuideIcon;
        icon.applyTransform (juce::AffineTransform::scale (area.getWidth() / userGuideIconDesignSize)
                                 .translated (area.getPosition()));
    }
    else
    {
        icon = websiteIcon;
        icon.applyTransform (juce::AffineTransform::scale (size / websiteIconDesignSize).translated (box.getPosition()));
    }

    g.setColour (Palette::shared().brandDarker);
    g.fillPath (icon);
}

void DropdownMenuComponent::paintSeparator (juce::Graphics& g, float y) const
{
    const auto contentHeight = contentHeightFor (static_cast<int> (items.size()));
    const auto kx = panelBounds.getWidth() / panelWidth;
    const auto ky = panelBounds.getHeight() / contentHeight;

    g.setColour (Palette::shared().base400);
    // The separator spans the item width and is at least one pixel thick.
    g.fillRect (juce::Rectangle<float> (panelBounds.getX() + itemX * kx, y, itemWidth * kx, std::max (ky, 1.0f)));
}

int DropdownMenuComponent::itemIndexAt (juce::Point<float> position) const
{
    for (size_t index = 0; index < items.size(); ++index)
        if (items[index].bounds.contains (position))
            return static_cast<int> (index);
    // -1 means the position is on no item, including the gaps between rows.
    return -1;
}

void DropdownMenuComponent::mouseMove (const juce::MouseEvent& event)
{
    const auto index = itemIndexAt (event.position);
    setMouseCursor (index >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    // Repaints only when the hovered row changes, not on every mouse move.
    if (index != hoveredItemIndex)
    {
        hoveredItemIndex = index;
        repaint();
    }
}

void DropdownMenuComponent::mouseExit (const juce::MouseEvent&)
{
    hoveredItemIndex = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void DropdownMenuComponent::mouseUp (const juce::MouseEvent& event)
{
    // A release in the shadow margin around the panel counts as outside and asks the owner to
    // close the menu.
    if (! panelBounds.contains (event.position))
    {
        if (onDismiss)
            onDismiss();
        return;
    }

    const auto index = itemIndexAt (event.position);
    // Releases on the panel but between rows do nothing.
    if (index < 0)
        return;

    auto& item = items[static_cast<size_t> (index)];

    if (item.kind == ItemKind::action)
    {
        if (onAction)
            onAction (item.action);
        return;
    }

    toggle (item);
}

void DropdownMenuComponent::toggle (MenuItem& item)
{
    item.ticked = ! item.ticked;
    const auto state = item.ticked;

    // The tick flips and the menu repaints even when no callback is set, so the shown state and
    // the owner's state can differ until setItemTicked is called.
    if (item.text == particleEffectsText && onParticleEffectsChanged)
        onParticleEffectsChanged (state);
    else if (item.text == wetOnlyText && onWetOnlyChanged)
        onWetOnlyChanged (state);

    repaint();
}
} // namespace vyre
