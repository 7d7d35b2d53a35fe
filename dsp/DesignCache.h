// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace vyre::dsp
{
/**
    The values a filter design was made from. A stage designs again only when one of them has
    moved beyond its tolerance, so a setting at rest costs no design. A value that is not a
    number never counts as a move: the last good design stays.
*/
template <std::size_t NumValues>
class DesignCache
{
public:
    using Values = std::array<float, NumValues>;

    /** A cache holding restValues, which no control produces, so the first block always designs. */
    constexpr DesignCache (Values tolerancesToUse, Values restValuesToUse) noexcept
        : tolerances (tolerancesToUse), restValues (restValuesToUse), designed (restValuesToUse)
    {
    }

    /** Whether a design from these values is due. */
    bool needsDesign (const Values& wanted) const noexcept
    {
        for (std::size_t i = 0; i < NumValues; ++i)
            if (std::abs (wanted[i] - designed[i]) > tolerances[i])
                return true;
        return false;
    }

    /** Records the values the current design was made from. */
    void remember (const Values& values) noexcept { designed = values; }
    /** Back to the rest values, so the next block designs anew. */
    void forget() noexcept { designed = restValues; }
    /** The values the current design was made from. */
    const Values& getValues() const noexcept { return designed; }

private:
    Values tolerances;
    Values restValues;
    Values designed;
};
} // namespace vyre::dsp
