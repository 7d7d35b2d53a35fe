// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "editor/FontRegistry.h"
#include "editor/shadows/PathShadow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vyre
{
/**
    The editor's drop-down menu: two switches ("Wet Only", "Particle effects"), a separator, two
    links ("Official website", "User guide") and the version, on a rounded panel with a drop shadow.
    The component is larger than the panel by a margin for the shadow; a click in that margin
    dismisses the menu. Hidden until the editor shows it. Colours come from the process-wide palette.
*/
class DropdownMenuComponent : public juce::Component
{
public:
    /** What an action item asks the editor to do. */
    enum class Action
    {
        officialWebsite = 0,
        userGuide = 1
    };

    /** Whether an item is a switch with a tick or a link with an icon. */
    enum class ItemKind
    {
        toggle,
        action
    };

    /** One line of the menu. */
    struct MenuItem
    {
        juce::String text;
        ItemKind kind = ItemKind::toggle;
        Action action = Action::officialWebsite;  ///< Meaningful for action items only.
        bool ticked = false;              ///< Meaningful for toggle items only.
        juce::Rectangle<float> bounds;    ///< In component pixels, set by resized().
    };

    static constexpr const char* wetOnlyText = "Wet Only";
    static constexpr const char* particleEffectsText = "Particle effects";

    /** The four items: Wet Only off, Particle effects on; hidden. */
    DropdownMenuComponent();

    /** Sets the tick of the toggle item with this text (the editor mirrors the parameter and setting). */
    void setItemTicked (const juce::String& itemText, bool ticked);
    /** The tick of the toggle item with this text; false when there is none. */
    bool isItemTicked (const juce::String& itemText) const;

    /** Places the menu so that its panel hangs below the menu button, its right edge 12 content
        units left of the button's, sized for an editor whose design area is contentHeight pixels high. */
    void placeUnderMenuButton (juce::Rectangle<int> menuButtonBounds, int contentHeight);

    /** The items in order, with their bounds. */
    const std::vector<MenuItem>& getItems() const noexcept { return items; }
    /** Pixels per design unit for the current size. */
    float getScale() const noexcept { return scale; }
    /** The panel inside the shadow margin, in component pixels. */
    juce::Rectangle<float> getPanelBounds() const noexcept { return panelBounds; }
    /** The y of the separator between the switches and the links, in component pixels. */
    float getItemSeparatorY() const noexcept { return itemSeparatorY; }
    /** The y of the separator above the version, in component pixels. */
    float getFooterSeparatorY() const noexcept { return footerSeparatorY; }
    /** Where the version text is drawn, in component pixels. */
    juce::Rectangle<float> getVersionTextBounds() const noexcept { return versionTextBounds; }
    /** The item under the pointer, or -1. */
    int getHoveredItemIndex() const noexcept { return hoveredItemIndex; }

    /** The panel's height in design units for a number of items. */
    static float contentHeightFor (int numItems);

    /** Called with the new state when "Wet Only" is clicked. */
    std::function<void (bool)> onWetOnlyChanged;
    /** Called with the new state when "Particle effects" is clicked. */
    std::function<void (bool)> onParticleEffectsChanged;
    /** Called when a link is clicked. */
    std::function<void (Action)> onAction;
    /** Called for a click outside the panel (in the shadow margin). */
    std::function<void()> onDismiss;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    int itemIndexAt (juce::Point<float> position) const;
    juce::Rectangle<float> toPixels (juce::Rectangle<float> panelUnits) const;
    void paintItem (juce::Graphics& g, const MenuItem& item, bool hovered) const;
    void paintTick (juce::Graphics& g, const MenuItem& item) const;
    void paintIcon (juce::Graphics& g, const MenuItem& item) const;
    void paintSeparator (juce::Graphics& g, float y) const;
    void toggle (MenuItem& item);

    std::vector<MenuItem> items;
    int hoveredItemIndex = -1;

    float scale = 0.0f;
    juce::Rectangle<float> panelBounds;
    float itemSeparatorY = 0.0f;
    float footerSeparatorY = 0.0f;
    juce::Rectangle<float> versionTextBounds;

    melatonin::DropShadow panelShadow;
    FontRegistry::Handle fonts = FontRegistry::getInstance();
};
} // namespace vyre
