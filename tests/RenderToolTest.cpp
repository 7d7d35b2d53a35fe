// SPDX-License-Identifier: AGPL-3.0-or-later
#include "support/RenderProcess.h"
#include "support/RenderToolRuns.h"
#include "tools/render/Metering.h"
#include "tools/render/RenderTool.h"

#include "plugin/VyreProcessor.h"
#include "plugin/Parameters.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using vyre::VyreProcessor;

namespace
{
using vyre::render::exitFailure;
using vyre::render::exitSuccess;
using vyre::render::exitUsage;
using vyre::test::snapshot;
using vyre::test::TemporaryFolder;
using vyre::test::runRenderTool;

constexpr double fixtureSampleRate = 48000.0;
constexpr int fixtureLength = 12345; // not a multiple of any block size used below
constexpr float fixturePeak = 0.5f;

/** Two partials and a little noise with an exact peak of fixturePeak; deterministic. */
juce::AudioBuffer<float> makeSignal (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    juce::Random random (1234);
    for (int channel = 0; channel < channels; ++channel)
    {
        for (int i = 0; i < length; ++i)
        {
            const auto t = static_cast<double> (i) / fixtureSampleRate;
            const auto value = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 * (channel + 1)) * t)
                             + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 3100.0 * t)
                             + 0.02 * (random.nextDouble() - 0.5);
            buffer.setSample (channel, i, static_cast<float> (value));
        }
    }
    buffer.applyGain (fixturePeak / buffer.getMagnitude (0, length));
    return buffer;
}

void writeWav (const juce::File& file, int channels, int bits, int length = fixtureLength)
{
    vyre::test::writeAudioFile (file, makeSignal (channels, length), fixtureSampleRate, bits);
}

struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bits = 0;
};

Audio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return {};
    }
    Audio audio;
    audio.samples.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true);
    audio.sampleRate = reader->sampleRate;
    audio.bits = static_cast<int> (reader->bitsPerSample);
    return audio;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float gainOfB = 1.0f)
{
    float largest = 0.0f;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (channel, i) - gainOfB * b.getSample (channel, i)));
    return largest;
}

float leastSignificantBit (int bits)
{
    return std::ldexp (1.0f, 1 - bits);
}

/** A saved state of a fresh processor, as the tool itself would write it. */
void writeDefaultState (const juce::File& file)
{
    VyreProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    ASSERT_TRUE (file.replaceWithData (state.getData(), state.getSize()));
}

template <typename Case>
std::string caseName (const testing::TestParamInfo<Case>& caseInfo)
{
    return caseInfo.param.description;
}

struct ErrorCase
{
    const char* description;
    juce::StringArray arguments;
    int exitCode;
    std::vector<std::string> messageParts;
};

class RenderToolErrors : public testing::TestWithParam<ErrorCase>
{
protected:
    void SetUp() override
    {
        writeWav (folder.file ("in.wav"), 2, 16);
        writeWav (folder.file ("existing.wav"), 1, 16, 100);
        writeWav (folder.file ("three.wav"), 3, 16, 100);
        folder.file ("garbage.wav").replaceWithText ("this is not audio");
        folder.file ("notes.txt").replaceWithText ("a plain file");
        writeDefaultState (folder.file ("preset.vyrestate"));
        folder.file ("in.wav").createSymbolicLink (folder.file ("alias.wav"), false);

        vyre::test::writeAudioFile (folder.file ("in.ogg"), makeSignal (1, 4800), fixtureSampleRate, juce::OggVorbisAudioFormat().getPossibleBitDepths().getLast());
    }

    TemporaryFolder folder;
};

