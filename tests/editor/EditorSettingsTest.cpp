// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/EditorSettings.h"
#include "testkit/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace vyre
{
namespace
{
using WindowSize = EditorSettings::WindowSize;

juce::MemoryBlock bytesOf (const char* text)
{
    return { text, std::strlen (text) };
}

class EditorSettingsTest : public testing::Test
{
protected:
    juce::File settingsFile() const { return EditorSettings::defaultFile(); }

    std::unique_ptr<juce::XmlElement> parsedFile() const { return juce::parseXML (settingsFile()); }

    juce::String savedValue (const char* key) const
    {
        if (auto xml = parsedFile())
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == key)
                    return value->getStringAttribute ("val");
        return "(absent)";
    }

    void writeFile (const void* data, size_t size) const
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithData (data, size));
    }

    void writeFile (const juce::String& text) const { writeFile (text.toRawUTF8(), text.getNumBytesAsUTF8()); }

    void writeSavedSize (int width, int height) const
    {
        writeFile ("<PROPERTIES><VALUE name=\"windowWidth\" val=\"" + juce::String (width)
                   + "\"/><VALUE name=\"windowHeight\" val=\"" + juce::String (height) + "\"/></PROPERTIES>");
    }

    vyre::test::TemporaryHome home;
};

TEST_F (EditorSettingsTest, LivesInTheVendorFolderOfTheUserConfigurationFolder)
{
    EXPECT_EQ (settingsFile(), home.getFolder().getChildFile (".config/VelmarokVyre/Settings.xml"));

    const auto configHome = home.getFolder().getChildFile ("elsewhere");
    ::setenv ("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (settingsFile(), configHome.getChildFile ("VelmarokVyre/Settings.xml"));

    // The XDG rule ignores a relative path.
    ::setenv ("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ (settingsFile(), home.getFolder().getChildFile (".config/VelmarokVyre/Settings.xml"));
}

TEST_F (EditorSettingsTest, FirstRunGivesDefaultsAndTheFirstResizeWritesTheSizeKeys)
{
    {
        EditorSettings settings;
        EXPECT_EQ (settings.getSavedWindowSize(), (WindowSize { 800, 572 }));
        EXPECT_TRUE (settings.getParticleEffectsEnabled());
        EXPECT_TRUE (settings.getUpdateCheckEnabled());
        EXPECT_FALSE (settingsFile().exists());

        // Saved at once, not after the three-second fallback.
        settings.storeWindowSize ({ 1000, 715 });
        ASSERT_TRUE (settingsFile().existsAsFile());
        EXPECT_EQ (parsedFile()->getTagName(), "PROPERTIES");
        EXPECT_EQ (savedValue ("windowWidth"), "1000");
        EXPECT_EQ (savedValue ("windowHeight"), "715");
        EXPECT_EQ (savedValue ("windowScaleFactor"), "1.0");
        EXPECT_EQ (savedValue ("particleEffectsEnabled"), "(absent)");
    }

    EXPECT_EQ (EditorSettings().getSavedWindowSize(), (WindowSize { 1000, 715 }));
}

TEST_F (EditorSettingsTest, ParticleSwitchSurvivesReopeningAndDeletingTheFileTurnsItOn)
{
    EditorSettings().setParticleEffectsEnabled (false);
    EXPECT_EQ (savedValue ("particleEffectsEnabled"), "0");
    EXPECT_FALSE (EditorSettings().getParticleEffectsEnabled());

    EditorSettings().setParticleEffectsEnabled (true);
    EXPECT_EQ (savedValue ("particleEffectsEnabled"), "1");

    EditorSettings().setParticleEffectsEnabled (false);
    ASSERT_TRUE (settingsFile().deleteFile());
    EXPECT_TRUE (EditorSettings().getParticleEffectsEnabled());
}

TEST_F (EditorSettingsTest, BooleansAreTrueForNonZeroIntegers)
{
    const std::pair<const char*, bool> cases[] = { { "1", true }, { "2", true }, { "-1", true }, { "0", false },
                                                   { "true", false }, { "", false } };
    for (const auto& [text, expected] : cases)
    {
        writeFile (juce::String ("<PROPERTIES><VALUE name=\"particleEffectsEnabled\" val=\"") + text
                   + "\"/><VALUE name=\"updateCheckEnabled\" val=\"" + text + "\"/></PROPERTIES>");
        EditorSettings settings;
        EXPECT_EQ (settings.getParticleEffectsEnabled(), expected) << text;
        EXPECT_EQ (settings.getUpdateCheckEnabled(), expected) << text;
    }
}

TEST_F (EditorSettingsTest, SavedSizeIsUsedOnlyInsideTheLimitsAtTheDesignAspectRatio)
{
    struct Case { int width, height; bool restored; };
    const Case cases[] = {
        { 1000, 715, true },    // ratio 1.3986
        { 1000, 700, false },   // ratio 1.4286
        { 1000, 600, false },   // ratio 1.6667
        { 1920, 1373, true },   // the upper limits
        { 1921, 1374, false },
        { 349, 250, true },     // the smallest size the window resizes to
        { 348, 249, false },
        { 0, 0, false },
        { -800, -572, false },
    };

    for (const auto& c : cases)
    {
        writeSavedSize (c.width, c.height);
        const auto expected = c.restored ? WindowSize { c.width, c.height } : WindowSize { 800, 572 };
        EXPECT_EQ (EditorSettings().getSavedWindowSize(), expected) << c.width << " x " << c.height;
    }
}

TEST_F (EditorSettingsTest, ScaleFactorIsAlwaysOne)
{
    EditorSettings settings;
    for (const auto size : { WindowSize { 400, 286 }, WindowSize { 1920, 1373 } })
    {
        settings.storeWindowSize (size);
        EXPECT_EQ (savedValue ("windowScaleFactor"), "1.0");
    }
}

TEST_F (EditorSettingsTest, DamagedFilesReadAsEmptyAndAreReplacedByTheNextWrite)
{
    juce::MemoryBlock randomBytes (4096);
    juce::Random (7).fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());

    // The framework's binary format announcing far more entries than it holds.
    juce::MemoryOutputStream truncatedBinary;
    truncatedBinary.writeInt (static_cast<int> (juce::ByteOrder::makeInt ('P', 'R', 'O', 'P')));
    truncatedBinary.writeInt (std::numeric_limits<int>::max());
    truncatedBinary.writeString ("windowWidth");

    const std::pair<const char*, juce::MemoryBlock> files[] = {
        { "empty", {} },
        { "random bytes", randomBytes },
        { "truncated binary", truncatedBinary.getMemoryBlock() },
        { "cut XML", bytesOf ("<PROPERTIES><VALUE name=\"windowWidth\" val=\"10") },
        { "other XML", bytesOf ("<SETTINGS><VALUE name=\"windowWidth\" val=\"1000\"/></SETTINGS>") },
        { "text", bytesOf ("windowWidth=1000\nwindowHeight=715\n") },
    };

    for (const auto& [name, contents] : files)
    {
        writeFile (contents.getData(), contents.getSize());
        {
            EditorSettings settings;
            EXPECT_EQ (settings.getSavedWindowSize(), (WindowSize { 800, 572 })) << name;
            EXPECT_TRUE (settings.getParticleEffectsEnabled()) << name;
            settings.setParticleEffectsEnabled (false);
        }
        EXPECT_FALSE (EditorSettings().getParticleEffectsEnabled()) << name;
    }
}

TEST_F (EditorSettingsTest, AFolderInPlaceOfTheFileReadsAsEmptyAndWritesAreIgnored)
{
    ASSERT_TRUE (settingsFile().createDirectory());
    EditorSettings settings;
    EXPECT_TRUE (settings.getParticleEffectsEnabled());
    settings.setParticleEffectsEnabled (false);
    settings.storeWindowSize ({ 1000, 715 });
    EXPECT_TRUE (settingsFile().isDirectory());
}

TEST_F (EditorSettingsTest, AFailedSaveIsQuietAndTheNextWriteSavesItToo)
{
    // A file where the settings folder belongs: no save can succeed, whoever runs the test.
    const auto folder = settingsFile().getParentDirectory();
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    EditorSettings settings;
    settings.setParticleEffectsEnabled (false);
    EXPECT_FALSE (settingsFile().exists());

    ASSERT_TRUE (folder.deleteFile());
    settings.storeWindowSize ({ 1000, 715 });
    EXPECT_EQ (savedValue ("particleEffectsEnabled"), "0");
    EXPECT_EQ (savedValue ("windowWidth"), "1000");
}

TEST_F (EditorSettingsTest, TwoOpenEditorsKeepEachOthersValues)
{
    EditorSettings first;
    EditorSettings second;

    first.setParticleEffectsEnabled (false);
    second.storeWindowSize ({ 1000, 715 });
    first.storeWindowSize ({ 1400, 1001 });

    EditorSettings reopened;
    EXPECT_FALSE (reopened.getParticleEffectsEnabled());
    EXPECT_EQ (reopened.getSavedWindowSize(), (WindowSize { 1400, 1001 }));
    EXPECT_NE (parsedFile(), nullptr);
}
} // namespace
} // namespace vyre
