// SPDX-License-Identifier: AGPL-3.0-or-later
#include "visuals/Palette.h"

namespace vyre
{
const Palette& Palette::shared()
{
    static const Palette palette;
    return palette;
}
} // namespace vyre
