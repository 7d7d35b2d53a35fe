#pragma once

#include <vector>

namespace vyre::shadows
{
/** A separable Gaussian blur of a row-major float grid, in place; the outermost cells stay unblurred. */
class GaussianBlur
{
public:
    /** Builds the normalised kernel for this standard deviation in cells; 0 or less leaves grids unchanged. */
    explicit GaussianBlur (float sigmaCells);

    /** Cells on each side of the centre that the kernel reaches. */
    int getReach() const noexcept { return reach; }

    /** Blurs the width x height grid, using scratch as working space; cells closer than the reach to an edge keep their values. */
    void apply (std::vector<float>& grid, std::vector<float>& scratch, int width, int height) const;

private:
    void blurRows (const std::vector<float>& source, std::vector<float>& target, int width, int height) const;
    void blurColumns (const std::vector<float>& source, std::vector<float>& target, int width, int height) const;

    std::vector<float> weights;
    int reach = 0;
};
} // namespace vyre::shadows
