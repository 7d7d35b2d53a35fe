// SPDX-License-Identifier: AGPL-3.0-or-later
#include "visuals/TileGrid.h"

#include <algorithm>

namespace vyre
{
// Keeps one byte per tile for marks and one for hidden flags, sized by setSize, which must run
// before any marking or setHiddenArea. Resizing resets both arrays, so the hidden area has to be
// set again afterwards. Marks from grids of the same size can be merged or compared, and the
// marked tiles are read back as pixel rectangles clipped to the image.
void TileGrid::setSize (int newWidth, int newHeight)
{
    width = std::max (newWidth, 0);
    height = std::max (newHeight, 0);
    // Rounds up so a partial edge tile still counts: a width of 100 with a side of 32 gives 4
    // tiles across.
    tilesAcross = (width + side - 1) / side;
    tilesDown = (height + side - 1) / side;
    // Resizing drops every mark.
    marked.assign (static_cast<size_t> (tilesAcross * tilesDown), 0);
    hidden.assign (marked.size(), 0);
    // A row yields at most one run per tile, so this reserve lets forEachArea push runs without
    // allocating.
    openRuns.reserve (static_cast<size_t> (tilesAcross));
    nextRuns.reserve (static_cast<size_t> (tilesAcross));
}

void TileGrid::setHiddenArea (const juce::RectangleList<int>& area)
{
    for (int row = 0; row < tilesDown; ++row)
        for (int column = 0; column < tilesAcross; ++column)
        {
            // Edge tiles are clipped to the image first, so a hidden area only has to cover their
            // visible part.
            const auto tile = juce::Rectangle<int> (column * side, row * side, side, side).getIntersection ({ width, height });
            hidden[static_cast<size_t> (row * tilesAcross + column)] = area.containsRectangle (tile) ? 1 : 0;
        }
}

void TileGrid::mark (juce::Rectangle<int> area) noexcept
{
    area = area.getIntersection ({ width, height });
    if (area.isEmpty())
        return;

    // Bottom and right are exclusive, so the last pixel inside the area picks the last tile, not
    // the edge after it.
    for (int row = area.getY() / side; row <= (area.getBottom() - 1) / side; ++row)
        for (int column = area.getX() / side; column <= (area.getRight() - 1) / side; ++column)
        {
            const auto tile = static_cast<size_t> (row * tilesAcross + column);
            if (hidden[tile] == 0)
                marked[tile] = 1;
        }
}

void TileGrid::markAll() noexcept
{
    std::fill (marked.begin(), marked.end(), std::uint8_t { 1 });
}

void TileGrid::markAllOf (const TileGrid& other) noexcept
{
    jassert (other.marked.size() == marked.size());
    for (size_t tile = 0; tile < marked.size(); ++tile)
        marked[tile] |= other.marked[tile];
}

void TileGrid::keepDifferenceFrom (const TileGrid& other) noexcept
{
    jassert (other.marked.size() == marked.size());
    for (size_t tile = 0; tile < marked.size(); ++tile)
        marked[tile] = static_cast<std::uint8_t> ((marked[tile] != 0) != (other.marked[tile] != 0));
}

void TileGrid::clear() noexcept
{
    std::fill (marked.begin(), marked.end(), std::uint8_t { 0 });
}

bool TileGrid::isEmpty() const noexcept
{
    return std::none_of (marked.begin(), marked.end(), [] (std::uint8_t mark) { return mark != 0; });
}

juce::Rectangle<int> TileGrid::pixelsOf (const Run& run, int endRow) const noexcept
{
    // endRow is the first tile row below the run, and clipping trims partial edge tiles back to
    // the image.
    return juce::Rectangle<int>::leftTopRightBottom (run.begin * side, run.top * side, run.end * side, endRow * side)
        .getIntersection ({ width, height });
}
} // namespace vyre
