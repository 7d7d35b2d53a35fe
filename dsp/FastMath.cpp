// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/FastMath.h"

#include "dsp/Simd.h"

namespace vyre::dsp
{
// Plain loops over the inline forms, which the compiler vectorises for each build of them.
VYRE_DSP_HOT_LOOP void fastLog2 (const double* x, double* log2Out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        log2Out[i] = fastLog2 (x[i]);
}

VYRE_DSP_HOT_LOOP void fastExp2 (const double* x, double* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = fastExp2 (x[i]);
}
} // namespace vyre::dsp
