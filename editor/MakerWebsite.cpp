#include "editor/MakerWebsite.h"

#ifndef VYRE_MAKER_WEB_ADDRESS
 #error "VYRE_MAKER_WEB_ADDRESS must be defined by the build"
#endif

namespace MakerWebsite
{
juce::String rootAddress()
{
    return juce::String (VYRE_MAKER_WEB_ADDRESS).trim().trimCharactersAtEnd ("/");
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
} // namespace MakerWebsite
