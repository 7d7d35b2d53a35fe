// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "testkit/TemporaryHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

namespace vyre::host
{
// The five host parameters of the plug-in, in its order.
inline const char* const publicIds[] = { "vyreAmount", "microPitchMacro", "wetOnly", "outputTrimDb", "bypass" };
inline const char* const publicNames[] = { "Mix", "Stereo", "Wet Only", "Output Gain", "Bypass" };
inline constexpr int numPublic = static_cast<int> (std::size (publicIds));
inline constexpr int mixIndex = 0;
inline constexpr int bypassIndex = numPublic - 1;

using Parameters = std::vector<juce::AudioProcessorParameter*>;

// A VST3 host lists the parameters in the plug-in's order.
inline Parameters inPluginOrder (juce::AudioPluginInstance& instance)
{
    const auto& all = instance.getParameters();
    return { all.begin(), all.begin() + std::min (numPublic, all.size()) };
}

// An LV2 host knows each parameter by the symbol of its control port, the parameter ID.
inline Parameters byLv2Symbol (juce::AudioPluginInstance& instance)
{
    Parameters found;
    for (const auto* id : publicIds)
        for (auto* parameter : instance.getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
                if (hosted->getParameterID() == juce::String ("sym:") + id)
                    found.push_back (parameter);
    return found;
}

/** One plug-in format and what its host shows. */
struct Format
{
    const char* name;                                            // the framework's format name
    const char* bundle;                                          // bundle in the plug-in folder
    Parameters (*publicParameters) (juce::AudioPluginInstance&); // the five, in the plug-in's order
    bool reportsAutomation;                                      // the format carries the automatable flag
};

// Test names and failure messages show the format's name.
inline void PrintTo (const Format& format, std::ostream* stream)
{
    *stream << format.name;
}

// The LV2 plug-in's Bypass is its enable port, which the framework's LV2 host shows, inverted,
// as its bypass.
inline const Format formats[] = { { "VST3", "Velmarok Vyre.vst3", inPluginOrder, true },
                                  { "LV2", "Velmarok Vyre.lv2", byLv2Symbol, false } };

/** The bundle under test: the build's, or an installed one in $VYRE_<FORMAT>_DIR (VYRE_VST3_DIR, VYRE_LV2_DIR). */
inline juce::File bundleOf (const Format& format)
{
    const auto* installedFolder = std::getenv ((juce::String ("VYRE_") + format.name + "_DIR").toRawUTF8());
    const auto folder = installedFolder != nullptr ? juce::File (installedFolder) : juce::File (VYRE_PLUGINS_DIR);
    return folder.getChildFile (format.bundle);
}

inline std::string formatName (const testing::TestParamInfo<Format>& info)
{
    return info.param.name;
}

/** Loads the built bundle of the test's format as a host would. */
class HostedPluginTest : public testing::TestWithParam<Format>
{
protected:
    HostedPluginTest()
    {
        formatManager.addFormat (new juce::VST3PluginFormat());
        // The framework's LV2 host always loads the user's LV2 folder first, and an installed copy
        // there would shadow the bundle under test; while it starts, HOME is an empty folder.
        const vyre::test::TemporaryHome emptyHome;
        formatManager.addFormat (new juce::LV2PluginFormat());
    }

    juce::AudioPluginFormat* format()
    {
        for (auto* candidate : formatManager.getFormats())
            if (candidate->getName() == GetParam().name)
                return candidate;
        return nullptr;
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate, int blockSize)
    {
        auto* pluginFormat = format();
        if (pluginFormat == nullptr)
        {
            ADD_FAILURE() << GetParam().name << " hosting is not compiled in";
            return nullptr;
        }

        const auto bundle = bundleOf (GetParam());
        juce::OwnedArray<juce::PluginDescription> found;
        pluginFormat->findAllTypesForFile (found, bundle.getFullPathName());
        // The LV2 bundle also holds the mono plug-in ("... Mono"); every format has the stereo one.
        std::vector<const juce::PluginDescription*> stereo;
        for (const auto* description : found)
            if (! description->name.endsWith (" Mono"))
                stereo.push_back (description);
        if (stereo.size() != 1)
        {
            ADD_FAILURE() << "expected one stereo plug-in in " << bundle.getFullPathName() << ", found " << stereo.size();
            return nullptr;
        }

        juce::String error;
        auto instance = formatManager.createPluginInstance (*stereo.front(), sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    Parameters publicParameters (juce::AudioPluginInstance& instance) const
    {
        auto parameters = GetParam().publicParameters (instance);
        EXPECT_EQ (static_cast<int> (parameters.size()), numPublic);
        return parameters;
    }

    juce::AudioPluginFormatManager formatManager;
};
} // namespace vyre::host