TEST_P (RenderToolErrors, FailsWithOneMessageAndLeavesEveryFileAsItWas)
{
    const auto& c = GetParam();
    const auto before = snapshot (folder.get());

    const auto result = runRenderTool (folder, c.arguments);

    EXPECT_EQ (result.exitCode, c.exitCode);
    EXPECT_EQ (result.err.rfind ("vyre-render: ", 0), 0u) << result.err;
    for (const auto& part : c.messageParts)
        EXPECT_NE (result.err.find (part), std::string::npos) << "missing '" << part << "' in: " << result.err;
    if (c.exitCode == exitFailure)
    {
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    EXPECT_TRUE (result.out.empty()) << result.out;
    EXPECT_TRUE (snapshot (folder.get()) == before) << "files were created or changed";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (CommandLine, RenderToolErrors, testing::Values (
    ErrorCase { "unknownOption",       { "--bogus", "in.wav", "out.wav" },                      exitUsage, { "unknown option '--bogus'", "Usage:" } },
    ErrorCase { "missingValue",        { "in.wav", "out.wav", "--block-size" },                 exitUsage, { "--block-size needs a value" } },
    ErrorCase { "zeroBlockSize",       { "--block-size", "0", "in.wav", "out.wav" },            exitUsage, { "bad block size '0'" } },
    ErrorCase { "negativeBlockSize",   { "--block-size", "-64", "in.wav", "out.wav" },          exitUsage, { "bad block size '-64'" } },
    ErrorCase { "textBlockSize",       { "--block-size", "512x", "in.wav", "out.wav" },         exitUsage, { "bad block size '512x'" } },
    ErrorCase { "setWithoutValue",     { "--set", "vyreAmount", "in.wav", "out.wav" },          exitUsage, { "write ID=VALUE" } },
    ErrorCase { "missingOutput",       { "in.wav" },                                            exitUsage, { "missing output file" } },
    ErrorCase { "nothingToDo",         {},                                                      exitUsage, { "missing input and output" } },
    ErrorCase { "extraArgument",       { "in.wav", "out.wav", "more.wav" },                     exitUsage, { "unexpected argument 'more.wav'", "--out-dir" } },
    ErrorCase { "badSampleFormat",     { "--sample-format", "32", "in.wav", "out.wav" },        exitUsage, { "bad sample format '32'", "16, 24 or float" } },
    ErrorCase { "ditheredFloat",       { "--dither", "--sample-format", "float", "in.wav", "out.wav" }, exitUsage, { "--dither needs integer samples" } }),
    caseName<ErrorCase>);

INSTANTIATE_TEST_SUITE_P (Parameters, RenderToolErrors, testing::Values (
    ErrorCase { "unknownId",           { "--set", "noSuchKnob=1", "in.wav", "out.wav" },        exitFailure, { "unknown parameter ID 'noSuchKnob'" } },
    ErrorCase { "aboveRange",          { "--set", "vyreAmount=1.5", "in.wav", "out.wav" },      exitFailure, { "vyreAmount", "refused", "range 0 to 1" } },
    ErrorCase { "belowRange",          { "--set", "outputTrimDb=-13", "in.wav", "out.wav" },    exitFailure, { "outputTrimDb", "refused", "range -12 to 12" } },
    ErrorCase { "internalAboveRange",  { "--set", "eq2Q=10.5", "in.wav", "out.wav" },           exitFailure, { "eq2Q", "refused", "range 0.1 to 10" } },
    ErrorCase { "fractionalSwitch",    { "--set", "wetOnly=0.5", "in.wav", "out.wav" },         exitFailure, { "wetOnly", "refused", "whole number" } },
    ErrorCase { "fractionalChoice",    { "--set", "axGeneratorMode=2.5", "in.wav", "out.wav" }, exitFailure, { "axGeneratorMode", "refused", "0 to 4" } },
    ErrorCase { "word",                { "--set", "vyreAmount=loud", "in.wav", "out.wav" },     exitFailure, { "'loud'", "not a number" } },
    ErrorCase { "numberWithUnit",      { "--set", "outputTrimDb=3dB", "in.wav", "out.wav" },    exitFailure, { "'3dB'", "not a number" } },
    ErrorCase { "infinity",            { "--set", "vyreAmount=inf", "in.wav", "out.wav" },      exitFailure, { "not a number" } }),
    caseName<ErrorCase>);

INSTANTIATE_TEST_SUITE_P (Files, RenderToolErrors, testing::Values (
    ErrorCase { "missingInput",        { "absent.wav", "out.wav" },                             exitFailure, { "absent.wav", "does not exist" } },
    ErrorCase { "unreadableInput",     { "garbage.wav", "out.wav" },                            exitFailure, { "cannot read input", "garbage.wav" } },
    ErrorCase { "unsupportedInput",    { "in.ogg", "out.wav" },                                 exitFailure, { "cannot read input", "WAV" } },
    ErrorCase { "threeChannels",       { "three.wav", "out.wav" },                              exitFailure, { "3 channels", "mono and stereo" } },
    ErrorCase { "unsupportedOutput",   { "in.wav", "out.mp3" },                                 exitFailure, { "unsupported output format '.mp3'" } },
    ErrorCase { "floatAsFlac",         { "--sample-format", "float", "in.wav", "out.flac" },    exitFailure, { "cannot write 32-bit float samples to a .flac file", ".wav output" } },
    ErrorCase { "floatAsAiff",         { "--sample-format", "float", "in.wav", "out.aif" },     exitFailure, { "cannot write 32-bit float samples to a .aif file" } },
    ErrorCase { "outputIsInput",       { "--force", "in.wav", "in.wav" },                       exitFailure, { "is the input file" } },
    ErrorCase { "outputLinksToInput",  { "--force", "in.wav", "alias.wav" },                    exitFailure, { "is the input file" } },
    ErrorCase { "outputExists",        { "in.wav", "existing.wav" },                            exitFailure, { "existing.wav", "already exists", "--force" } },
    ErrorCase { "outputIsFolder",      { "--force", "in.wav", "." },                            exitFailure, { "is a folder" } },
    ErrorCase { "missingFolder",       { "in.wav", "absent/out.wav" },                          exitFailure, { "absent", "does not exist" } },
    ErrorCase { "fileAsFolder",        { "in.wav", "notes.txt/out.wav" },                       exitFailure, { "notes.txt", "is a file, not a folder" } },
    ErrorCase { "unwritableFolder",    { "in.wav", "/proc/vyre-render-test.wav" },              exitFailure, { "/proc", "not writable" } },
    ErrorCase { "missingState",        { "--load-state", "absent.state", "in.wav", "out.wav" }, exitFailure, { "state file", "does not exist" } },
    ErrorCase { "notAState",           { "--load-state", "notes.txt", "in.wav", "out.wav" },    exitFailure, { "not a saved Velmarok Vyre state" } },
    ErrorCase { "stateExists",         { "--save-state", "preset.vyrestate", "in.wav", "out.wav" }, exitFailure, { "preset.vyrestate", "already exists" } },
    ErrorCase { "stateOverInput",      { "--force", "--save-state", "in.wav", "in.wav", "out.wav" }, exitFailure, { "would overwrite an input" } },
    ErrorCase { "stateNameTooLong",    { "--save-state", juce::String::repeatedString ("s", 300) + ".vyrestate", "in.wav", "out.wav" },
                                                                                                exitFailure, { "cannot write state file" } }),
    caseName<ErrorCase>);

INSTANTIATE_TEST_SUITE_P (Batch, RenderToolErrors, testing::Values (
    ErrorCase { "noInputs",            { "--out-dir", "rendered" },                             exitUsage, { "missing input files for --out-dir" } },
    ErrorCase { "emptyFolderName",     { "--out-dir", "", "in.wav" },                           exitUsage, { "--out-dir needs a folder" } },
    ErrorCase { "zeroJobs",            { "--jobs", "0", "--out-dir", "rendered", "in.wav" },    exitUsage, { "bad number of jobs '0'", "1 to 256" } },
    ErrorCase { "tooManyJobs",         { "--jobs", "257", "--out-dir", "rendered", "in.wav" },  exitUsage, { "bad number of jobs '257'" } },
    ErrorCase { "textJobs",            { "--jobs", "two", "--out-dir", "rendered", "in.wav" },  exitUsage, { "bad number of jobs 'two'" } },
    ErrorCase { "sameOutputName",      { "--out-dir", "rendered", "in.wav", "./in.wav" },       exitUsage, { "'in.wav' and './in.wav' would both be written to", "rendered/in.wav" } },
    ErrorCase { "folderIsAFile",       { "--out-dir", "notes.txt", "in.wav" },                  exitFailure, { "output folder", "notes.txt", "is a file, not a folder" } },
    ErrorCase { "stateOverBatchInput", { "--force", "--out-dir", "rendered", "--save-state", "existing.wav", "in.wav", "existing.wav" },
                                                                                                exitFailure, { "would overwrite an input" } }),
    caseName<ErrorCase>);
// clang-format on

TEST_F (RenderToolErrors, RefusesAnArgumentThatIsNotUtf8Text)
{
    const auto before = snapshot (folder.get());
    std::ostringstream out, err;

    const auto code = vyre::render::runFromCommandLine ({ "in.wav", "out\xf0\x9f.wav" }, folder.get(), { out, err, false });

    EXPECT_EQ (code, exitUsage);
    EXPECT_EQ (err.str().rfind ("vyre-render: argument 2 is not UTF-8 text\n", 0), 0u) << err.str();
    EXPECT_TRUE (snapshot (folder.get()) == before) << "files were created or changed";
}

struct PassThroughCase
{
    const char* description;
    int channels;
    int inputBits;
    const char* outputName;
    int expectedOutputBits;
};

class RenderToolPassThrough : public testing::TestWithParam<PassThroughCase>
{
protected:
    TemporaryFolder folder;
};

TEST_P (RenderToolPassThrough, AtAmountZeroOutputIsInputAtFullLength)
{
    const auto& c = GetParam();
    writeWav (folder.file ("in.wav"), c.channels, c.inputBits);

    const auto result = runRenderTool (folder, { "--quiet", "--set", "vyreAmount=0", "in.wav", c.outputName });
    ASSERT_EQ (result.exitCode, exitSuccess) << result.err;
    EXPECT_TRUE (result.out.empty());

    const auto input = readAudio (folder.file ("in.wav"));
    const auto output = readAudio (folder.file (c.outputName));
    EXPECT_EQ (output.samples.getNumSamples(), fixtureLength);
    EXPECT_EQ (output.samples.getNumChannels(), c.channels);
    EXPECT_EQ (output.sampleRate, fixtureSampleRate);
    EXPECT_EQ (output.bits, c.expectedOutputBits);
    EXPECT_LE (largestDifference (output.samples, input.samples), leastSignificantBit (c.expectedOutputBits));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Formats, RenderToolPassThrough, testing::Values (
    PassThroughCase { "stereoWav16",        2, 16, "out.wav",  16 },
    PassThroughCase { "monoFlac24",         1, 24, "out.flac", 24 },
    PassThroughCase { "floatToFlacAt24",    2, 32, "out.flac", 24 },
    PassThroughCase { "floatWavStaysFloat", 1, 32, "out.wav",  32 },
    PassThroughCase { "monoAiff16",         1, 16, "out.aiff", 16 },
    PassThroughCase { "stereoAif24",        2, 24, "out.aif",  24 }),
    caseName<PassThroughCase>);
// clang-format on

constexpr int floatBits = 32;
constexpr int wordBits = 32;
constexpr int exactnessLength = 1 << 16;
// A 16-bit value that the framework's float-to-integer conversion wrote one step lower.
constexpr int formerlyMovedValue16 = 17126;

/**
    Writes samples that sit on the word length's grid exactly: as integers straight to
    the writer (the framework's float conversion would move some), floats as they are.
*/
void writeExactly (const juce::File& file, const juce::AudioBuffer<float>& samples, int bits)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr);
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    const auto channels = samples.getNumChannels();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), fixtureSampleRate, static_cast<unsigned int> (channels), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();

    if (writer->isFloatingPoint())
    {
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
        return;
    }

    const auto stepsPerUnit = std::ldexp (1.0, bits - 1);
    const auto justification = 1 << (wordBits - bits);
    std::vector<std::vector<int>> integers (static_cast<size_t> (channels));
    std::vector<const int*> pointers;
    for (int channel = 0; channel < channels; ++channel)
    {
        auto& values = integers[static_cast<size_t> (channel)];
        for (int i = 0; i < samples.getNumSamples(); ++i)
            values.push_back (static_cast<int> (samples.getSample (channel, i) * stepsPerUnit) * justification);
        pointers.push_back (values.data());
    }
    pointers.push_back (nullptr);
    ASSERT_TRUE (writer->write (pointers.data(), samples.getNumSamples()));
}

