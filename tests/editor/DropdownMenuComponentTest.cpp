// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/DropdownMenuComponent.h"
#include "support/SynthesisedMouse.h"
#include "visuals/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vyre
{
namespace
{
using vyre::test::mouseEventAt;
using Action = DropdownMenuComponent::Action;
using ItemKind = DropdownMenuComponent::ItemKind;

// The menu button and the design area of an 800 x 572 editor.
const juce::Rectangle<int> menuButtonAt800x572 { 777, 12, 21, 21 };
// The editor height handed to placeUnderMenuButton along with the button rectangle; together they
// set the scale checked in LayoutAt800x572.
constexpr int contentHeightAt800x572 = 572;
// The value contentHeightFor(4) must return, which is also the panel's unscaled height:
// LayoutAt800x572 expects the panel to be 260 × k pixels high.
constexpr float contentUnitsHigh = 260.0f;
// Allowed error on each rectangle edge, a thousandth of a pixel, so the layout must match the
// scaled design values almost exactly.
constexpr float pixelTolerance = 1.0e-3f;

// Compares x, y, width and height separately, so a failure names the coordinate that is off,
// tagged with the label passed in.
void expectNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected, const char* what)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), pixelTolerance) << what;
    EXPECT_NEAR (actual.getY(), expected.getY(), pixelTolerance) << what;
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), pixelTolerance) << what;
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), pixelTolerance) << what;
}

// A translucent pixel is stored premultiplied in 8 bits, so its own colour is only known to 255 / alpha.
void expectColourNear (juce::Colour actual, juce::Colour expected, const char* what)
{
    // Alpha is floored at 1 so a fully transparent pixel does not divide by zero, which gives a
    // tolerance of 255 and accepts any colour. For alpha 51 the tolerance is ceil(255 / 51) = 5,
    // and for an opaque pixel it is 1.
    const auto tolerance = std::ceil (255.0f / static_cast<float> (juce::jmax<juce::uint8> (actual.getAlpha(), 1)));
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << what;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << what;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << what;
}

// How much of a pixel a colour covers over a background, from their green channels.
float coverage (juce::Colour pixel, juce::Colour background, juce::Colour colour)
{
    // A pixel equal to the background gives 0 and one equal to the colour gives 1. With a
    // background green of 200, a colour green of 100 and a pixel green of 150, it returns 0.5. The
    // two greens passed in must differ.
    return static_cast<float> (background.getGreen() - pixel.getGreen())
           / static_cast<float> (background.getGreen() - colour.getGreen());
}

// Each test gets its own menu, already placed as in an 800 x 572 editor, with every callback
// recording what it receives.
class DropdownMenuTest : public testing::Test
{
protected:
    DropdownMenuTest()
    {
        // Placing the menu sets its bounds and the item, panel and separator geometry that the
        // tests read through the getters.
        menu.placeUnderMenuButton (menuButtonAt800x572, contentHeightAt800x572);
        // Each callback appends its argument, so tests can compare the whole sequence of reports
        // in order; onDismiss only counts.
        menu.onWetOnlyChanged = [this] (bool on) { wetOnlyCalls.push_back (on); };
        menu.onParticleEffectsChanged = [this] (bool on) { particleCalls.push_back (on); };
        menu.onAction = [this] (Action action) { actions.push_back (action); };
        menu.onDismiss = [this] { ++dismissals; };
    }

    juce::Point<float> centreOfItem (int index) const
    {
        // Item bounds are in the menu's own coordinates, so this point can go straight into
        // mouseEventAt for the menu. The index is not range-checked.
        return menu.getItems()[static_cast<size_t> (index)].bounds.getCentre();
    }

    void click (juce::Point<float> position)
    {
        // The handler is called through a juce::Component reference: access is checked on the
        // static type, so the base's public virtual handlers are reachable, and the call still
        // dispatches to the menu's overrides.
        juce::Component& target = menu;
        // A press and release at the same point, with no drag between them, forms a plain click.
        target.mouseDown (mouseEventAt (menu, position));
        target.mouseUp (mouseEventAt (menu, position));
    }

    void moveTo (juce::Point<float> position)
    {
        juce::Component& target = menu;
        // A move with no button held, which drives hover tracking and the cursor.
        target.mouseMove (mouseEventAt (menu, position));
    }

    juce::Image paint()
    {
        // The image starts cleared, so any pixel the menu does not paint keeps alpha 0. The shadow
        // test relies on this at (0, 0).
        juce::Image image (juce::Image::ARGB, menu.getWidth(), menu.getHeight(), true);
        juce::Graphics g (image);
        // The second argument makes painting ignore the component's own alpha level.
        menu.paintEntireComponent (g, true);
        return image;
    }

