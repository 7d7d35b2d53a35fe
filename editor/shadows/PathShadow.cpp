#include "editor/shadows/PathShadow.h"

#include "editor/shadows/GaussianBlur.h"

#include <algorithm>
#include <cmath>

namespace vyre::shadows
{
namespace
{
// A Gaussian wider than this (in device pixels) is blurred on a grid of coarser cells and
// interpolated back: it is smooth enough that linear interpolation stays within a percent.
constexpr float largestSigmaPerCell = 4.0f;

// A blur radius is twice the Gaussian's standard deviation, as in CSS and design tools.
constexpr float sigmaPerRadius = 0.5f;

// The blur on its grid: cells per side of the Gaussian's reach plus one for the interpolation.
struct BlurGrid
{
    explicit BlurGrid (float sigmaPixels)
        : pixelsPerCell (sigmaPixels > largestSigmaPerCell ? static_cast<int> (std::ceil (sigmaPixels / largestSigmaPerCell)) : 1),
          blur (sigmaPixels / static_cast<float> (pixelsPerCell)),
          marginCells (blur.getReach() + 1)
    {
    }

    int marginPixels() const noexcept { return marginCells * pixelsPerCell; }

    int pixelsPerCell;
    GaussianBlur blur;
    int marginCells;
};

float sigmaInPixels (const ShadowParameters& shadow, float pixelScale)
{
    return static_cast<float> (std::max (shadow.radius, 0)) * sigmaPerRadius * pixelScale;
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

// For each output pixel, the grid cell to its left/above and the weight of the next one.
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

PathShadow::PathShadow (ShadowKind shadowKind, std::initializer_list<ShadowParameters> initialShadows)
    : kind (shadowKind), shadows (initialShadows)
{
}

void PathShadow::setShadows (std::vector<ShadowParameters> newShadows)
{
    shadows = std::move (newShadows);
}

void PathShadow::render (juce::Graphics& g, const juce::Path& path)
{
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (shadows.empty() || path.isEmpty() || ! (pixelScale > 0.0f))
        return;

    if (! (path == renderedPath && juce::exactlyEqual (pixelScale, renderedScale) && shadows == renderedShadows))
        rerender (path, pixelScale);

    if (! image.isValid())
        return;

    const juce::Graphics::ScopedSaveState state (g);
    g.setColour (juce::Colours::black); // the image is drawn at the opacity of the current colour
    g.drawImageTransformed (image, juce::AffineTransform::translation (imageOrigin.toFloat()).scaled (1.0f / pixelScale));
}

void PathShadow::rerender (const juce::Path& path, float pixelScale)
{
    renderedPath = path;
    renderedScale = pixelScale;
    renderedShadows = shadows;

    auto pixelPath = path;
    pixelPath.applyTransform (juce::AffineTransform::scale (pixelScale));

    juce::Rectangle<int> area;
    for (const auto& shadow : shadows)
        area = area.isEmpty() ? pixelAreaOf (shadow, pixelPath, pixelScale) : area.getUnion (pixelAreaOf (shadow, pixelPath, pixelScale));

    if (area.isEmpty())
    {
        image = {};
        return;
    }

    // Reused unless a copy of this shadow still shares its pixels.
    if (image.getBounds().getWidth() != area.getWidth() || image.getBounds().getHeight() != area.getHeight() || image.getReferenceCount() > 1)
        image = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
    imageOrigin = area.getPosition();

    const auto layered = shadows.size() > 1;
    if (layered)
        image.clear (image.getBounds());

    for (const auto& shadow : shadows)
        renderShadow (shadow, pixelPath, pixelScale, layered);
}

juce::Rectangle<int> PathShadow::pixelAreaOf (const ShadowParameters& shadow, const juce::Path& pixelPath, float pixelScale) const
{
    const auto bounds = pixelPath.getBounds();
    if (kind == ShadowKind::inner)
        return bounds.getSmallestIntegerContainer();

    const BlurGrid blurGrid (sigmaInPixels (shadow, pixelScale));
    const auto grownBy = std::max (0.0f, static_cast<float> (shadow.spread) * pixelScale);
    return bounds.expanded (grownBy + static_cast<float> (blurGrid.marginPixels()))
        .translated (static_cast<float> (shadow.offset.x) * pixelScale, static_cast<float> (shadow.offset.y) * pixelScale)
        .getSmallestIntegerContainer();
}

void PathShadow::renderShadow (const ShadowParameters& shadow, const juce::Path& pixelPath, float pixelScale, bool blendOver)
{
    const auto area = pixelAreaOf (shadow, pixelPath, pixelScale);
    if (area.isEmpty())
        return;

    blurShape (shadow, pixelPath, pixelScale, area);
    if (kind == ShadowKind::inner)
        multiplyByPathCoverage (pixelPath, area);
    paintInto (area, shadow.colour, blendOver);
}

// Fills alpha (area's size, row by row) with the blurred shape: the grown, offset path for a
// drop shadow, everything outside the shrunk, offset path for an inner shadow.
void PathShadow::blurShape (const ShadowParameters& shadow, const juce::Path& pixelPath, float pixelScale, juce::Rectangle<int> area)
{
    const BlurGrid blurGrid (sigmaInPixels (shadow, pixelScale));
    const auto step = blurGrid.pixelsPerCell;
    const auto margin = blurGrid.marginCells;
    const auto gridWidth = (area.getWidth() + step - 1) / step + 2 * margin + 1;
    const auto gridHeight = (area.getHeight() + step - 1) / step + 2 * margin + 1;
    const auto gridOrigin = area.getPosition().toFloat() - juce::Point<float> (1.0f, 1.0f) * static_cast<float> (blurGrid.marginPixels());

    const auto offset = shadow.offset.toFloat() * pixelScale;
    const auto cellsPerPixel = 1.0f / static_cast<float> (step);
    auto gridShape = pixelPath;
    gridShape.applyTransform (juce::AffineTransform::translation (offset - gridOrigin).scaled (cellsPerPixel));

    const auto spreadPixels = static_cast<float> (shadow.spread) * pixelScale;
    const auto spreadCells = (kind == ShadowKind::drop ? spreadPixels : -spreadPixels) * cellsPerPixel;
    const auto coverage = coverageOf (gridShape, spreadCells, gridWidth, gridHeight);

    grid.resize (static_cast<size_t> (gridWidth) * static_cast<size_t> (gridHeight));
    {
        const juce::Image::BitmapData data (coverage, juce::Image::BitmapData::readOnly);
        const auto outside = kind == ShadowKind::inner;
        for (int y = 0; y < gridHeight; ++y)
        {
            const auto* line = data.getLinePointer (y);
            auto* row = grid.data() + static_cast<size_t> (y) * static_cast<size_t> (gridWidth);
            for (int x = 0; x < gridWidth; ++x)
            {
                const auto covered = static_cast<float> (line[x]) * (1.0f / 255.0f);
                row[x] = outside ? 1.0f - covered : covered;
            }
        }
    }

    blurGrid.blur.apply (grid, blurScratch, gridWidth, gridHeight);

    std::vector<int> columnCells, rowCells;
    std::vector<float> columnWeights, rowWeights;
    interpolationTaps (area.getWidth(), step, margin, columnCells, columnWeights);
    interpolationTaps (area.getHeight(), step, margin, rowCells, rowWeights);

    // Each needed grid row interpolated across once, then pairs of those rows down.
    const auto width = static_cast<size_t> (area.getWidth());
    const auto firstRow = rowCells.front();
    const auto rowCount = rowCells.back() + 2 - firstRow;
    upsampledRows.resize (static_cast<size_t> (rowCount) * width);
    for (int gridRow = 0; gridRow < rowCount; ++gridRow)
    {
        const auto* source = grid.data() + static_cast<size_t> (firstRow + gridRow) * static_cast<size_t> (gridWidth);
        auto* target = upsampledRows.data() + static_cast<size_t> (gridRow) * width;
        for (size_t x = 0; x < width; ++x)
        {
            const auto cell = static_cast<size_t> (columnCells[x]);
            target[x] = source[cell] + columnWeights[x] * (source[cell + 1] - source[cell]);
        }
    }

    alpha.resize (width * static_cast<size_t> (area.getHeight()));
    for (int y = 0; y < area.getHeight(); ++y)
    {
        const auto* above = upsampledRows.data() + static_cast<size_t> (rowCells[static_cast<size_t> (y)] - firstRow) * width;
        const auto* below = above + width;
        const auto weight = rowWeights[static_cast<size_t> (y)];
        auto* target = alpha.data() + static_cast<size_t> (y) * width;
        for (size_t x = 0; x < width; ++x)
            target[x] = std::clamp (above[x] + weight * (below[x] - above[x]), 0.0f, 1.0f);
    }
}

void PathShadow::multiplyByPathCoverage (const juce::Path& pixelPath, juce::Rectangle<int> area)
{
    auto localPath = pixelPath;
    localPath.applyTransform (juce::AffineTransform::translation (-area.getPosition().toFloat()));
    const auto coverage = coverageOf (localPath, 0.0f, area.getWidth(), area.getHeight());

    const juce::Image::BitmapData data (coverage, juce::Image::BitmapData::readOnly);
    const auto width = static_cast<size_t> (area.getWidth());
    for (int y = 0; y < area.getHeight(); ++y)
    {
        const auto* line = data.getLinePointer (y);
        auto* row = alpha.data() + static_cast<size_t> (y) * width;
        for (size_t x = 0; x < width; ++x)
            row[x] *= static_cast<float> (line[x]) * (1.0f / 255.0f);
    }
}

// Writes (or, over earlier shadows, blends) the colour at the computed alpha into the image.
void PathShadow::paintInto (juce::Rectangle<int> area, juce::Colour colour, bool blendOver)
{
    const auto local = area - imageOrigin;
    juce::Image::BitmapData data (image, local.getX(), local.getY(), local.getWidth(), local.getHeight(), juce::Image::BitmapData::readWrite);
    const auto opacity = colour.getFloatAlpha();
    const auto alphaScale = 255.0f * opacity;
    const auto redScale = static_cast<float> (colour.getRed()) * opacity;
    const auto greenScale = static_cast<float> (colour.getGreen()) * opacity;
    const auto blueScale = static_cast<float> (colour.getBlue()) * opacity;

    const auto width = static_cast<size_t> (area.getWidth());
    for (int y = 0; y < area.getHeight(); ++y)
    {
        auto* pixels = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y));
        const auto* row = alpha.data() + static_cast<size_t> (y) * width;
        for (size_t x = 0; x < width; ++x)
        {
            const auto level = row[x];
            const juce::PixelARGB pixel (static_cast<juce::uint8> (alphaScale * level + 0.5f),
                                         static_cast<juce::uint8> (redScale * level + 0.5f),
                                         static_cast<juce::uint8> (greenScale * level + 0.5f),
                                         static_cast<juce::uint8> (blueScale * level + 0.5f));
            if (blendOver)
                pixels[x].blend (pixel);
            else
                pixels[x] = pixel;
        }
    }
}
} // namespace vyre::shadows
