// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <cmath>

namespace vyre
{
/** The unit space the editor is designed in and the particles move in, scaled uniformly to the window. */
struct DesignSpace
{
    static constexpr int width = 1493;
    static constexpr int height = 1068;
};

/** Nearest integer, ties to even: how every layout figure, drawn size and shown value rounds. */
inline int roundHalfEven (double value) noexcept
{
    return static_cast<int> (std::nearbyint (value));
}
} // namespace vyre