    // A point of an item's background, clear of its text and its tick box or icon.
    static juce::Point<int> backgroundOf (const DropdownMenuComponent::MenuItem& item)
    {
        // Measured in menu pixels, not design units: 36 pixels in from the item's right edge and 3
        // below its top.
        return { juce::roundToInt (item.bounds.getRight() - 36.0f), juce::roundToInt (item.bounds.getY() + 3.0f) };
    }

    DropdownMenuComponent menu;
    std::vector<bool> wetOnlyCalls, particleCalls;
    std::vector<Action> actions;
    int dismissals = 0;
};

// A menu that was never placed still has its four items in a fixed order. Wet Only starts unticked
// and Particle effects starts ticked.
TEST_F (DropdownMenuTest, StartsHiddenWithTwoSwitchesAndTwoLinks)
{
    DropdownMenuComponent fresh;
    EXPECT_FALSE (fresh.isVisible());

    const auto& items = fresh.getItems();
    ASSERT_EQ (items.size(), 4u);
    EXPECT_EQ (items[0].text, "Wet Only");
    EXPECT_EQ (items[0].kind, ItemKind::toggle);
    EXPECT_FALSE (items[0].ticked);
    EXPECT_EQ (items[1].text, "Particle effects");
    EXPECT_EQ (items[1].kind, ItemKind::toggle);
    EXPECT_TRUE (items[1].ticked);
    EXPECT_EQ (items[2].text, "Official website");
    EXPECT_EQ (items[2].kind, ItemKind::action);
    EXPECT_EQ (items[2].action, Action::officialWebsite);
    EXPECT_EQ (items[3].text, "User guide");
    EXPECT_EQ (items[3].kind, ItemKind::action);
    EXPECT_EQ (items[3].action, Action::userGuide);
    EXPECT_FLOAT_EQ (DropdownMenuComponent::contentHeightFor (4), contentUnitsHigh);
}

TEST_F (DropdownMenuTest, LayoutAt800x572)
{
    // The editor's menu scale there is 2 x (572 / 1068) x 0.82758623 = 0.8865; rounding the
    // component to whole pixels leaves the menu itself min (294 / 332, 257 / 290).
    EXPECT_EQ (menu.getBounds(), juce::Rectangle<int> (566, 6, 257, 294));
    // 294 / 332 is about 0.88554 and 257 / 290 about 0.88621, so the height limits the scale and k
    // is about 0.8855.
    const auto k = std::min (294.0f / 332.0f, 257.0f / 290.0f);
    EXPECT_NEAR (menu.getScale(), k, 1.0e-6f);

    // The panel sits inside a 36-unit shadow margin on every side: 218 + 2 × 36 = 290 units wide
    // and 260 + 2 × 36 = 332 high, matching the component's 257 x 294 pixels.
    const auto origin = 36.0f * k;
    const auto panel = menu.getPanelBounds();
    expectNear (panel, { origin, origin, 218.0f * k, 260.0f * k }, "panel");
    // These are the absolute checks: 218 × 0.88554 ≈ 193.05 and 260 × 0.88554 ≈ 230.24.
    EXPECT_NEAR (panel.getWidth(), 193.05f, 0.01f);
    EXPECT_NEAR (panel.getHeight(), 230.24f, 0.01f);

    // Turns a rectangle given in design units from the panel's top-left corner into menu pixels.
    const auto inPanel = [origin, k] (float x, float y, float w, float h)
    { return juce::Rectangle<float> (origin + x * k, origin + y * k, w * k, h * k); };

    // The items are 37 units high: the two switches at 8 and 53, then a gap holding the separator
    // at 102, then the two links at 110 and 155. The footer separator at 202 and the version line
    // from 220 to 238 lie below them.
    const float itemTops[] = { 8.0f, 53.0f, 110.0f, 155.0f };
    for (size_t index = 0; index < 4; ++index)
        expectNear (menu.getItems()[index].bounds, inPanel (8.0f, itemTops[index], 202.0f, 37.0f), "item");

    EXPECT_NEAR (menu.getItemSeparatorY(), origin + 102.0f * k, pixelTolerance);
    EXPECT_NEAR (menu.getFooterSeparatorY(), origin + 202.0f * k, pixelTolerance);
    expectNear (menu.getVersionTextBounds(), inPanel (16.0f, 220.0f, 175.0f, 18.0f), "version");
}

