// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/shadows/ShadowMask.h"

#include <algorithm>
#include <cmath>

namespace vyre::shadows
{
namespace
{
// A Gaussian wider than this (in pixels) is blurred on a grid of coarser cells: it is smooth
// enough that linear interpolation back to pixels stays within a percent.
constexpr float largestSigmaPerCell = 4.0f;

int pixelsPerCellFor (float sigmaPixels)
{
    return sigmaPixels > largestSigmaPerCell ? static_cast<int> (std::ceil (sigmaPixels / largestSigmaPerCell)) : 1;
}

// Beyond three standard deviations a blurred edge stays below half a level of 255.
constexpr float visibleReachInSigmas = 3.0f;

// From this alpha on, every channel of a colour rounds to its full value.
constexpr float solidLevel = 1.0f - 0.5f / 255.0f;

// The longest run of cells at or above solidLevel, as (begin, end); (0, 0) when there is none.
std::pair<int, int> longestSolidRun (const float* values, int count)
{
    std::pair<int, int> longest { 0, 0 };
    int begin = 0;
    for (int x = 0; x <= count; ++x)
    {
        if (x < count && values[x] >= solidLevel)
            continue;
        if (x - begin > longest.second - longest.first)
            longest = { begin, x };
        begin = x + 1;
    }
    return longest;
}

// Antialiased coverage of the shape grown by spread (shrunk when negative), as an alpha mask;
// corners stay sharp, as a box shadow's do.
juce::Image coverageOf (const juce::Path& shape, float spread, int width, int height)
{
    juce::Image mask (juce::Image::SingleChannel, width, height, true);
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        g.fillPath (shape);
        if (spread > 0.0f)
            g.strokePath (shape, juce::PathStrokeType (2.0f * spread, juce::PathStrokeType::mitered));
    }

