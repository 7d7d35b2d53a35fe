// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/InvisibleCorner.h"

void InvisibleCorner::drawCornerResizer (juce::Graphics&, int, int, bool, bool)
{
}
