// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/FontRegistry.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vyre
{
namespace
{
// The em scales fontTools reads from the shipped files (scripts/convert-fonts.py prints them).
// The typeface names are the files' own legacy family names, one per file.
struct ShippedFont
{
    const char* fileName;
    const char* typefaceName;
    float emScale;
};

const ShippedFont shippedFonts[] = {
    { "Glory-ExtraBold.ttf", "Glory ExtraBold", 1.120f },
    { "ProximaNova-Regular.otf", "Montserrat", 1.219f },
    { "Rubik-Medium.ttf", "Rubik Medium", 1.185f },
    { "Rubik-Regular.ttf", "Rubik", 1.185f },
    { "proxima-nova-600.ttf", "Montserrat SemiBold", 1.219f },
};

const ShippedFont& shipped (const juce::String& fileName)
{
    for (const auto& font : shippedFonts)
        if (fileName == font.fileName)
            return font;
    throw std::invalid_argument (fileName.toStdString());
}

struct Table
{
    const char* tag;
    std::uint32_t offset;
    std::uint32_t length;
};

void putU16 (std::vector<std::uint8_t>& bytes, size_t at, int value)
{
    bytes[at] = static_cast<std::uint8_t> ((value >> 8) & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t> (value & 0xFF);
}

void putU32 (std::vector<std::uint8_t>& bytes, size_t at, std::uint32_t value)
{
    putU16 (bytes, at, static_cast<int> (value >> 16));
    putU16 (bytes, at + 2, static_cast<int> (value & 0xFFFF));
}

// A font file of the given size whose directory lists these tables, with hhea's ascender and
// descender and head's unitsPerEm written wherever those tables point inside the file.
std::vector<std::uint8_t> fontFile (size_t size, std::vector<Table> tables, int ascender, int descender, int unitsPerEm)
{
    std::vector<std::uint8_t> bytes (std::max<size_t> (size, 12 + 16 * tables.size()));
    putU32 (bytes, 0, 0x00010000);
    putU16 (bytes, 4, static_cast<int> (tables.size()));
    for (size_t index = 0; index < tables.size(); ++index)
    {
        const auto record = 12 + 16 * index;
        std::copy_n (tables[index].tag, 4, bytes.begin() + static_cast<std::ptrdiff_t> (record));
        putU32 (bytes, record + 8, tables[index].offset);
        putU32 (bytes, record + 12, tables[index].length);
        const auto offset = static_cast<size_t> (tables[index].offset);
        if (std::string (tables[index].tag) == "hhea" && offset + 8 <= bytes.size())
        {
            putU16 (bytes, offset + 4, ascender);
            putU16 (bytes, offset + 6, descender);
        }
        if (std::string (tables[index].tag) == "head" && offset + 20 <= bytes.size())
            putU16 (bytes, offset + 18, unitsPerEm);
    }
    bytes.resize (size);
    return bytes;
}

float emScaleOf (const std::vector<std::uint8_t>& bytes)
{
    return FontRegistry::emScaleOf (bytes.data(), bytes.size());
}
} // namespace

TEST (FontRegistry, ResourcesAreTheSixFilesInTheirOrderAndTheFontsAreKeyedInKeyOrder)
{
    const juce::StringArray fileNames { "Glory-ExtraBold.ttf", "ProximaNova-Regular.otf", "README.md",
                                        "Rubik-Medium.ttf", "Rubik-Regular.ttf", "proxima-nova-600.ttf" };
    ASSERT_EQ (BinaryData::namedResourceListSize, fileNames.size());
    for (int index = 0; index < fileNames.size(); ++index)
        EXPECT_EQ (juce::String (BinaryData::originalFilenames[index]), fileNames[index]);

    const auto registry = FontRegistry::getInstance();
    EXPECT_EQ (registry->getKeys(),
               (juce::StringArray { "Glory-ExtraBold", "ProximaNova-Regular", "Rubik-Medium", "Rubik-Regular", "proxima-nova-600" }));
}

TEST (FontRegistry, EmScaleOfEachShippedFontIsWhatFontToolsReads)
{
    for (int index = 0; index < BinaryData::namedResourceListSize; ++index)
    {
        const juce::String fileName (BinaryData::originalFilenames[index]);
        if (fileName == "README.md")
            continue;
        int size = 0;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[index], size);
        EXPECT_NEAR (FontRegistry::emScaleOf (data, static_cast<size_t> (size)), shipped (fileName).emScale, 1.0e-6f) << fileName;
    }
}

TEST (FontRegistry, FindsKeysIgnoringCaseAndFallsBackBySubstringInKeyOrder)
{
    struct Case
    {
        const char* name;
        const char* fallback;
        const char* expectedFile;
    };
    const Case cases[] = {
        { "rubik-regular", "Rubik", "Rubik-Regular.ttf" },
        { "GLORY-EXTRABOLD", "", "Glory-ExtraBold.ttf" },
        { "ProximaNova-Regular", "Proxima Nova", "ProximaNova-Regular.otf" },
        { "Rubik-Light", "Rubik", "Rubik-Medium.ttf" },         // the first key containing "Rubik"
        { "", "Proxima", "ProximaNova-Regular.otf" },
        { "Proxima Nova 600", "proxima", "proxima-nova-600.ttf" }, // the substring is matched with its case
        { "Unknown", "", "Glory-ExtraBold.ttf" },               // an empty fallback matches the first key
    };

    const auto registry = FontRegistry::getInstance();
    const auto size = 20.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " / " + c.fallback);
        const auto& expected = shipped (c.expectedFile);
        const auto font = registry->getFont (c.name, c.fallback, size);
        EXPECT_EQ (font.getTypefaceName(), expected.typefaceName);
        EXPECT_FLOAT_EQ (font.getHeight(), expected.emScale * size);
    }
}

