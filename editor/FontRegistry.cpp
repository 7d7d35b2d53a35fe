// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/FontRegistry.h"

#include <BinaryData.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vyre
{
namespace
{
// The sfnt table directory: a 12-byte header, then one 16-byte record per table.
constexpr std::size_t directoryStart = 12;
constexpr std::size_t recordSize = 16;
constexpr std::size_t numTablesAt = 4;
// A read of the two bytes at offset 18 needs 20 bytes of the table.
constexpr std::size_t headBytesNeeded = 20; // unitsPerEm sits at byte 18
constexpr std::size_t unitsPerEmAt = 18;
constexpr std::size_t hheaBytesNeeded = 8; // ascender at byte 4, descender at byte 6
constexpr std::size_t ascenderAt = 4;
constexpr std::size_t descenderAt = 6;
constexpr float smallestEmScale = 0.001f;

// Font files are big-endian: the first byte is the high one.
std::uint32_t readU16 (const std::uint8_t* bytes) noexcept
{
    return (static_cast<std::uint32_t> (bytes[0]) << 8) | bytes[1];
}

std::uint32_t readU32 (const std::uint8_t* bytes) noexcept
{
    return (readU16 (bytes) << 16) | readU16 (bytes + 2);
}

int readS16 (const std::uint8_t* bytes) noexcept
{
    // The 16-bit pattern is reinterpreted as two's complement, so 0xFF38 reads as -200, as a
    // descender usually is.
    return static_cast<std::int16_t> (static_cast<std::uint16_t> (readU16 (bytes)));
}

// found tells an absent table from one whose directory record holds zeros.
struct TableRecord
{
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool found = false;
};

// A table that is present, not at offset 0, at least bytesNeeded long and whose first bytesNeeded bytes lie in the file.
bool isReadable (const TableRecord& table, std::size_t bytesNeeded, std::size_t fileSize) noexcept
{
    // The sum is taken in 64 bits, so a 32-bit offset near its limit cannot wrap past the file
    // size.
    return table.found && table.offset != 0 && table.length >= bytesNeeded && table.offset + bytesNeeded <= fileSize;
}

bool isFontFileName (const juce::String& fileName)
{
    // The suffix match is case-sensitive, so a resource named ".TTF" is not loaded.
    return fileName.endsWith (".ttf") || fileName.endsWith (".otf");
}
} // namespace

FontRegistry::Handle FontRegistry::getInstance()
{
    // Only a weak reference is held here, so the registry is destroyed with its last handle; the
    // lock serialises concurrent first requests.
    static juce::SpinLock lock;
    static std::weak_ptr<const FontRegistry> shared;

    const juce::SpinLock::ScopedLockType scopedLock (lock);
    if (auto existing = shared.lock())
        return existing;

    // The constructor is private, so the handle is made from a plain new.
    Handle created (new FontRegistry());
    shared = created;
    return created;
}

FontRegistry::FontRegistry()
{
    for (int index = 0; index < BinaryData::namedResourceListSize; ++index)
    {
        const auto* resourceName = BinaryData::namedResourceList[index];
        const juce::String fileName (BinaryData::getNamedResourceOriginalFilename (resourceName));
        int size = 0;
        const auto* data = BinaryData::getNamedResource (resourceName, size);
        if (! isFontFileName (fileName) || data == nullptr || size <= 0)
            continue;

        const auto numBytes = static_cast<std::size_t> (size);
        // The key is the file name without its extension; a later resource with the same key
        // replaces an earlier one.
        entries[fileName.upToLastOccurrenceOf (".", false, false)] = { juce::Typeface::createSystemTypefaceFor (data, numBytes),
                                                                       emScaleOf (data, numBytes) };
    }
}

const FontRegistry::Entry* FontRegistry::find (const juce::String& name) const
{
    // The search is linear and case-insensitive; the first match in key order wins, and an empty
    // name never matches.
    if (name.isNotEmpty())
        for (const auto& [key, entry] : entries)
            if (key.equalsIgnoreCase (name))
                return &entry;
    return nullptr;
}

juce::Font FontRegistry::getFont (const juce::String& name, const juce::String& fallbackName, float size) const
{
    if (const auto* entry = find (name))
        return fontOf (*entry, size);

    // The fallback is a case-sensitive substring match, tried in key order.
    for (const auto& [key, entry] : entries)
        if (key.contains (fallbackName))
            return fontOf (entry, size);

    return juce::Font (juce::FontOptions (juce::Font::getDefaultSansSerifFontName(), size, juce::Font::plain));
}

juce::Font FontRegistry::getFontAtHeight (const juce::String& name, const juce::String& family, const juce::String& style, float height) const
{
    if (const auto* entry = find (name))
        return juce::Font (juce::FontOptions (entry->typeface).withHeight (height));

    return juce::Font (juce::FontOptions (family, style, height));
}

juce::StringArray FontRegistry::getKeys() const
{
    juce::StringArray keys;
    for (const auto& entry : entries)
        keys.add (entry.first);
    return keys;
}

juce::Font FontRegistry::fontOf (const Entry& entry, float size) const
{
    // For example, an emScale of 1.2 and a size of 10 give a 12-pixel font height.
    return juce::Font (juce::FontOptions (entry.typeface).withHeight (entry.emScale * size));
}

float FontRegistry::emScaleOf (const void* fontData, std::size_t numBytes) noexcept
{
    if (fontData == nullptr || numBytes < directoryStart)
        return 1.0f;

    const auto* bytes = static_cast<const std::uint8_t*> (fontData);
    const auto numTables = static_cast<std::size_t> (readU16 (bytes + numTablesAt));
    // The whole table directory must lie inside the data before any record is read.
    if (numBytes < directoryStart + recordSize * numTables)
        return 1.0f;

    TableRecord head, hhea;
    for (std::size_t table = 0; table < numTables; ++table)
    {
        const auto* record = bytes + directoryStart + recordSize * table;
        // Each record holds the tag at byte 0, the offset at byte 8 and the length at byte 12;
        // only the first record with each tag is kept.
        const TableRecord found { readU32 (record + 8), readU32 (record + 12), true };
        if (! head.found && std::memcmp (record, "head", 4) == 0)
            head = found;
        else if (! hhea.found && std::memcmp (record, "hhea", 4) == 0)
            hhea = found;
    }

    if (! isReadable (head, headBytesNeeded, numBytes) || ! isReadable (hhea, hheaBytesNeeded, numBytes))
        return 1.0f;

    const auto ascender = readS16 (bytes + hhea.offset + ascenderAt);
    const auto descender = readS16 (bytes + hhea.offset + descenderAt);
    const auto unitsPerEm = readU16 (bytes + head.offset + unitsPerEmAt);
    if (unitsPerEm == 0)
        return 1.0f;

    // For example, ascender 1900, descender -500 and unitsPerEm 2048 give 2400 / 2048 = 1.171875.
    const auto emScale = static_cast<float> (ascender + std::abs (descender)) / static_cast<float> (unitsPerEm);
    // A zero, tiny or negative result falls back to 1, so fonts never shrink to nothing.
    return emScale < smallestEmScale ? 1.0f : emScale;
}
} // namespace vyre