/** Random samples of the word length over its whole range, with both extremes and a value the old conversion moved. */
juce::AudioBuffer<float> fullRangeSamples (int bits, int channels)
{
    juce::Random random (bits);
    juce::AudioBuffer<float> samples (channels, exactnessLength);
    if (bits == floatBits)
    {
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < exactnessLength; ++i)
                samples.setSample (channel, i, 2.0f * random.nextFloat() - 1.0f);
        return samples;
    }

    const auto levels = 1 << bits;
    const auto stepSize = std::ldexp (1.0f, 1 - bits);
    for (int channel = 0; channel < channels; ++channel)
    {
        for (int i = 0; i < exactnessLength; ++i)
            samples.setSample (channel, i, static_cast<float> (random.nextInt (levels) - levels / 2) * stepSize);
        samples.setSample (channel, 0, -1.0f);
        samples.setSample (channel, 1, 1.0f - stepSize);
        samples.setSample (channel, 2, static_cast<float> (formerlyMovedValue16) * leastSignificantBit (16));
    }
    return samples;
}

/** Samples of b that are not bit for bit those of a. */
int differingSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    int differing = 0;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp (a.getReadPointer (channel) + i, b.getReadPointer (channel) + i, sizeof (float)) != 0)
                ++differing;
    return differing;
}

