// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/HostBypassOverlay.h"

namespace vyre
{
namespace
{
// Black at alpha 0x33, then grey 0x808080 at alpha 0x73.
constexpr juce::uint32 shadeArgb = 0x33000000u;
constexpr juce::uint32 veilArgb = 0x73808080u;
} // namespace

HostBypassOverlay::HostBypassOverlay()
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

void HostBypassOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (shadeArgb));
    g.fillAll (juce::Colour (veilArgb));
}
} // namespace vyre
