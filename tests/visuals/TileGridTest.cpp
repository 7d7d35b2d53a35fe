// SPDX-License-Identifier: AGPL-3.0-or-later
#include "visuals/TileGrid.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyre
{
namespace
{
std::vector<juce::Rectangle<int>> areasOf (const TileGrid& grid)
{
    std::vector<juce::Rectangle<int>> areas;
    grid.forEachArea ([&] (juce::Rectangle<int> area) { areas.push_back (area); });
    return areas;
}

TEST (TileGrid, MarkedTilesComeBackAsRunsThatGrowDownWhileTheyRepeat)
{
    // 10-pixel tiles over 45 x 38 pixels: 5 x 4 tiles, the last column and row cut short.
    TileGrid grid (10);
    grid.setSize (45, 38);
    EXPECT_TRUE (grid.isEmpty());

    grid.mark ({ 12, 3, 5, 20 });   // tiles (1, 0) to (1, 2)
    grid.mark ({ 41, 35, 20, 20 }); // tile (4, 3), partly outside
    grid.mark ({ 30, 25, 1, 1 });   // tile (3, 2)
    grid.mark ({ -20, -20, 5, 5 }); // outside: nothing

    const std::vector<juce::Rectangle<int>> expected { { 10, 0, 10, 30 }, { 30, 20, 10, 10 }, { 40, 30, 5, 8 } };
    EXPECT_EQ (areasOf (grid), expected);
    EXPECT_FALSE (grid.isEmpty());

    grid.clear();
    EXPECT_TRUE (grid.isEmpty());
    EXPECT_TRUE (areasOf (grid).empty());
}

TEST (TileGrid, HiddenTilesAreNeverMarkedButEverythingIsMarkedAll)
{
    // The hidden area covers tile (1, 1) whole and tile (2, 1) only in part.
    TileGrid grid (10);
    grid.setSize (40, 30);
    grid.setHiddenArea (juce::RectangleList<int> ({ 8, 10, 17, 10 }));

    grid.mark ({ 0, 10, 40, 10 });
    const std::vector<juce::Rectangle<int>> marked { { 0, 10, 10, 10 }, { 20, 10, 20, 10 } };
    EXPECT_EQ (areasOf (grid), marked);

    TileGrid other (10);
    other.setSize (40, 30);
    other.mark ({ 0, 0, 1, 1 });
    grid.markAllOf (other);
    const std::vector<juce::Rectangle<int>> merged { { 0, 0, 10, 20 }, { 20, 10, 20, 10 } };
    EXPECT_EQ (areasOf (grid), merged);

    grid.markAll();
    const std::vector<juce::Rectangle<int>> everything { { 0, 0, 40, 30 } };
    EXPECT_EQ (areasOf (grid), everything);
}
TEST (TileGrid, KeptTilesAndDifferencesAreTileByTileAndAnAreaSplitsIntoRunsOfMarkedAndUnmarked)
{
    // 10-pixel tiles over 45 x 38 pixels; tile (3, 1) is hidden and never marked.
    TileGrid grid (10);
    grid.setSize (45, 38);
    grid.setHiddenArea (juce::RectangleList<int> ({ 30, 10, 10, 10 }));
    grid.mark ({ 5, 5, 30, 10 }); // tiles (0..3, 0..1) but the hidden one
    const juce::Rectangle<int> kept { 15, 12, 20, 3 };
    grid.keepOnly ([&] (juce::Rectangle<int> tile) { return tile.intersects (kept); });
    const std::vector<juce::Rectangle<int>> keptTiles { { 10, 10, 20, 10 } };
    EXPECT_EQ (areasOf (grid), keptTiles);

    // Marked in exactly one of two grids: tiles (1, 1) and (2, 0), not (2, 1).
    TileGrid other (10);
    other.setSize (45, 38);
    other.mark ({ 20, 5, 5, 10 });
    TileGrid difference (10);
    difference.setSize (45, 38);
    difference.markAllOf (grid);
    difference.keepDifferenceFrom (other);
    const std::vector<juce::Rectangle<int>> eitherOne { { 20, 0, 10, 10 }, { 10, 10, 10, 10 } };
    EXPECT_EQ (areasOf (difference), eitherOne);

    // An area across that row of tiles and the next, cut at its own edges.
    std::vector<std::pair<juce::Rectangle<int>, bool>> runs;
    grid.forEachRunWithin ({ 3, 15, 40, 10 }, [&] (juce::Rectangle<int> run, bool marked) { runs.emplace_back (run, marked); });
    const std::vector<std::pair<juce::Rectangle<int>, bool>> expected {
        { { 3, 15, 7, 5 }, false }, { { 10, 15, 20, 5 }, true }, { { 30, 15, 13, 5 }, false },
        { { 3, 20, 40, 5 }, false },
    };
    EXPECT_EQ (runs, expected);
}
} // namespace
} // namespace vyre
