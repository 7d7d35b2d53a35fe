// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vyre
{
/** The fourteen opaque colour roles every drawing of the editor takes its colours from.
    A plain value: copying it copies all fourteen colours. The fields are in role order. */
struct Palette
{
    juce::Colour base0 { 0xFFFFFCFDu };        ///< Lightest neutral, for backgrounds.
    juce::Colour base100 { 0xFFFFFAFBu };      ///< Neutral.
    juce::Colour base200 { 0xFFFFF4F7u };      ///< Neutral.
    juce::Colour base300 { 0xFFFFE3EBu };      ///< Neutral.
    juce::Colour base400 { 0xFFFFD6E3u };      ///< Neutral.
    juce::Colour base500 { 0xFFFFACC9u };      ///< Neutral.
    juce::Colour base600 { 0xFFE1A4B8u };      ///< Darkest neutral.
    juce::Colour brand { 0xFFFF69ACu };        ///< Brand colour.
    juce::Colour brandDark { 0xFFC0447Fu };    ///< Brand, darker shade.
    juce::Colour brandDarker { 0xFF973262u };  ///< Brand, darkest shade.
    juce::Colour accent { 0xFFFB6F6Fu };       ///< Accent colour.
    juce::Colour accentDark { 0xFFE05A59u };   ///< Accent, darker shade.
    juce::Colour accentDarker { 0xFFBB4645u }; ///< Accent, darkest shade.
    juce::Colour error { 0xFFFF7B72u };        ///< Error colour.

    /** The process-wide palette, created on first use (safe against concurrent first calls) and never changed. */
    static const Palette& shared();
};
} // namespace vyre
