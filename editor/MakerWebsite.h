// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** The maker's web site: one address, set at build time (VYRE_MAKER_WEB_ADDRESS), behind every
    page the editor opens and the version endpoint it asks. */
namespace vyre::MakerWebsite
{
/** The site's root address, without a trailing "/". */
juce::String rootAddress();

/** The site's home page ("Official website" in the menu). */
juce::URL homePage();
/** The user guide ("User guide" in the menu). */
juce::URL userGuidePage();
/** The page that the update button opens. */
juce::URL downloadPage();
/** The plain-text latest version that the update check reads. */
juce::URL latestVersionEndpoint();
} // namespace vyre::MakerWebsite
