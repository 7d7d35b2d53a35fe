// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/MakerWebsite.h"

#include "plugin/PluginIdentity.h"

namespace vyre::MakerWebsite
{
juce::String rootAddress()
{
    return juce::String (vyre::identity::makerWebAddress).trim().trimCharactersAtEnd ("/");
}

juce::URL homePage()
{
    return juce::URL (rootAddress() + "/");
}

juce::URL userGuidePage()
{
    return juce::URL (rootAddress() + "/vyre-manual");
}

juce::URL downloadPage()
{
    return juce::URL (rootAddress() + "/downloads/vyre/");
}

juce::URL latestVersionEndpoint()
{
    return juce::URL (rootAddress() + "/vyre-latest-version");
}
} // namespace vyre::MakerWebsite