TEST_F (DropdownMenuTest, PlacementFollowsTheMenuButton)
{
    // A 1493 x 1068 editor: unit scale, the button at (1450, 22).
    menu.placeUnderMenuButton ({ 1450, 22, 40, 40 }, 1068);
    const auto k = 2.0f * 0.82758623f;
    // With k ≈ 1.6552 the panel is 360.83 pixels wide and the margin 59.59, so x rounds from 1490
    // − 12 − 360.83 − 59.59 ≈ 1057.6 to 1058, and y from 70 − 59.59 ≈ 10.4 to 10. The size rounds
    // to 480 x 550.
    EXPECT_EQ (menu.getBounds(), juce::Rectangle<int> (juce::roundToInt (1490.0f - 12.0f - 218.0f * k - 36.0f * k),
                                                       juce::roundToInt (22.0f + 48.0f - 36.0f * k),
                                                       juce::roundToInt (290.0f * k),
                                                       juce::roundToInt (332.0f * k)));
    // The panel's right edge lies 12 units left of the button's, its top 48 below the button's top.
    EXPECT_NEAR (static_cast<float> (menu.getX()) + menu.getPanelBounds().getRight(), 1478.0f, 1.0f);
    // The tolerance is one pixel because the component's origin is rounded to whole pixels while
    // the panel bounds stay fractional.
    EXPECT_NEAR (static_cast<float> (menu.getY()) + menu.getPanelBounds().getY(), 70.0f, 1.0f);
}

