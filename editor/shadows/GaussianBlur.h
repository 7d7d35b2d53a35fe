// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <vector>

namespace vyre::shadows
{
/** A separable Gaussian blur of a row-major float grid, in place, as if the grid went on with a constant value. */
class GaussianBlur
{
public:
    /** Builds the normalised kernel for this standard deviation in cells; 0 or less leaves grids unchanged. */
    void setSigma (float sigmaCells);
    /** Cells on each side of the centre that the kernel reaches. */
    int getReach() const noexcept { return reach; }
    /** Blurs the width x height grid; cells beyond its edges count as border. */
    void apply (std::vector<float>& grid, int width, int height, float border);

private:
    void blurRows (std::vector<float>& grid, int width, int height, float border);
    void blurColumns (const std::vector<float>& source, std::vector<float>& target, int width, int height, float border);

    std::vector<float> weights;
    int reach = 0;
    std::vector<float> paddedRow;
    std::vector<float> borderRow;
    std::vector<float> scratch;
};
} // namespace vyre::shadows
