// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/PluginIdentity.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
namespace identity = vyre::identity;

// What a VST3 host reads when it scans the bundle: the module info the build writes from the
// plug-in's factory.
TEST (Vst3ModuleInfo, NamesTheMakerItsAddressesAndTheVersion)
{
    const auto file = juce::File (VYRE_PLUGINS_DIR).getChildFile ("Velmarok Vyre.vst3/Contents/Resources/moduleinfo.json");
    const auto info = juce::JSON::parse (file);
    ASSERT_TRUE (info.isObject()) << file.getFullPathName();

    EXPECT_EQ (info["Name"].toString(), juce::String (identity::productName));
    EXPECT_EQ (info["Version"].toString(), juce::String (identity::versionString));
    const auto& factory = info["Factory Info"];
    EXPECT_EQ (factory["Vendor"].toString(), juce::String (identity::manufacturerName));
    EXPECT_EQ (factory["URL"].toString(), juce::String (identity::makerWebAddress));
    EXPECT_EQ (factory["E-Mail"].toString(), juce::String (identity::supportEmail));

    const auto* classes = info["Classes"].getArray();
    ASSERT_NE (classes, nullptr);
    ASSERT_FALSE (classes->isEmpty());
    for (const auto& pluginClass : *classes)
    {
        EXPECT_EQ (pluginClass["Vendor"].toString(), juce::String (identity::manufacturerName));
        EXPECT_EQ (pluginClass["Version"].toString(), juce::String (identity::versionString));
    }
}
} // namespace
