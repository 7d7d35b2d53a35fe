// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/shadows/GaussianBlur.h"

#include <algorithm>
#include <cmath>

namespace vyre::shadows
{
namespace
{
// The kernel is cut off where the Gaussian has fallen below half a percent of its peak.
constexpr double reachInSigmas = 3.0;

// Twice-integrated unit Gaussian: u * cdf (u) + density (u).
double doublyIntegratedGaussian (double u)
{
    const auto cdf = 0.5 * std::erfc (-u / std::sqrt (2.0));
    const auto density = std::exp (-0.5 * u * u) / std::sqrt (2.0 * 3.14159265358979323846);
    return u * cdf + density;
}
} // namespace

// The weights are the Gaussian convolved with the triangle in which two unit cells overlap, so
// the blurred average of a cell comes out exact even for a Gaussian narrower than a cell.
void GaussianBlur::setSigma (float sigmaCells)
{
    weights.clear();
    reach = 0;
    if (! (sigmaCells > 0.0f))
        return;

    const auto sigma = static_cast<double> (sigmaCells);
    reach = static_cast<int> (std::ceil (reachInSigmas * sigma)) + 1;
    const auto integral = [sigma] (int cells) { return sigma * doublyIntegratedGaussian (static_cast<double> (cells) / sigma); };

    std::vector<double> exact;
    double sum = 0.0;
    for (int tap = -reach; tap <= reach; ++tap)
    {
        exact.push_back (integral (tap + 1) - 2.0 * integral (tap) + integral (tap - 1));
        sum += exact.back();
    }
    for (const auto weight : exact)
        weights.push_back (static_cast<float> (weight / sum));
}

void GaussianBlur::apply (std::vector<float>& grid, int width, int height, float border)
{
    if (reach == 0)
        return;

    blurRows (grid, width, height, border);
    scratch.resize (grid.size());
    blurColumns (grid, scratch, width, height, border);
    grid.swap (scratch);
}

// Adds the taps to the output four at a time in loops over contiguous cells, which vectorise.
// sourceRow (tap) is the row of cells that tap multiplies, aligned with the output.
template <typename SourceRow>
void convolve (float* out, size_t cells, const std::vector<float>& weights, SourceRow sourceRow)
{
    std::fill (out, out + cells, 0.0f);
    size_t tap = 0;
    for (; tap + 4 <= weights.size(); tap += 4)
    {
        const float* in0 = sourceRow (tap);
        const float* in1 = sourceRow (tap + 1);
        const float* in2 = sourceRow (tap + 2);
        const float* in3 = sourceRow (tap + 3);
        const auto w0 = weights[tap], w1 = weights[tap + 1], w2 = weights[tap + 2], w3 = weights[tap + 3];
        for (size_t x = 0; x < cells; ++x)
            out[x] += w0 * in0[x] + w1 * in1[x] + w2 * in2[x] + w3 * in3[x];
    }
    for (; tap < weights.size(); ++tap)
    {
        const float* in = sourceRow (tap);
        const auto weight = weights[tap];
        for (size_t x = 0; x < cells; ++x)
            out[x] += weight * in[x];
    }
}

void GaussianBlur::blurRows (std::vector<float>& grid, int width, int height, float border)
{
    const auto cells = static_cast<size_t> (width);
    const auto pad = static_cast<size_t> (reach);
    paddedRow.assign (cells + 2 * pad, border);

    for (int y = 0; y < height; ++y)
    {
        float* row = grid.data() + static_cast<size_t> (y) * cells;
        std::copy (row, row + cells, paddedRow.begin() + static_cast<std::ptrdiff_t> (pad));
        convolve (row, cells, weights, [this] (size_t tap) { return paddedRow.data() + tap; });
    }
}

void GaussianBlur::blurColumns (const std::vector<float>& source, std::vector<float>& target, int width, int height, float border)
{
    const auto cells = static_cast<size_t> (width);
    borderRow.assign (cells, border);

    for (int y = 0; y < height; ++y)
    {
        const auto sourceRow = [&, y] (size_t tap)
        {
            const auto row = y + static_cast<int> (tap) - reach;
            return row >= 0 && row < height ? source.data() + static_cast<size_t> (row) * cells : borderRow.data();
        };
        convolve (target.data() + static_cast<size_t> (y) * cells, cells, weights, sourceRow);
    }
}
} // namespace vyre::shadows