struct ExactnessCase
{
    const char* description;
    const char* extension;
    int bits;
    const char* setting;
};

void PrintTo (const ExactnessCase& c, std::ostream* stream)
{
    *stream << c.description;
}

class RenderToolExactness : public testing::TestWithParam<ExactnessCase>
{
protected:
    TemporaryFolder folder;
};

TEST_P (RenderToolExactness, GivesTheInputBackSampleForSample)
{
    const auto& c = GetParam();
    const auto inputName = juce::String ("in.") + c.extension;
    const auto outputName = juce::String ("out.") + c.extension;
    writeExactly (folder.file (inputName), fullRangeSamples (c.bits, 2), c.bits);

    const auto result = runRenderTool (folder, { "--quiet", "--set", c.setting, inputName, outputName });
    ASSERT_EQ (result.exitCode, exitSuccess) << result.err;

    const auto input = readAudio (folder.file (inputName));
    const auto output = readAudio (folder.file (outputName));
    ASSERT_EQ (output.samples.getNumSamples(), exactnessLength);
    ASSERT_EQ (output.samples.getNumChannels(), 2);
    EXPECT_EQ (output.bits, c.bits);
    EXPECT_EQ (differingSamples (input.samples, output.samples), 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (MixZeroAndBypass, RenderToolExactness, testing::Values (
    ExactnessCase { "wav16MixZero",    "wav",  16, "vyreAmount=0" },
    ExactnessCase { "wav24MixZero",    "wav",  24, "vyreAmount=0" },
    ExactnessCase { "aiff16MixZero",   "aif",  16, "vyreAmount=0" },
    ExactnessCase { "aiff24MixZero",   "aif",  24, "vyreAmount=0" },
    ExactnessCase { "flac16MixZero",   "flac", 16, "vyreAmount=0" },
    ExactnessCase { "flac24MixZero",   "flac", 24, "vyreAmount=0" },
    ExactnessCase { "wavFloatMixZero", "wav",  32, "vyreAmount=0" },
    ExactnessCase { "wav16Bypass",     "wav",  16, "bypass=1" },
    ExactnessCase { "wav24Bypass",     "wav",  24, "bypass=1" },
    ExactnessCase { "aiff16Bypass",    "aif",  16, "bypass=1" },
    ExactnessCase { "aiff24Bypass",    "aif",  24, "bypass=1" },
    ExactnessCase { "flac16Bypass",    "flac", 16, "bypass=1" },
    ExactnessCase { "flac24Bypass",    "flac", 24, "bypass=1" },
    ExactnessCase { "wavFloatBypass",  "wav",  32, "bypass=1" }),
    caseName<ExactnessCase>);
// clang-format on

class RenderTool : public testing::Test
{
protected:
    void SetUp() override { writeWav (folder.file ("in.wav"), 2, 24); }

    Audio renderWith (juce::StringArray arguments, const juce::String& outputName)
    {
        arguments.addArray (juce::StringArray { "--quiet", "in.wav", outputName });
        const auto result = runRenderTool (folder, arguments);
        EXPECT_EQ (result.exitCode, exitSuccess) << result.err;
        return readAudio (folder.file (outputName));
    }

    TemporaryFolder folder;
};

TEST_F (RenderTool, SettingsReachTheProcessor)
{
    const auto input = readAudio (folder.file ("in.wav"));

    const auto trimmed = renderWith ({ "--set", "outputTrimDb=-6" }, "trimmed.wav");
    const auto trimGain = std::pow (10.0f, -6.0f / 20.0f);
    EXPECT_LE (largestDifference (trimmed.samples, input.samples, trimGain), leastSignificantBit (24));

    const auto wetOnlyAtAmountZero = renderWith ({ "--set", "wetOnly=1" }, "silent.wav");
    EXPECT_EQ (wetOnlyAtAmountZero.samples.getMagnitude (0, fixtureLength), 0.0f);
}

TEST_F (RenderTool, SampleFormatOptionSetsTheOutputsWordLength)
{
    const auto input = readAudio (folder.file ("in.wav"));

    struct Case
    {
        const char* sampleFormat;
        const char* outputName;
        int bits;
    };

    for (const auto& c : { Case { "16", "to16.aif", 16 }, Case { "24", "to24.flac", 24 }, Case { "float", "toFloat.wav", floatBits } })
    {
        const auto output = renderWith ({ "--sample-format", c.sampleFormat }, c.outputName);
        EXPECT_EQ (output.bits, c.bits) << c.outputName;
        EXPECT_EQ (output.samples.getNumSamples(), fixtureLength) << c.outputName;
    }

    EXPECT_EQ (differingSamples (input.samples, readAudio (folder.file ("toFloat.wav")).samples), 0) << "24 bits fit in a float";
}

TEST_F (RenderTool, ShorterWordsRoundToTheNearestStepAndDitherStaysWithinOneStep)
{
    const auto input = readAudio (folder.file ("in.wav"));
    const auto rounded = renderWith ({ "--sample-format", "16" }, "rounded.wav");
    const auto dithered = renderWith ({ "--sample-format", "16", "--dither" }, "dithered.wav");
    const auto step = leastSignificantBit (16);

    int notNearest = 0;
    int ditherMoved = 0;
    for (int channel = 0; channel < input.samples.getNumChannels(); ++channel)
    {
        for (int i = 0; i < fixtureLength; ++i)
        {
            const auto nearest = std::round (input.samples.getSample (channel, i) / step) * step;
            const auto undithered = rounded.samples.getSample (channel, i);
            const auto withDither = dithered.samples.getSample (channel, i);
            notNearest += juce::exactlyEqual (undithered, nearest) ? 0 : 1;
            ditherMoved += juce::exactlyEqual (withDither, undithered) ? 0 : 1;
            ASSERT_LE (std::abs (withDither - undithered), step) << channel << " at " << i;
        }
    }
    EXPECT_EQ (notNearest, 0);
    EXPECT_GT (ditherMoved, 0);
}

TEST_F (RenderTool, StereoOutputFeedsAMonoInputToBothChannels)
{
    writeWav (folder.file ("mono.wav"), 1, 24);
    const auto input = readAudio (folder.file ("mono.wav"));

    const auto result = runRenderTool (folder, { "--quiet", "--stereo-output", "mono.wav", "wide.wav" });
    ASSERT_EQ (result.exitCode, exitSuccess) << result.err;
    const auto output = readAudio (folder.file ("wide.wav"));

    ASSERT_EQ (output.samples.getNumChannels(), 2);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < fixtureLength; ++i)
            ASSERT_EQ (output.samples.getSample (channel, i), input.samples.getSample (0, i)) << channel << " at " << i;
}

TEST_F (RenderTool, BlockSizeDoesNotChangeTheOutputAtAmountZero)
{
    const auto reference = renderWith ({}, "default.wav");
    for (const auto* blockSize : { "1", "64", "333", "4096", "65536" })
    {
        const auto output = renderWith ({ "--block-size", blockSize }, juce::String ("block") + blockSize + ".wav");
        EXPECT_EQ (output.samples.getNumSamples(), fixtureLength) << blockSize;
        EXPECT_EQ (largestDifference (output.samples, reference.samples), 0.0f) << blockSize;
    }
}

// Offline renders run long blocks; the bundled voice, fully mixed in, renders at them exactly as at 512.
TEST_F (RenderTool, LongBlocksRenderTheVoiceExactlyAsBlocksOf512)
{
    const auto renderAt = [&] (const char* blockSize)
    {
        const auto outputName = juce::String ("voice") + blockSize + ".wav";
        const auto result = runRenderTool (folder, { "--quiet", "--set", "vyreAmount=1", "--sample-format", "float",
                                                     "--block-size", blockSize, VYRE_VOICE_CLIP, outputName });
        EXPECT_EQ (result.exitCode, exitSuccess) << result.err;
        return readAudio (folder.file (outputName)).samples;
    };

    const auto reference = renderAt ("512");
    ASSERT_GT (reference.getNumSamples(), 8192);
    for (const auto* blockSize : { "4096", "8192" })
    {
        const auto output = renderAt (blockSize);
        ASSERT_EQ (output.getNumSamples(), reference.getNumSamples()) << blockSize;
        EXPECT_EQ (differingSamples (reference, output), 0) << blockSize;
    }
}

// The loudness compensation holds a voice's loudness at Mix 0.7, whatever block size the host uses.
TEST_F (RenderTool, MixKeepsTheVoiceLoudnessAtEveryBlockSize)
{
    constexpr double voiceSeconds = 4.0;
    const auto voice = readAudio (juce::File (VYRE_VOICE_CLIP));
    auto opening = voice.samples;
    opening.setSize (opening.getNumChannels(), static_cast<int> (voiceSeconds * voice.sampleRate), true);
    vyre::test::writeAudioFile (folder.file ("voice.wav"), opening, voice.sampleRate, 24);

    const auto loudness = [&] (const juce::AudioBuffer<float>& samples)
    {
        vyre::render::LoudnessMeter meter;
        meter.prepare (voice.sampleRate, samples.getNumChannels());
        meter.process (samples, samples.getNumSamples());
        return meter.getIntegratedLoudnessLufs();
    };
    const auto inputLufs = loudness (readAudio (folder.file ("voice.wav")).samples);

    for (const auto* blockSize : { "1", "32", "512" })
    {
        const auto outputName = juce::String ("mixed") + blockSize + ".wav";
        const auto result = runRenderTool (folder, { "--quiet", "--set", "vyreAmount=0.7", "--sample-format", "float",
                                                     "--block-size", blockSize, "voice.wav", outputName });
        ASSERT_EQ (result.exitCode, exitSuccess) << result.err;
        EXPECT_NEAR (loudness (readAudio (folder.file (outputName)).samples), inputLufs, 0.3) << "blocks of " << blockSize;
    }
}

TEST_F (RenderTool, SavedStateReproducesTheRender)
{
    const auto direct = renderWith ({ "--set", "vyreAmount=0.5", "--set", "microPitchMacro=40", "--set", "outputTrimDb=-3",
                                      "--set", "axGeneratorMode=3", "--save-state", "preset.vyrestate" },
                                    "direct.wav");
    const auto fromState = renderWith ({ "--load-state", "preset.vyrestate" }, "from-state.wav");
    EXPECT_EQ (largestDifference (fromState.samples, direct.samples), 0.0f);

    const auto input = readAudio (folder.file ("in.wav"));
    EXPECT_GT (largestDifference (direct.samples, input.samples), 0.01f) << "the settings had no effect";

    // --set applies on top of the loaded state: only the amount goes back to 0, the trim stays.
    const auto overridden = renderWith ({ "--load-state", "preset.vyrestate", "--set", "vyreAmount=0" }, "overridden.wav");
    EXPECT_LE (largestDifference (overridden.samples, input.samples, std::pow (10.0f, -3.0f / 20.0f)), leastSignificantBit (24));
}

TEST_F (RenderTool, SavesStateWithoutRendering)
{
    const auto result = runRenderTool (folder, { "--quiet", "--set", "chorusPan=-0.25", "--save-state", "pan.vyrestate" });
    ASSERT_EQ (result.exitCode, exitSuccess) << result.err;

    juce::MemoryBlock state;
    ASSERT_TRUE (folder.file ("pan.vyrestate").loadFileAsData (state));
    VyreProcessor processor;
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_FLOAT_EQ (processor.getInternalParameters().getRawParameterValue (vyre::ParameterIds::chorusPan)->load(), -0.25f);
}

TEST_F (RenderTool, ReportsPeaksAndLoudnessUnlessQuiet)
{
    const auto result = runRenderTool (folder, { "in.wav", "out.wav" });
    ASSERT_EQ (result.exitCode, exitSuccess) << result.err;
    EXPECT_NE (result.out.find ("48000 Hz, stereo, 24-bit"), std::string::npos) << result.out;
    EXPECT_NE (result.out.find ("Input:  peak -6.02 dBFS"), std::string::npos) << result.out;
    EXPECT_NE (result.out.find ("Output: peak -6.02 dBFS"), std::string::npos) << result.out;
    EXPECT_NE (result.out.find ("Compensation: estimate 0.00 dB, applied 0.00 dB"), std::string::npos) << result.out;
    EXPECT_TRUE (result.err.empty()) << result.err;
}

TEST_F (RenderTool, ListsEveryParameterOnce)
{
    const auto result = runRenderTool (folder, { "--list-parameters" });
    ASSERT_EQ (result.exitCode, exitSuccess);

    juce::StringArray lines;
    lines.addLines (result.out);
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), vyre::numParameters);
    EXPECT_EQ (lines[0], "vyreAmount\tMix\tpublic\t0\t1\t0");
    EXPECT_TRUE (lines.contains ("microPitchMacro\tStereo\tboth\t0\t100\t20"));
    EXPECT_TRUE (lines.contains ("lowShelfQ\tLow Shelf Q\tinternal\t0.1\t4\t0.584"));
    EXPECT_TRUE (lines.contains ("axGeneratorMode\tAX Generator\tinternal\t0\t4\t1"));
}

