#include "editor/InvisibleCorner.h"

void InvisibleCorner::drawCornerResizer (juce::Graphics&, int, int, bool, bool)
{
}
