// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/EditorSettings.h"

#include "editor/EditorLayout.h"

#include <cmath>

namespace vyre
{
namespace
{
constexpr const char* folderName = "VelmarokVyre";
constexpr const char* fileName = "Settings.xml";
// A fallback only: every write saves at once.
constexpr int autoSaveDelayMs = 3000;

constexpr double aspectRatioTolerance = 0.01;
constexpr double savedScaleFactor = 1.0;

juce::File userApplicationDataFolder()
{
   #if JUCE_LINUX || JUCE_BSD
    // The framework reads only ~/.config; the XDG base directory rule puts an absolute
    // XDG_CONFIG_HOME first.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (juce::File::isAbsolutePath (configHome))
        return juce::File (configHome);
   #endif

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::PropertiesFile::Options fileOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = autoSaveDelayMs;
    options.ignoreCaseOfKeyNames = false;
    options.commonToAllUsers = false;
    options.doNotSave = false;
    options.processLock = nullptr;
    return options;
}
} // namespace

juce::File EditorSettings::defaultFile()
{
    return userApplicationDataFolder().getChildFile (folderName).getChildFile (fileName);
}

EditorSettings::EditorSettings (const juce::File& file)
    : properties (file, fileOptions())
{
}

EditorSettings::WindowSize EditorSettings::getSavedWindowSize() const
{
    const WindowSize saved { properties.getIntValue (windowWidthKey), properties.getIntValue (windowHeightKey) };
    return isRestorableWindowSize (saved) ? saved : defaultWindowSize;
}

// Every size the user can resize to is restored: the limits are the window's own.
bool EditorSettings::isRestorableWindowSize (WindowSize size)
{
    if (size.width < EditorLayout::minimumWidth || size.width > EditorLayout::maximumWidth
        || size.height < EditorLayout::minimumHeight || size.height > EditorLayout::maximumHeight)
        return false;

    const auto aspectRatio = static_cast<double> (size.width) / static_cast<double> (size.height);
    return std::abs (aspectRatio - EditorLayout::aspectRatio) < aspectRatioTolerance;
}

void EditorSettings::storeWindowSize (WindowSize size)
{
    write ([size] (juce::PropertiesFile& file)
    {
        file.setValue (windowWidthKey, size.width);
        file.setValue (windowHeightKey, size.height);
        file.setValue (windowScaleFactorKey, savedScaleFactor);
    });
}

bool EditorSettings::getParticleEffectsEnabled() const
{
    return properties.getBoolValue (particleEffectsEnabledKey, true);
}

void EditorSettings::setParticleEffectsEnabled (bool enabled)
{
    write ([enabled] (juce::PropertiesFile& file) { file.setValue (particleEffectsEnabledKey, enabled); });
}

bool EditorSettings::getUpdateCheckEnabled() const
{
    return properties.getBoolValue (updateCheckEnabledKey, true);
}

template <typename Change>
void EditorSettings::write (Change&& change)
{
    // Another editor may have saved since this one read the file: take its values first so that
    // saving here does not undo them. A change still waiting for a save is kept and retried.
    if (! properties.needsToBeSaved())
        properties.reload();

    change (properties);
    properties.saveIfNeeded();
}
} // namespace vyre