    if (spread < 0.0f)
    {
        juce::Image rim (juce::Image::SingleChannel, width, height, true);
        {
            juce::Graphics g (rim);
            g.setColour (juce::Colours::white);
            g.strokePath (shape, juce::PathStrokeType (-2.0f * spread, juce::PathStrokeType::mitered));
        }
        const juce::Image::BitmapData rimData (rim, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData maskData (mask, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < height; ++y)
        {
            auto* line = maskData.getLinePointer (y);
            const auto* cut = rimData.getLinePointer (y);
            for (int x = 0; x < width; ++x)
                line[x] = static_cast<juce::uint8> (std::max (0, line[x] - cut[x]));
        }
    }
    return mask;
}

// For each of the pixels, the cell at or before its centre and the weight of the cell after it;
// the first pixel lies offsetPixels after the grid's first cell begins.
void interpolationTaps (int pixels, int offsetPixels, int pixelsPerCell, std::vector<int>& cells, std::vector<float>& weights)
{
    cells.resize (static_cast<size_t> (pixels));
    weights.resize (static_cast<size_t> (pixels));
    const auto cellsPerPixel = 1.0f / static_cast<float> (pixelsPerCell);
    for (int pixel = 0; pixel < pixels; ++pixel)
    {
        const auto position = (static_cast<float> (pixel + offsetPixels) + 0.5f) * cellsPerPixel - 0.5f;
        const auto cell = static_cast<int> (std::floor (position));
        cells[static_cast<size_t> (pixel)] = cell;
        weights[static_cast<size_t> (pixel)] = position - static_cast<float> (cell);
    }
}
} // namespace

int ShadowMask::reachInPixels (float sigmaPixels)
{
    return static_cast<int> (std::ceil (visibleReachInSigmas * std::max (sigmaPixels, 0.0f)));
}

void ShadowMask::build (const juce::Path& castingShape, float spreadPixels, bool inverted, float sigmaPixels, juce::Rectangle<int> maskArea)
{
    area = maskArea;
    pixelsPerCell = pixelsPerCellFor (sigmaPixels);
    blur.setSigma (sigmaPixels / static_cast<float> (pixelsPerCell));

    // The grid covers the area and the whole casting shape, with one more cell on every side for
    // the interpolation; beyond it lies only what is outside the shape.
    const auto shapeBounds = castingShape.getBounds().expanded (std::max (spreadPixels, 0.0f)).getSmallestIntegerContainer();
    const auto covered = area.getUnion (shapeBounds);
    const auto gridOrigin = covered.getPosition() - juce::Point<int> (pixelsPerCell, pixelsPerCell);
    gridWidth = (covered.getWidth() + pixelsPerCell - 1) / pixelsPerCell + 3;
    gridHeight = (covered.getHeight() + pixelsPerCell - 1) / pixelsPerCell + 3;

    const auto outside = inverted ? 1.0f : 0.0f;
    fillGrid (castingShape, spreadPixels, inverted, gridOrigin);
    blur.apply (grid, gridWidth, gridHeight, outside);

    interpolationTaps (area.getWidth(), area.getX() - gridOrigin.x, pixelsPerCell, columnCells, columnWeights);
    interpolationTaps (area.getHeight(), area.getY() - gridOrigin.y, pixelsPerCell, rowCells, rowWeights);
    interpolateAcross();
}

void ShadowMask::fillGrid (const juce::Path& castingShape, float spreadPixels, bool inverted, juce::Point<int> gridOrigin)
{
    const auto cellsPerPixel = 1.0f / static_cast<float> (pixelsPerCell);
    auto gridShape = castingShape;
    gridShape.applyTransform (juce::AffineTransform::translation (-gridOrigin.toFloat()).scaled (cellsPerPixel));
    const auto coverage = coverageOf (gridShape, spreadPixels * cellsPerPixel, gridWidth, gridHeight);

    grid.resize (static_cast<size_t> (gridWidth) * static_cast<size_t> (gridHeight));
    const juce::Image::BitmapData data (coverage, juce::Image::BitmapData::readOnly);
    const auto base = inverted ? 1.0f : 0.0f;
    const auto perLevel = (inverted ? -1.0f : 1.0f) / 255.0f;
    for (int y = 0; y < gridHeight; ++y)
    {
        const auto* line = data.getLinePointer (y);
        auto* cells = grid.data() + static_cast<size_t> (y) * static_cast<size_t> (gridWidth);
        for (int x = 0; x < gridWidth; ++x)
            cells[x] = base + perLevel * static_cast<float> (line[x]);
    }
}

void ShadowMask::interpolateAcross()
{
    const auto width = static_cast<size_t> (area.getWidth());
    firstRow = rowCells.front();
    const auto rows = static_cast<size_t> (rowCells.back() + 2 - firstRow);
    acrossRows.resize (rows * width);
    solidRuns.resize (rows);

    // Solid pixels are set to 1 instead: they round to the same pixel.
    const auto interpolate = [this] (const float* cells, float* target, size_t begin, size_t end)
    {
        for (auto x = begin; x < end; ++x)
        {
            const auto cell = static_cast<size_t> (columnCells[x]);
            target[x] = cells[cell] + columnWeights[x] * (cells[cell + 1] - cells[cell]);
        }
    };

    for (size_t gridRow = 0; gridRow < rows; ++gridRow)
    {
        const auto* cells = grid.data() + (static_cast<size_t> (firstRow) + gridRow) * static_cast<size_t> (gridWidth);
        auto* target = acrossRows.data() + gridRow * width;
        const auto solid = solidPixels (longestSolidRun (cells, gridWidth));
        const auto solidBegin = static_cast<size_t> (solid.first);
        const auto solidEnd = static_cast<size_t> (solid.second);
        interpolate (cells, target, 0, solidBegin);
        std::fill (target + solidBegin, target + solidEnd, 1.0f);
        interpolate (cells, target, solidEnd, width);
        solidRuns[gridRow] = solid;
    }
}

// The pixels that interpolate only between cells of this run of solid cells.
std::pair<int, int> ShadowMask::solidPixels (std::pair<int, int> cellRun) const
{
    if (cellRun.second - cellRun.first < 2)
        return { 0, 0 };
    const auto begin = std::lower_bound (columnCells.begin(), columnCells.end(), cellRun.first);
    const auto end = std::lower_bound (begin, columnCells.end(), cellRun.second - 1);
    return { static_cast<int> (begin - columnCells.begin()), static_cast<int> (end - columnCells.begin()) };
}

// Between two rows that are both solid, so is every row interpolated from them.
ShadowMask::RowPair ShadowMask::rowPair (int y) const
{
    const auto width = static_cast<size_t> (area.getWidth());
    const auto aboveRow = static_cast<size_t> (rowCells[static_cast<size_t> (y)] - firstRow);
    const auto* above = acrossRows.data() + aboveRow * width;
    const auto begin = std::max (solidRuns[aboveRow].first, solidRuns[aboveRow + 1].first);
    const auto end = std::max (begin, std::min (solidRuns[aboveRow].second, solidRuns[aboveRow + 1].second));
    return { above, above + width, rowWeights[static_cast<size_t> (y)], begin, end };
}
} // namespace vyre::shadows
