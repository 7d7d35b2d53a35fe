// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/WindowShowing.h"

namespace vyre
{
bool WindowShowing::isShowing (const juce::Component& component, double timeSeconds)
{
    for (auto* shown = &component; shown != nullptr; shown = shown->getParentComponent())
        if (! shown->isVisible())
            return false;

    auto* peer = component.getPeer();
    if (peer == nullptr)
        return false;
    if (peer != askedPeer)
    {
        askedPeer = peer;
        askAgainAt = askedAt; // a new window: ask
    }
    return ! isMinimised (timeSeconds, [peer] { return peer->isMinimised(); });
}
} // namespace vyre
