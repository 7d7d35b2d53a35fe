// SPDX-License-Identifier: AGPL-3.0-or-later
#include "FuzzTarget.h"
#include "editor/FontRegistry.h"

#include <cmath>
#include <cstdlib>

// Arbitrary bytes as a font file for the em-scale reader: it must stay inside the bytes
// (AddressSanitizer watches) and give 1 or a ratio the font's 16-bit metrics can produce.
namespace
{
constexpr float largestEmScale = 65535.0f; // (32767 + 32768) / 1
constexpr float smallestEmScale = 0.001f;
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto emScale = vyre::FontRegistry::emScaleOf (data, size);
    if (! std::isfinite (emScale) || emScale < smallestEmScale || emScale > largestEmScale)
        std::abort();
    return 0;
}
