#pragma once

#include "editor/shadows/GaussianBlur.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vyre::shadows
{
/**
    The blurred alpha of one shadow in device pixels. A wide blur runs on a grid of coarser cells
    and is interpolated back; rows are then read one at a time, so no full-size buffer is kept.
*/
class ShadowMask
{
public:
    /** Pixels beyond the casting shape that a blur of this standard deviation (in pixels) reaches. */
    static int reachInPixels (float sigmaPixels);

    /** Blurs the casting shape (device pixels) over area: its coverage, or one minus it when inverted. */
    void build (const juce::Path& castingShape, float spreadPixels, bool inverted, float sigmaPixels, juce::Rectangle<int> area);
    /** Alpha from 0 to 1 of the area's row y (0 at the top), one value per pixel, valid until the next call. */
    float* row (int y);

private:
    void fillGrid (const juce::Path& castingShape, float spreadPixels, bool inverted, juce::Point<int> gridOrigin);
    void interpolateAcross();

    juce::Rectangle<int> area;
    int pixelsPerCell = 1;
    int marginCells = 0;
    int gridWidth = 0;
    int gridHeight = 0;
    std::vector<float> grid;
    std::vector<float> blurScratch;

    // Grid position of every pixel's left (or upper) neighbour cell and the next cell's weight.
    std::vector<int> columnCells;
    std::vector<float> columnWeights;
    std::vector<int> rowCells;
    std::vector<float> rowWeights;

    // The grid rows the area needs, interpolated across to its width; the first is grid row firstRow.
    std::vector<float> acrossRows;
    int firstRow = 0;
    std::vector<float> rowValues;
};
} // namespace vyre::shadows
