// SPDX-License-Identifier: AGPL-3.0-or-later
#include "support/RenderProcess.h"
#include "support/RenderToolRuns.h"
#include "support/TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>

namespace
{
using vyre::render::exitFailure;
using vyre::render::exitSuccess;
using vyre::test::runRenderTool;
using vyre::test::snapshot;
using vyre::test::TemporaryFolder;

constexpr double sampleRate = 48000.0;
constexpr int frames = 4800;
constexpr int bitsPerSample = 16;
constexpr int floatBitsPerSample = 32;
constexpr int bytesPerStereoFrame = 2 * bitsPerSample / 8;
constexpr float amplitude = 0.25f;
constexpr double toneHz = 440.0;
constexpr int framesLeftInCutData = 1000;
constexpr int headerBytesLeft = 20;
// An output more than 12 dB above its input has diverged.
constexpr float divergenceGain = 4.0f;
// Wall time after which a run counts as hung; its own work is measured in CPU time.
constexpr double hangDeadlineSeconds = 20.0;
constexpr double stateRefusalCpuSeconds = 1.0;
constexpr juce::uint32 stateMagicNumber = 0x21324356;

void writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double rate = sampleRate, int bits = bitsPerSample)
{
    vyre::test::writeAudioFile (file, samples, rate, bits);
}

juce::AudioBuffer<float> tone (int channels, int length, double rate = sampleRate)
{
    return vyre::test::makeSine (channels, length, rate, toneHz, amplitude);
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    return bytes;
}

/** Where the sample data starts: after the WAV "data" header, or after the AIFF "SSND" header with its offset and block size. */
size_t dataStart (const juce::MemoryBlock& bytes, bool isAiff)
{
    const auto text = std::string_view (static_cast<const char*> (bytes.getData()), bytes.getSize());
    const auto chunk = text.find (isAiff ? "SSND" : "data");
    EXPECT_NE (chunk, std::string_view::npos);
    constexpr size_t chunkHeaderBytes = 8;
    constexpr size_t soundDataHeaderBytes = 8;
    return chunk + chunkHeaderBytes + (isAiff ? soundDataHeaderBytes : 0);
}

enum class Damage
{
    headerCut,  // only the first bytes of the header are left
    dataCut,    // the sample data ends early, mid-frame
    garbage,    // random bytes under the audio file's name
    flippedByte // one byte in the middle of the FLAC frames changed
};

