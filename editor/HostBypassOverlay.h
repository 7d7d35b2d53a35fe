// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vyre
{
/** The grey veil over the whole editor while the plug-in is bypassed. It takes no clicks, so the
    controls under it stay usable; it is created hidden. */
class HostBypassOverlay : public juce::Component
{
public:
    HostBypassOverlay();

    /** Black at alpha 0x33, then grey 0x808080 at alpha 0x73, over everything. */
    void paint (juce::Graphics& g) override;
};
} // namespace vyre