// Wall time after which a run counts as hung.
constexpr double hangDeadlineSeconds = 20.0;
// One sample per block makes a short file render slowly enough to be caught mid-render.
constexpr int slowRenderLength = 10 * static_cast<int> (fixtureSampleRate);
// Signals from the start to past the end of a whole run, so that some runs finish.
constexpr int signalTimings = 12;
constexpr double signalTimingsSpan = 1.5;
constexpr int anyPointLength = static_cast<int> (fixtureSampleRate);
const std::string interruptMessage = "vyre-render: interrupted; unfinished output was removed\n";

bool holdsHiddenFile (const juce::File& folder)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (entry.getFile().getFileName().startsWithChar ('.'))
            return true;
    return false;
}

class RenderToolInterrupted : public testing::Test
{
protected:
    TemporaryFolder folder;
};

TEST_F (RenderToolInterrupted, MidRenderEndsAtOnceAndKeepsTheOldOutput)
{
    writeWav (folder.file ("in.wav"), 1, 16, slowRenderLength);
    writeWav (folder.file ("old.wav"), 1, 16, 100);
    const auto before = snapshot (folder.get());

    vyre::test::RenderProcess run (folder.get(), { "--force", "--block-size", "1", "--set", "vyreAmount=1", "in.wav", "old.wav" });
    ASSERT_TRUE (run.wasStarted());
    while (! holdsHiddenFile (folder.get()) && run.secondsRunning() < hangDeadlineSeconds)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_TRUE (holdsHiddenFile (folder.get())) << "the render never started writing";

    run.send (SIGINT);
    const auto end = run.waitForEnd (hangDeadlineSeconds);

    ASSERT_FALSE (end.hung) << "the renderer did not stop";
    EXPECT_EQ (end.endingSignal, SIGINT) << "a shell loop over files stops only when the signal ends the tool";
    EXPECT_EQ (end.err, interruptMessage);
    EXPECT_TRUE (snapshot (folder.get()) == before) << "files were created or changed";
}

