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
            forEachRunInRow (row, [&] (int begin, int end)
            {
                while (open < openRuns.size() && openRuns[open].begin < begin)
                    visit (pixelsOf (openRuns[open++], row));
                if (open < openRuns.size() && openRuns[open].begin == begin && openRuns[open].end == end)
                    nextRuns.push_back (openRuns[open++]);
                else
                    nextRuns.push_back ({ begin, end, row });
            });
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
        forEachMarkedTile ([&] (juce::Rectangle<int> tile, int index)
        {
            if (! keep (tile))
                marked[static_cast<size_t> (index)] = 0;
        });
    }

    /** Calls visit (juce::Rectangle<int> tile, int index) for each marked tile, with its pixels
        clipped to the image and its index, row by row. */
    template <typename Visit>
    void forEachMarkedTile (Visit&& visit) const
    {
        for (int row = 0; row < tilesDown; ++row)
            forEachRunInRow (row, [&] (int begin, int end)
            {
                for (int column = begin; column < end; ++column)
                    visit (juce::Rectangle<int> (column * side, row * side, side, side).getIntersection ({ width, height }),
                           row * tilesAcross + column);
            });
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
            const auto* marks = marked.data() + row * tilesAcross;
            const auto top = std::max (row * side, area.getY());
            const auto bottom = std::min ((row + 1) * side, area.getBottom());
            const auto lastColumn = (area.getRight() - 1) / side;
            for (int column = area.getX() / side; column <= lastColumn;)
            {
                const auto isMarked = marks[column] != 0;
                const auto left = std::max (column * side, area.getX());
                while (column <= lastColumn && (marks[column] != 0) == isMarked)
                    ++column;
                visit (juce::Rectangle<int>::leftTopRightBottom (left, top, std::min (column * side, area.getRight()), bottom), isMarked);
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

    template <typename Visit>
    void forEachRunInRow (int row, Visit&& visit) const
    {
        const auto* marks = marked.data() + row * tilesAcross;
        for (int tile = 0; tile < tilesAcross;)
        {
            if (marks[tile] == 0)
            {
                ++tile;
                continue;
            }
            const auto begin = tile;
            while (tile < tilesAcross && marks[tile] != 0)
                ++tile;
            visit (begin, tile);
        }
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
