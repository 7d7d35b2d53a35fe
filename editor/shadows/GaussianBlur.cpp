#include "editor/shadows/GaussianBlur.h"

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
GaussianBlur::GaussianBlur (float sigmaCells)
{
    if (! (sigmaCells > 0.0f))
        return;

    const auto sigma = static_cast<double> (sigmaCells);
    reach = static_cast<int> (std::ceil (reachInSigmas * sigma)) + 1;
    weights.resize (static_cast<size_t> (2 * reach + 1));

    const auto integral = [sigma] (int cells) { return sigma * doublyIntegratedGaussian (static_cast<double> (cells) / sigma); };
    double sum = 0.0;
    std::vector<double> exact (weights.size());
    for (int tap = -reach; tap <= reach; ++tap)
    {
        const auto weight = integral (tap + 1) - 2.0 * integral (tap) + integral (tap - 1);
        exact[static_cast<size_t> (tap + reach)] = weight;
        sum += weight;
    }

    for (size_t tap = 0; tap < exact.size(); ++tap)
        weights[tap] = static_cast<float> (exact[tap] / sum);
}

void GaussianBlur::apply (std::vector<float>& grid, std::vector<float>& scratch, int width, int height) const
{
    if (reach == 0)
        return;

    scratch = grid;
    blurRows (grid, scratch, width, height);
    blurColumns (scratch, grid, width, height);
}

// Tap-major loops over contiguous cells, so the compiler can vectorise them.
void GaussianBlur::blurRows (const std::vector<float>& source, std::vector<float>& target, int width, int height) const
{
    const auto taps = static_cast<int> (weights.size());
    for (int y = 0; y < height; ++y)
    {
        const float* in = source.data() + static_cast<size_t> (y) * static_cast<size_t> (width);
        float* out = target.data() + static_cast<size_t> (y) * static_cast<size_t> (width);

        for (int x = reach; x < width - reach; ++x)
            out[x] = 0.0f;

        for (int tap = 0; tap < taps; ++tap)
        {
            const auto weight = weights[static_cast<size_t> (tap)];
            const float* shifted = in + tap - reach;
            for (int x = reach; x < width - reach; ++x)
                out[x] += weight * shifted[x];
        }
    }
}

void GaussianBlur::blurColumns (const std::vector<float>& source, std::vector<float>& target, int width, int height) const
{
    const auto taps = static_cast<int> (weights.size());
    const auto stride = static_cast<size_t> (width);
    for (int y = reach; y < height - reach; ++y)
    {
        float* out = target.data() + static_cast<size_t> (y) * stride;
        for (int x = reach; x < width - reach; ++x)
            out[x] = 0.0f;

        for (int tap = 0; tap < taps; ++tap)
        {
            const auto weight = weights[static_cast<size_t> (tap)];
            const float* in = source.data() + static_cast<size_t> (y + tap - reach) * stride;
            for (int x = reach; x < width - reach; ++x)
                out[x] += weight * in[x];
        }
    }
}
} // namespace vyre::shadows
