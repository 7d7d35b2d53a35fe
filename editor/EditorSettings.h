// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vyre
{
/**
    The editor's per-user preferences: "Settings.xml" in the folder "VelmarokVyre" of the user's
    application-data folder, shared by every instance of the plug-in in every host.

    A missing, unreadable or corrupt file reads as empty, so every value takes its default.
    Each write is saved at once; a save that fails (read-only folder) stays pending and is tried
    again with the next write. Message thread only.
*/
class EditorSettings
{
public:
    /** A window size in pixels. */
    struct WindowSize
    {
        int width = 0;
        int height = 0;

        bool operator== (const WindowSize&) const = default;
    };

    /** The size used when no valid size was saved. */
    static constexpr WindowSize defaultWindowSize { 800, 572 };

    /** Keys of the file. */
    static constexpr const char* windowWidthKey = "windowWidth";
    static constexpr const char* windowHeightKey = "windowHeight";
    static constexpr const char* windowScaleFactorKey = "windowScaleFactor";
    static constexpr const char* particleEffectsEnabledKey = "particleEffectsEnabled";
    static constexpr const char* updateCheckEnabledKey = "updateCheckEnabled";

    /** The settings file of the current user (XDG_CONFIG_HOME is honoured on Linux). */
    static juce::File defaultFile();

    /** Opens the file and loads it if it can be read. */
    explicit EditorSettings (const juce::File& file = defaultFile());

    /** The saved window size when it passes isRestorableWindowSize, otherwise defaultWindowSize. */
    WindowSize getSavedWindowSize() const;
    /** True for a size within the window's resize limits whose aspect ratio is within 0.01 of the window's. */
    static bool isRestorableWindowSize (WindowSize size);
    /** Writes the width, the height and a scale factor of 1.0. */
    void storeWindowSize (WindowSize size);

    /** Whether the particle animation is shown; true when never set. */
    bool getParticleEffectsEnabled() const;
    /** Writes the particle switch. */
    void setParticleEffectsEnabled (bool enabled);

    /** Whether the editor may ask the maker's web site for a newer version; true when never set. */
    bool getUpdateCheckEnabled() const;

    /** The file these settings live in. */
    const juce::File& getFile() const noexcept { return properties.getFile(); }

private:
    template <typename Change>
    void write (Change&& change);

    juce::PropertiesFile properties;
};
} // namespace vyre
