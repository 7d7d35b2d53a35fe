#include "visuals/Palette.h"

#include <gtest/gtest.h>

#include <iterator>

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
} // namespace

TEST (Palette, SharedPaletteHoldsTheFourteenOpaqueRolesInFieldOrder)
{
    static_assert (sizeof (Palette) == std::size (roles) * sizeof (juce::Colour), "fourteen colours and nothing else");
    const auto& palette = Palette::shared();
    const auto* fields = reinterpret_cast<const juce::Colour*> (&palette);

    for (size_t index = 0; index < std::size (roles); ++index)
    {
        SCOPED_TRACE (roles[index].name);
        EXPECT_EQ ((palette.*roles[index].colour).getARGB(), roles[index].argb);
        EXPECT_EQ (&(palette.*roles[index].colour), fields + index);
        EXPECT_TRUE ((palette.*roles[index].colour).isOpaque());
    }
}

TEST (Palette, CopiesHoldAllFourteenRolesAndLeaveTheSharedPaletteAlone)
{
    const Palette firstEditorCopy = Palette::shared();
    Palette secondEditorCopy = Palette::shared();
    for (const auto& role : roles)
        EXPECT_EQ (firstEditorCopy.*role.colour, secondEditorCopy.*role.colour) << role.name;

    secondEditorCopy.brand = juce::Colours::black;
    EXPECT_EQ (Palette::shared().brand.getARGB(), 0xFFFF69ACu);
    EXPECT_EQ (&Palette::shared(), &Palette::shared());
}
