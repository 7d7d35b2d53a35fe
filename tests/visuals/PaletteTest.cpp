// SPDX-License-Identifier: AGPL-3.0-or-later
#include "visuals/Palette.h"

#include "editor/KnobComponent.h"
#include "support/ComponentImages.h"

#include <gtest/gtest.h>

#include <iterator>

namespace vyre
{
namespace
{
struct Role
{
    const char* name;
    juce::Colour Palette::*colour;
    juce::uint32 argb;
};

// The roles in field order with their values.
const Role roles[] = {
    { "base0", &Palette::base0, 0xFFFFFCFD },
    { "base100", &Palette::base100, 0xFFFFFAFB },
    { "base200", &Palette::base200, 0xFFFFF4F7 },
    { "base300", &Palette::base300, 0xFFFFE3EB },
    { "base400", &Palette::base400, 0xFFFFD6E3 },
    { "base500", &Palette::base500, 0xFFFFACC9 },
    { "base600", &Palette::base600, 0xFFE1A4B8 },
    { "brand", &Palette::brand, 0xFFFF69AC },
    { "brandDark", &Palette::brandDark, 0xFFC0447F },
    { "brandDarker", &Palette::brandDarker, 0xFF973262 },
    { "accent", &Palette::accent, 0xFFFB6F6F },
    { "accentDark", &Palette::accentDark, 0xFFE05A59 },
    { "accentDarker", &Palette::accentDarker, 0xFFBB4645 },
    { "error", &Palette::error, 0xFFFF7B72 },
};

TEST (Palette, SharedPaletteHoldsTheFourteenOpaqueRoles)
{
    const auto& palette = Palette::shared();
    for (const auto& role : roles)
    {
        EXPECT_EQ ((palette.*role.colour).getARGB(), role.argb) << role.name;
        EXPECT_TRUE ((palette.*role.colour).isOpaque()) << role.name;
    }
}

// Where the amount knob at 75 shows one role unmixed: a fraction of its radius out from the
// centre, at an angle clockwise from 12 o'clock.
struct KnobSpot
{
    const char* name;
    juce::Colour Palette::*colour;
    float distanceOfRadius;
    float angleRadians;
};

const KnobSpot knobSpots[] = {
    { "inner disc", &Palette::base0, 0.4f, 0.0f },
    { "outer disc", &Palette::base100, 0.75f, 0.0f },
    { "value arc", &Palette::brand, 0.82919f, 0.0f },
    { "track beyond the value", &Palette::base400, 0.82919f, 2.4f },
};

juce::Image renderKnob (const Palette& palette)
{
    vyre::KnobComponent knob (palette);
    knob.setBounds (0, 0, 353, 353);
    knob.setValue (75.0, juce::dontSendNotification);
    return vyre::test::renderComponent (knob);
}

juce::Colour colourAt (const juce::Image& image, const KnobSpot& spot)
{
    const juce::Point<float> centre { 176.5f, 176.5f };
    const auto radius = 0.405f * 353.0f;
    const auto pixel = centre.getPointOnCircumference (spot.distanceOfRadius * radius, spot.angleRadians).toInt();
    return image.getPixelAt (pixel.x, pixel.y);
}

// A control draws each role from the palette it was given: the shared one as it is, and an
// editor's copy with other colours in those roles.
TEST (Palette, AControlDrawsTheRolesOfThePaletteItWasGiven)
{
    const auto shared = renderKnob (Palette::shared());
    for (const auto& spot : knobSpots)
        EXPECT_EQ (colourAt (shared, spot), Palette::shared().*spot.colour) << spot.name;

    Palette changed = Palette::shared();
    const juce::uint32 otherColours[] = { 0xFF203040, 0xFF405060, 0xFF607080, 0xFF8090A0 };
    static_assert (std::size (otherColours) == std::size (knobSpots));
    for (size_t index = 0; index < std::size (knobSpots); ++index)
        changed.*knobSpots[index].colour = juce::Colour (otherColours[index]);

    const auto image = renderKnob (changed);
    for (const auto& spot : knobSpots)
        EXPECT_EQ (colourAt (image, spot), changed.*spot.colour) << spot.name;
}
} // namespace
} // namespace vyre
