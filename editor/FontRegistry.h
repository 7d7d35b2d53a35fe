// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <map>
#include <memory>

namespace vyre
{
/**
    The process-wide registry of the embedded typefaces. Every size it is asked for is an em size:
    the font's height is the size scaled by the typeface's own (ascender + |descender|) / unitsPerEm,
    so the same size gives text of the same visual size in every typeface.
    Fonts are created and used on the message thread.
*/
class FontRegistry
{
public:
    /** A shared handle: the registry lives while any handle does. */
    using Handle = std::shared_ptr<const FontRegistry>;

    /** The shared registry; built on the first request and again after the last handle went. */
    static Handle getInstance();

    /** The typeface keyed name (any letter case), else the first key containing fallbackName, at em size; else the default sans-serif at height size. */
    juce::Font getFont (const juce::String& name, const juce::String& fallbackName, float size) const;
    /** The typeface keyed name (any letter case) at exactly the given height; else the system font of that family and style. */
    juce::Font getFontAtHeight (const juce::String& name, const juce::String& family, const juce::String& style, float height) const;
    /** The keys (font file names up to their last ".") in key order. */
    juce::StringArray getKeys() const;

    /** (ascender + |descender|) / unitsPerEm from a font file's "hhea" and "head" tables, or 1 when they cannot be read. */
    static float emScaleOf (const void* fontData, std::size_t numBytes) noexcept;

private:
    FontRegistry();

    struct Entry
    {
        juce::Typeface::Ptr typeface;
        float emScale = 1.0f;
    };

    juce::Font fontOf (const Entry& entry, float size) const;
    const Entry* find (const juce::String& name) const;

    std::map<juce::String, Entry> entries;
};
} // namespace vyre
