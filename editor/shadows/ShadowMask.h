// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "editor/shadows/GaussianBlur.h"

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

namespace vyre::shadows
{
/**
    The blurred alpha of one shadow in device pixels. A wide blur runs on a grid of coarser cells
    and is interpolated back, across once for every grid row and down as each pixel row is read.
*/
class ShadowMask
{
public:
    /** Pixels beyond the casting shape that a blur of this standard deviation (in pixels) visibly reaches. */
    static int reachInPixels (float sigmaPixels);

    /** Blurs the casting shape (device pixels) over area: its coverage, or one minus it when inverted. */
    void build (const juce::Path& castingShape, float spreadPixels, bool inverted, float sigmaPixels, juce::Rectangle<int> area);
    /** Row y of the area (0 at the top) lies weight of the way from row above to row below: alpha = above + weight * (below - above), clamped to 0...1; from solidBegin to solidEnd it is 1 to within half a level of 255. */
    struct RowPair
    {
        const float* above;
        const float* below;
        float weight;
        int solidBegin;
        int solidEnd;
    };
    /** The two interpolated rows that the area's row y lies between, valid until the next build. */
    RowPair rowPair (int y) const;

private:
    void fillGrid (const juce::Path& castingShape, float spreadPixels, bool inverted, juce::Point<int> gridOrigin);
    void interpolateAcross();
    std::pair<int, int> solidPixels (std::pair<int, int> cellRun) const;

    juce::Rectangle<int> area;
    int pixelsPerCell = 1;
    GaussianBlur blur;
    int gridWidth = 0;
    int gridHeight = 0;
    std::vector<float> grid;

    // Grid position of every pixel's left (or upper) neighbour cell and the next cell's weight.
    std::vector<int> columnCells;
    std::vector<float> columnWeights;
    std::vector<int> rowCells;
    std::vector<float> rowWeights;

    // The grid rows the area needs, interpolated across to its width; the first is grid row firstRow.
    // Each has a run of solid pixels (begin, end), where the alpha rounds to full: those that
    // interpolate within the row's longest run of solid cells.
    std::vector<float> acrossRows;
    std::vector<std::pair<int, int>> solidRuns;
    int firstRow = 0;
};
} // namespace vyre::shadows
