// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/InvisibleCorner.h"

namespace vyre
{
void InvisibleCorner::drawCornerResizer (juce::Graphics&, int, int, bool, bool)
{
}
} // namespace vyre