void damage (const juce::File& file, Damage kind)
{
    auto bytes = bytesOf (file);
    const auto isAiff = file.hasFileExtension ("aif");
    switch (kind)
    {
        case Damage::headerCut:
            bytes.setSize (headerBytesLeft);
            break;
        case Damage::dataCut:
            bytes.setSize (file.hasFileExtension ("flac") ? bytes.getSize() / 2
                                                          : dataStart (bytes, isAiff) + framesLeftInCutData * bytesPerStereoFrame + 1);
            break;
        case Damage::garbage:
        {
            juce::Random random (7);
            for (size_t i = 0; i < bytes.getSize(); ++i)
                bytes[i] = static_cast<char> (random.nextInt (256));
            break;
        }
        case Damage::flippedByte:
            bytes[bytes.getSize() / 2] = static_cast<char> (bytes[bytes.getSize() / 2] ^ 0x55);
            break;
    }
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

template <typename Case>
std::string caseName (const testing::TestParamInfo<Case>& caseInfo)
{
    return caseInfo.param.description;
}

/** The run failed with exactly one line that holds every part, printed nothing else and changed no file. */
void expectRefusal (const TemporaryFolder& folder, const juce::StringArray& arguments, const std::vector<std::string>& messageParts)
{
    const auto before = snapshot (folder.get());
    const auto result = runRenderTool (folder, arguments);

    EXPECT_EQ (result.exitCode, exitFailure);
    EXPECT_EQ (result.err.rfind ("vyre-render: ", 0), 0u) << result.err;
    EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    for (const auto& part : messageParts)
        EXPECT_NE (result.err.find (part), std::string::npos) << "missing '" << part << "' in: " << result.err;
    EXPECT_TRUE (result.out.empty()) << result.out;
    EXPECT_TRUE (snapshot (folder.get()) == before) << "files were created or changed";
}

struct DamagedFileCase
{
    const char* description;
    const char* inputName;
    Damage damage;
    std::vector<std::string> messageParts;
};

// Failure messages name the case.
void PrintTo (const DamagedFileCase& c, std::ostream* stream)
{
    *stream << c.description;
}

class DamagedInput : public testing::TestWithParam<DamagedFileCase>
{
protected:
    TemporaryFolder folder;
};

TEST_P (DamagedInput, IsRefusedWithAReasonAndNothingIsWritten)
{
    const auto& c = GetParam();
    const auto input = folder.file (c.inputName);
    writeAudioFile (input, tone (2, frames));
    damage (input, c.damage);

    expectRefusal (folder, { "--set", "vyreAmount=1", c.inputName, "out.wav" }, c.messageParts);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Files, DamagedInput, testing::Values (
    DamagedFileCase { "wavHeaderCut",    "in.wav",  Damage::headerCut,   { "cannot read input", "in.wav" } },
    DamagedFileCase { "wavDataCut",      "in.wav",  Damage::dataCut,     { "is truncated", "announces 4800 sample frames but only 1000 are in the file" } },
    DamagedFileCase { "wavGarbage",      "in.wav",  Damage::garbage,     { "cannot read input", "not a WAV" } },
    DamagedFileCase { "aiffHeaderCut",   "in.aif",  Damage::headerCut,   { "cannot read input", "in.aif" } },
    DamagedFileCase { "aiffDataCut",     "in.aif",  Damage::dataCut,     { "is truncated", "announces 4800 sample frames but only 1000 are in the file" } },
    DamagedFileCase { "aiffGarbage",     "in.aif",  Damage::garbage,     { "cannot read input", "not a WAV" } },
    DamagedFileCase { "flacHeaderCut",   "in.flac", Damage::headerCut,   { "cannot read input", "in.flac" } },
    DamagedFileCase { "flacDataCut",     "in.flac", Damage::dataCut,     { "is truncated or damaged", "announces 4800 sample frames" } },
    DamagedFileCase { "flacGarbage",     "in.flac", Damage::garbage,     { "cannot read input", "not a WAV" } },
    DamagedFileCase { "flacFlippedByte", "in.flac", Damage::flippedByte, { "damaged", "fails its checksum" } }),
    caseName<DamagedFileCase>);
// clang-format on

class OddInput : public testing::Test
{
protected:
    TemporaryFolder folder;
};

TEST_F (OddInput, WithoutAudioIsRefusedInEveryFormat)
{
    for (const auto* name : { "empty.wav", "empty.aif", "empty.flac" })
    {
        writeAudioFile (folder.file (name), juce::AudioBuffer<float> (2, 0));
        expectRefusal (folder, { name, "out.wav" }, { name, "holds no audio" });
    }
}

TEST_F (OddInput, WithEightChannelsIsRefused)
{
    writeAudioFile (folder.file ("surround.wav"), tone (8, frames));
    expectRefusal (folder, { "surround.wav", "out.wav" }, { "has 8 channels", "only mono and stereo" });
}

TEST_F (OddInput, AtARateOutsideEightToThreeHundredEightyFourKilohertzIsRefused)
{
    for (const auto rate : { 1, 7999, 384001 })
    {
        const auto name = "rate" + juce::String (rate) + ".wav";
        writeAudioFile (folder.file (name), tone (1, frames, rate), rate);
        expectRefusal (folder, { name, "out.wav" }, { "sample rate of " + std::to_string (rate) + " Hz", "from 8000 Hz to 384000 Hz" });
    }
}

TEST_F (OddInput, AtTheEdgesOfTheRateRangeRendersAtFullLengthWithoutDiverging)
{
    for (const auto rate : { 8000, 11025, 192000, 384000 })
    {
        const auto input = tone (2, frames, rate);
        const auto inputName = "rate" + juce::String (rate) + ".wav";
        const auto outputName = "out" + juce::String (rate) + ".wav";
        // 32-bit float files, so that the output keeps whatever a diverging chain would produce.
        writeAudioFile (folder.file (inputName), input, rate, floatBitsPerSample);

        const auto result = runRenderTool (folder, { "--quiet", "--set", "vyreAmount=1", inputName, outputName });
        ASSERT_EQ (result.exitCode, exitSuccess) << result.err;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (folder.file (outputName)));
        ASSERT_NE (reader, nullptr);
        EXPECT_DOUBLE_EQ (reader->sampleRate, static_cast<double> (rate));
        EXPECT_EQ (reader->lengthInSamples, frames);

        juce::AudioBuffer<float> output (2, frames);
        reader->read (&output, 0, frames, 0, true, true);
        EXPECT_LE (output.getMagnitude (0, frames), divergenceGain * amplitude) << rate << " Hz";
    }
}

/** A small file system mounted over a folder for one test; needs root, so a test without it is skipped. */
class ScopedTmpfs
{
public:
    ScopedTmpfs (const juce::File& mountPoint, unsigned long flags, const char* options)
        : path (mountPoint.getFullPathName().toStdString())
    {
        mountPoint.createDirectory();
        mounted = ::mount ("tmpfs", path.c_str(), "tmpfs", flags, options) == 0;
    }

    ~ScopedTmpfs()
    {
        if (mounted)
            ::umount2 (path.c_str(), MNT_DETACH);
    }

