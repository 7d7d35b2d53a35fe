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

// Cells on each side that the blur reaches, plus one for the interpolation.
int marginCellsFor (float sigmaPixels)
{
    return GaussianBlur (sigmaPixels / static_cast<float> (pixelsPerCellFor (sigmaPixels))).getReach() + 1;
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

// For each of the pixels, the cell at or before its centre and the weight of the cell after it.
void interpolationTaps (int pixels, int pixelsPerCell, int marginCells, std::vector<int>& cells, std::vector<float>& weights)
{
    cells.resize (static_cast<size_t> (pixels));
    weights.resize (static_cast<size_t> (pixels));
    const auto cellsPerPixel = 1.0f / static_cast<float> (pixelsPerCell);
    for (int pixel = 0; pixel < pixels; ++pixel)
    {
        const auto position = (static_cast<float> (pixel) + 0.5f) * cellsPerPixel + static_cast<float> (marginCells) - 0.5f;
        const auto cell = static_cast<int> (std::floor (position));
        cells[static_cast<size_t> (pixel)] = cell;
        weights[static_cast<size_t> (pixel)] = position - static_cast<float> (cell);
    }
}
} // namespace

int ShadowMask::reachInPixels (float sigmaPixels)
{
    return marginCellsFor (sigmaPixels) * pixelsPerCellFor (sigmaPixels);
}

void ShadowMask::build (const juce::Path& castingShape, float spreadPixels, bool inverted, float sigmaPixels, juce::Rectangle<int> maskArea)
{
    area = maskArea;
    pixelsPerCell = pixelsPerCellFor (sigmaPixels);
    const GaussianBlur blur (sigmaPixels / static_cast<float> (pixelsPerCell));
    marginCells = blur.getReach() + 1;

    // The grid covers the area and a margin of cells around it, plus one cell for rounding up.
    gridWidth = (area.getWidth() + pixelsPerCell - 1) / pixelsPerCell + 2 * marginCells + 1;
    gridHeight = (area.getHeight() + pixelsPerCell - 1) / pixelsPerCell + 2 * marginCells + 1;
    const auto gridOrigin = area.getPosition() - juce::Point<int> (1, 1) * (marginCells * pixelsPerCell);

    fillGrid (castingShape, spreadPixels, inverted, gridOrigin);
    blur.apply (grid, blurScratch, gridWidth, gridHeight);

    interpolationTaps (area.getWidth(), pixelsPerCell, marginCells, columnCells, columnWeights);
    interpolationTaps (area.getHeight(), pixelsPerCell, marginCells, rowCells, rowWeights);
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
    rowValues.resize (width);

    for (size_t gridRow = 0; gridRow < rows; ++gridRow)
    {
        const auto* cells = grid.data() + (static_cast<size_t> (firstRow) + gridRow) * static_cast<size_t> (gridWidth);
        auto* target = acrossRows.data() + gridRow * width;
        for (size_t x = 0; x < width; ++x)
        {
            const auto cell = static_cast<size_t> (columnCells[x]);
            target[x] = cells[cell] + columnWeights[x] * (cells[cell + 1] - cells[cell]);
        }
    }
}

float* ShadowMask::row (int y)
{
    const auto width = static_cast<size_t> (area.getWidth());
    const auto* above = acrossRows.data() + static_cast<size_t> (rowCells[static_cast<size_t> (y)] - firstRow) * width;
    const auto* below = above + width;
    const auto weight = rowWeights[static_cast<size_t> (y)];
    for (size_t x = 0; x < width; ++x)
        rowValues[x] = std::clamp (above[x] + weight * (below[x] - above[x]), 0.0f, 1.0f);
    return rowValues.data();
}
} // namespace vyre::shadows