TEST_F (RenderToolInterrupted, AtAnyPointLeavesEachFileOldOrCompletelyNew)
{
    const juce::StringArray arguments { "--force", "--load-state", "load.vyrestate", "--set", "vyreAmount=0.7",
                                        "--save-state", "saved.vyrestate", "in.wav", "out.wav" };
    const auto prepareFolder = [] (const TemporaryFolder& target) {
        writeWav (target.file ("in.wav"), 2, 16, anyPointLength);
        writeWav (target.file ("out.wav"), 1, 16, 100);
        target.file ("saved.vyrestate").replaceWithText ("old state");
        writeDefaultState (target.file ("load.vyrestate"));
    };

    // The finished files, and how long a whole run takes here.
    TemporaryFolder reference;
    prepareFolder (reference);
    vyre::test::RenderProcess referenceRun (reference.get(), arguments);
    ASSERT_EQ (referenceRun.waitForEnd (hangDeadlineSeconds).exitCode, exitSuccess) << "the whole run failed";
    const auto runSeconds = referenceRun.secondsRunning();
    const auto finished = snapshot (reference.get());

    for (int timing = 0; timing < signalTimings; ++timing)
    {
        const auto delaySeconds = signalTimingsSpan * runSeconds * timing / (signalTimings - 1);
        SCOPED_TRACE ("SIGTERM after " + std::to_string (delaySeconds) + " s");
        folder.get().deleteRecursively();
        folder.get().createDirectory();
        prepareFolder (folder);
        const auto before = snapshot (folder.get());

        vyre::test::RenderProcess run (folder.get(), arguments);
        ASSERT_TRUE (run.wasStarted());
        std::this_thread::sleep_for (std::chrono::duration<double> (delaySeconds));
        run.send (SIGTERM);
        const auto end = run.waitForEnd (hangDeadlineSeconds);

        ASSERT_FALSE (end.hung) << "the renderer did not stop";
        EXPECT_TRUE (end.exitCode == exitSuccess || end.endingSignal == SIGTERM) << end.err;
        // Before the tool takes the signals over it has written nothing and simply ends.
        if (end.endingSignal == SIGTERM && ! end.err.empty())
        {
            EXPECT_TRUE (end.err.ends_with (interruptMessage)) << end.err;
        }
        const auto after = snapshot (folder.get());
        EXPECT_EQ (after.size(), before.size()) << "a file was removed or left behind";
        for (const auto& [name, bytes] : after)
        {
            const auto old = before.find (name);
            ASSERT_NE (old, before.end()) << name << " was left behind";
            EXPECT_TRUE (bytes == old->second || bytes == finished.at (name)) << name << " is neither the old nor the finished file";
        }
    }
}
} // namespace