TEST (FontRegistry, NoMatchGivesTheDefaultSansSerifWithoutEmScaling)
{
    const auto font = FontRegistry::getInstance()->getFont ("Helvetica", "Proxima Nova", 20.0f);
    EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FLOAT_EQ (font.getHeight(), 20.0f);
}

TEST (FontRegistry, HandlesShareOneRegistryAndAFreshOneFollowsTheLast)
{
    auto first = FontRegistry::getInstance();
    auto second = FontRegistry::getInstance();
    EXPECT_EQ (first.get(), second.get());

    const std::weak_ptr<const FontRegistry> watcher = first;
    first.reset();
    EXPECT_FALSE (watcher.expired());
    second.reset();
    EXPECT_TRUE (watcher.expired());

    const auto fresh = FontRegistry::getInstance();
    EXPECT_EQ (fresh->getKeys().size(), 5);
}

TEST (FontRegistry, EmScaleFromTheTablesAndOneWhenTheyCannotBeRead)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> file;
        float expected;
    };
    const std::vector<Table> good { { "head", 44, 54 }, { "hhea", 100, 36 } };
    const Case cases[] = {
        { "readable tables", fontFile (136, good, 800, -200, 1000), 1.0f },
        { "descender counted by its size", fontFile (136, good, 700, -324, 2048), 0.5f },
        { "hhea first in the directory", fontFile (136, { { "hhea", 100, 36 }, { "head", 44, 54 } }, 935, -250, 1000), 1.185f },
        { "hhea shorter than 8 bytes", fontFile (136, { { "head", 44, 54 }, { "hhea", 100, 6 } }, 800, -200, 1000), 1.0f },
        { "unitsPerEm 0", fontFile (136, good, 800, -200, 0), 1.0f },
        { "directory cut short", fontFile (30, good, 800, -200, 1000), 1.0f },
        { "shorter than the header", fontFile (11, {}, 0, 0, 0), 1.0f },
        { "head past the end", fontFile (136, { { "head", 120, 54 }, { "hhea", 100, 36 } }, 800, -200, 1000), 1.0f },
        { "head shorter than 20 bytes", fontFile (136, { { "head", 44, 19 }, { "hhea", 100, 36 } }, 800, -200, 1000), 1.0f },
        { "hhea at offset 0", fontFile (136, { { "head", 44, 54 }, { "hhea", 0, 36 } }, 800, -200, 1000), 1.0f },
        { "no hhea", fontFile (136, { { "head", 44, 54 }, { "OS/2", 100, 36 } }, 800, -200, 1000), 1.0f },
        { "offset that wraps around", fontFile (136, { { "head", 44, 54 }, { "hhea", 0xFFFFFFFC, 36 } }, 800, -200, 1000), 1.0f },
        { "glyphs with no height", fontFile (136, good, 0, 0, 1000), 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (emScaleOf (c.file), c.expected) << c.what;
    EXPECT_EQ (FontRegistry::emScaleOf (nullptr, 100), 1.0f);
}
} // namespace vyre