    ScopedTmpfs (const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator= (const ScopedTmpfs&) = delete;

    bool isMounted() const { return mounted; }

private:
    std::string path;
    bool mounted = false;
};

bool isEmptyFolder (const juce::File& folder)
{
    return folder.isDirectory() && folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0;
}

class UnwritableOutput : public testing::Test
{
protected:
    TemporaryFolder folder;
};

TEST_F (UnwritableOutput, OnAReadOnlyFileSystemIsRefusedBeforeRendering)
{
    const auto readOnly = folder.file ("read-only");
    const ScopedTmpfs mount (readOnly, MS_RDONLY, "size=64k");
    if (! mount.isMounted())
        GTEST_SKIP() << "mounting a file system needs root";

    writeAudioFile (folder.file ("in.wav"), tone (2, frames));
    for (const auto* output : { "read-only/out.wav", "read-only/out.flac" })
    {
        const auto result = runRenderTool (folder, { "in.wav", output });
        EXPECT_EQ (result.exitCode, exitFailure);
        EXPECT_NE (result.err.find ("is not writable"), std::string::npos) << result.err;
    }
    EXPECT_TRUE (isEmptyFolder (readOnly));
}

TEST_F (UnwritableOutput, OnAFullDiskFailsAndLeavesNoPartialFile)
{
    const auto small = folder.file ("small");
    const ScopedTmpfs mount (small, 0, "size=64k");
    if (! mount.isMounted())
        GTEST_SKIP() << "mounting a file system needs root";

    // Noise, so that even FLAC needs far more than the 64 kB there are.
    constexpr int oneSecond = static_cast<int> (sampleRate);
    writeAudioFile (folder.file ("noise.wav"), vyre::test::makeNoise (2, oneSecond, amplitude));
    for (const auto* output : { "small/out.wav", "small/out.aif", "small/out.flac" })
    {
        const auto result = runRenderTool (folder, { "noise.wav", output });
        EXPECT_EQ (result.exitCode, exitFailure) << output;
        EXPECT_NE (result.err.find ("failed: the disk is full"), std::string::npos) << result.err;
        EXPECT_TRUE (isEmptyFolder (small)) << output << " left a file behind";
    }
}

TEST_F (UnwritableOutput, ThatIsAPipeIsRefusedAndKept)
{
    writeAudioFile (folder.file ("in.wav"), tone (2, frames));
    const auto pipe = folder.file ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    expectRefusal (folder, { "--force", "in.wav", "pipe.wav" }, { "pipe.wav", "is not a regular file" });
    EXPECT_TRUE (std::filesystem::is_fifo (pipe.getFullPathName().toStdString()));
}

/** A saved-state block around text, with a header that announces its length. */
juce::MemoryBlock stateBlock (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (static_cast<int> (stateMagicNumber));
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

struct CraftedStateCase
{
    const char* description;
    std::string text;
    const char* reason;
};

void PrintTo (const CraftedStateCase& c, std::ostream* stream)
{
    *stream << c.description;
}

class CraftedState : public testing::TestWithParam<CraftedStateCase>
{
protected:
    TemporaryFolder folder;
};

// Run as the program itself: the framework's reader looped for ever on the first case and
// the process then ignored SIGTERM; the second read past the end of the block.
TEST_P (CraftedState, EndsTheRendererAtOnceWithAClearErrorAndNoOutput)
{
    const auto& c = GetParam();
    writeAudioFile (folder.file ("in.wav"), tone (2, frames));
    const auto block = stateBlock (c.text);
    ASSERT_TRUE (folder.file ("crafted.vyrestate").replaceWithData (block.getData(), block.getSize()));
    const auto before = snapshot (folder.get());

    vyre::test::RenderProcess run (folder.get(), { "--load-state", "crafted.vyrestate", "in.wav", "out.wav" });
    ASSERT_TRUE (run.wasStarted());
    const auto end = run.waitForEnd (hangDeadlineSeconds);

    ASSERT_FALSE (end.hung) << "the renderer hung";
    EXPECT_LT (end.cpuSeconds, stateRefusalCpuSeconds);
    EXPECT_EQ (end.exitCode, exitFailure);
    EXPECT_EQ (end.err, "vyre-render: state file '" + folder.file ("crafted.vyrestate").getFullPathName().toStdString()
                            + "' is not a saved Velmarok Vyre state: " + c.reason + "\n");
    EXPECT_TRUE (snapshot (folder.get()) == before) << "files were created or changed";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Files, CraftedState, testing::Values (
    CraftedStateCase { "processingInstruction", "<Parameters><?pi?>x</Parameters>",                                    "its XML holds a processing instruction" },
    CraftedStateCase { "cutMultiByteCharacter", "<Parameters><PARAM id=\"vyreAmount\" value=\"0.5\"/></Parameters>\xf0", "its text is not UTF-8" }),
    caseName<CraftedStateCase>);
// clang-format on
} // namespace
