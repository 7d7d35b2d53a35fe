// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vyre
{
/**
    Which square tiles of an image are marked, for passes and repaints that cover only those.
    Marking is by pixel rectangle; tiles that lie wholly inside the hidden area are never marked.
    The marked tiles come back as few rectangles: runs along each row of tiles, and a run that
    repeats on the rows below grows down instead of starting again.
*/
class TileGrid
{
public:
    explicit TileGrid (int tileSide) noexcept : side (tileSide) {}

    void setSize (int width, int height);
    /** Tiles wholly inside this area (pixels) are never marked; allocates. */
    void setHiddenArea (const juce::RectangleList<int>& area);

    /** Marks every tile that meets the rectangle, except the hidden ones. */
    void mark (juce::Rectangle<int> area) noexcept;
    /** Marks every tile, hidden ones too. */
    void markAll() noexcept;
    void markAllOf (const TileGrid& other) noexcept;
    /** Leaves marked the tiles that exactly one of this grid and the other (of the same size) marks. */
    void keepDifferenceFrom (const TileGrid& other) noexcept;
    bool isMarkedAt (juce::Point<int> pixel) const noexcept
    {
        return marked[static_cast<size_t> (pixel.y / side * tilesAcross + pixel.x / side)] != 0;
    }
    void clear() noexcept;
    bool isEmpty() const noexcept;

    /** Calls visit (juce::Rectangle<int>) for the marked tiles, as rectangles in pixels that do
        not overlap, clipped to the image. Allocates nothing. */
    template <typename Visit>
    void forEachArea (Visit&& visit) const
    {
        openRuns.clear();
        for (int row = 0; row < tilesDown; ++row)
        {
            nextRuns.clear();
            size_t open = 0;
            for (int begin = nextTile (row, 0, true), end = 0; begin < tilesAcross; begin = nextTile (row, end, true))
            {
                end = nextTile (row, begin, false);
                while (open < openRuns.size() && openRuns[open].begin < begin)
                    visit (pixelsOf (openRuns[open++], row));
                if (open < openRuns.size() && openRuns[open].begin == begin && openRuns[open].end == end)
                    nextRuns.push_back (openRuns[open++]);
                else
                    nextRuns.push_back ({ begin, end, row });
            }
            while (open < openRuns.size())
                visit (pixelsOf (openRuns[open++], row));
            std::swap (openRuns, nextRuns);
        }
        for (const auto& run : openRuns)
            visit (pixelsOf (run, tilesDown));
    }

    /** Marks each tile, but hidden ones, that meets the area and for which touched (juce::Rectangle<int> tile) is true. */
    template <typename Touched>
    void markWhere (juce::Rectangle<int> area, Touched&& touched)
    {
        area = area.getIntersection ({ width, height });
        for (int row = area.getY() / side; row < (area.getBottom() + side - 1) / side; ++row)
            for (int column = area.getX() / side; column < (area.getRight() + side - 1) / side; ++column)
                if (const auto tile = juce::Rectangle<int> (column * side, row * side, side, side); touched (tile))
                    mark (tile);
    }

    /** Unmarks each marked tile for which keep (juce::Rectangle<int> tile), given its pixels
        clipped to the image, is false. */
    template <typename Keep>
    void keepOnly (Keep&& keep)
    {
        forEachMarkedTile ([&] (juce::Rectangle<int> tile, int tileIndex) { marked[static_cast<size_t> (tileIndex)] = keep (tile) ? 1 : 0; });
    }

    /** Calls visit (juce::Rectangle<int> tile, int index) for each marked tile, with its pixels
        clipped to the image and its index, row by row. */
    template <typename Visit>
    void forEachMarkedTile (Visit&& visit) const
    {
        for (int tile = 0; tile < tilesAcross * tilesDown; ++tile)
            if (marked[static_cast<size_t> (tile)] != 0)
                visit (juce::Rectangle<int> (tile % tilesAcross * side, tile / tilesAcross * side, side, side).getIntersection ({ width, height }), tile);
    }

    /** Calls visit (juce::Rectangle<int>, bool marked) for the parts of the area (pixels) that
        lie in runs of marked or of unmarked tiles, row of tiles by row of tiles. */
    template <typename Visit>
    void forEachRunWithin (juce::Rectangle<int> area, Visit&& visit) const
    {
        area = area.getIntersection ({ width, height });
        if (area.isEmpty())
            return;
        for (int row = area.getY() / side; row <= (area.getBottom() - 1) / side; ++row)
        {
            const auto top = std::max (row * side, area.getY());
            const auto bottom = std::min ((row + 1) * side, area.getBottom());
            for (int column = area.getX() / side, end = 0; column * side < area.getRight(); column = end)
            {
                const auto isMarked = isMarkedAt ({ column * side, row * side });
                end = nextTile (row, column, ! isMarked);
                visit (juce::Rectangle<int>::leftTopRightBottom (std::max (column * side, area.getX()), top, std::min (end * side, area.getRight()), bottom), isMarked);
            }
        }
    }

private:
    // Tiles [begin, end) of a row, open since tile row top.
    struct Run
    {
        int begin;
        int end;
        int top;
    };

    // The first tile of the row from column on that is marked or not as asked, or tilesAcross.
    int nextTile (int row, int column, bool isMarked) const noexcept
    {
        while (column < tilesAcross && (marked[static_cast<size_t> (row * tilesAcross + column)] != 0) != isMarked)
            ++column;
        return column;
    }
    juce::Rectangle<int> pixelsOf (const Run& run, int endRow) const noexcept;

    int side;
    int width = 0;
    int height = 0;
    int tilesAcross = 0;
    int tilesDown = 0;
    std::vector<std::uint8_t> marked;
    std::vector<std::uint8_t> hidden;
    mutable std::vector<Run> openRuns;
    mutable std::vector<Run> nextRuns;
};
} // namespace vyre