TEST_F (DropdownMenuTest, HoverHighlightsTheItemAndShowsAPointingHand)
{
    const auto& palette = Palette::shared();
    const auto& items = menu.getItems();

    moveTo (centreOfItem (2));
    // Hovering a link both records its index and switches the cursor to a pointing hand.
    EXPECT_EQ (menu.getHoveredItemIndex(), 2);
    EXPECT_EQ (menu.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    auto image = paint();
    // The hovered item's background is base200, and its unhovered neighbour keeps the panel's
    // base100.
    EXPECT_EQ (image.getPixelAt (backgroundOf (items[2]).x, backgroundOf (items[2]).y), palette.base200);
    EXPECT_EQ (image.getPixelAt (backgroundOf (items[3]).x, backgroundOf (items[3]).y), palette.base100);

    // Between the two switches: on the panel, on no item.
    moveTo ({ centreOfItem (0).x, (items[0].bounds.getBottom() + items[1].bounds.getY()) / 2.0f });
    // An index of −1 means no item is hovered, and the cursor falls back to normal.
    EXPECT_EQ (menu.getHoveredItemIndex(), -1);
    EXPECT_EQ (menu.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    moveTo (centreOfItem (0));
    EXPECT_EQ (menu.getHoveredItemIndex(), 0);
    juce::Component& target = menu;
    // Leaving the component clears the hover, even though the last move ended on item 0.
    target.mouseExit (mouseEventAt (menu, { -5.0f, -5.0f }));
    EXPECT_EQ (menu.getHoveredItemIndex(), -1);
    EXPECT_EQ (menu.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    image = paint();
    // Once hover is cleared, a new paint shows item 0 back on base100.
    EXPECT_EQ (image.getPixelAt (backgroundOf (items[0]).x, backgroundOf (items[0]).y), palette.base100);
}

TEST_F (DropdownMenuTest, SwitchesFlipTheirTickAndReportTheNewState)
{
    click (centreOfItem (1));
    click (centreOfItem (1));
    // Particle effects starts ticked, so the first click reports false and the second reports
    // true.
    EXPECT_EQ (particleCalls, (std::vector<bool> { false, true }));

    click (centreOfItem (0));
    EXPECT_EQ (wetOnlyCalls, (std::vector<bool> { true }));
    EXPECT_TRUE (menu.isItemTicked ("Wet Only"));
    EXPECT_TRUE (menu.isItemTicked ("Particle effects"));
    // Switches report only through their own callbacks; they never fire onAction or dismiss the
    // menu.
    EXPECT_TRUE (actions.empty());
    EXPECT_EQ (dismissals, 0);

    // The editor mirrors the parameter and the setting into the ticks.
    menu.setItemTicked ("Wet Only", false);
    menu.setItemTicked ("Particle effects", false);
    EXPECT_FALSE (menu.isItemTicked ("Wet Only"));
    EXPECT_FALSE (menu.isItemTicked ("Particle effects"));
    click (centreOfItem (1));
    // After the tick is set to false from outside, a click flips it from that state and reports
    // true.
    EXPECT_EQ (particleCalls, (std::vector<bool> { false, true, true }));
}

TEST_F (DropdownMenuTest, TickBoxesShowTheState)
{
    const auto& palette = Palette::shared();
    const auto image = paint();
    const auto k = menu.getScale();

    // A point of each tick box's fill, clear of its outline and its check mark.
    const auto boxFill = [&] (int index)
    {
        const auto& bounds = menu.getItems()[static_cast<size_t> (index)].bounds;
        // The tick box starts 24 units in from the item's right edge. The sample is taken 3 units
        // further right and 5 units below the item's centre.
        return image.getPixelAt (juce::roundToInt (bounds.getRight() - 24.0f * k + 3.0f * k),
                                 juce::roundToInt (bounds.getCentreY() + 5.0f * k));
    };

    // An unticked box is filled with base300 and a ticked one with brand, matching the default
    // ticks.
    EXPECT_EQ (boxFill (0), palette.base300);
    EXPECT_EQ (boxFill (1), palette.brand);
}

TEST_F (DropdownMenuTest, LinksReportTheirAction)
{
    click (centreOfItem (2));
    click (centreOfItem (3));
    EXPECT_EQ (actions, (std::vector<Action> { Action::officialWebsite, Action::userGuide }));
    EXPECT_TRUE (wetOnlyCalls.empty());
    EXPECT_TRUE (particleCalls.empty());
}

TEST_F (DropdownMenuTest, AClickInTheShadowMarginDismissesAndAClickBetweenItemsDoesNothing)
{
    const auto panel = menu.getPanelBounds();

    // The item separator lies in the gap between the two groups of items, so this click is on the
    // panel but on no item.
    click ({ panel.getCentreX(), menu.getItemSeparatorY() });
    // This point is 2 pixels inside the panel's left edge, left of the items, which start 8 units
    // (about 7.1 pixels) in.
    click ({ panel.getX() + 2.0f, panel.getCentreY() });
    EXPECT_EQ (dismissals, 0);

    // Both points lie in the shadow margin, outside the panel, and each click dismisses the menu
    // once.
    click ({ 5.0f, 5.0f });
    click ({ panel.getCentreX(), panel.getBottom() + 10.0f });
    EXPECT_EQ (dismissals, 2);

    EXPECT_TRUE (wetOnlyCalls.empty());
    EXPECT_TRUE (particleCalls.empty());
    EXPECT_TRUE (actions.empty());
}

TEST_F (DropdownMenuTest, PaintsThePanelItsShadowSeparatorsAndVersion)
{
    const auto& palette = Palette::shared();
    const auto image = paint();
    const auto panel = menu.getPanelBounds();

    // Sampled 3 pixels inside the panel's left edge, clear of every item, to check the panel's own
    // fill.
    EXPECT_EQ (image.getPixelAt (juce::roundToInt (panel.getX() + 3.0f), juce::roundToInt (panel.getCentreY())), palette.base100);
    // Each separator is one pixel of base400 high, spread over the two rows it straddles.
    for (const auto separatorY : { menu.getItemSeparatorY(), menu.getFooterSeparatorY() })
    {
        const auto x = juce::roundToInt (panel.getCentreX());
        // At this scale the item separator is at about 122.20, so the row is 122. The expected
        // upper coverage is 123 − 122.20 = 0.80, leaving 0.20 for row 123.
        const auto row = static_cast<int> (separatorY);
        const auto upper = coverage (image.getPixelAt (x, row), palette.base100, palette.base400);
        const auto lower = coverage (image.getPixelAt (x, row + 1), palette.base100, palette.base400);
        EXPECT_NEAR (upper + lower, 1.0f, 0.1f) << separatorY;
        EXPECT_NEAR (upper, static_cast<float> (row + 1) - separatorY, 0.1f) << separatorY;
    }

    // The shadow falls below the panel, in base600; the far corner of the margin stays clear.
    const auto belowPanel = image.getPixelAt (juce::roundToInt (panel.getCentreX()), juce::roundToInt (panel.getBottom() + 4.0f));
    EXPECT_GT (belowPanel.getAlpha(), 0);
    expectColourNear (belowPanel, palette.base600, "shadow");
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);

    // The version line is drawn in the brand colour.
    const auto version = menu.getVersionTextBounds().toNearestInt();
    // This counts pixels that are exactly brand inside the rounded version bounds, so at least one
    // glyph pixel must be fully covered.
    int brandPixels = 0;
    for (int y = version.getY(); y < version.getBottom(); ++y)
        for (int x = version.getX(); x < version.getRight(); ++x)
            brandPixels += image.getPixelAt (x, y) == palette.brand ? 1 : 0;
    EXPECT_GT (brandPixels, 0);
}
} // namespace
} // namespace vyre
