// SPDX-License-Identifier: AGPL-3.0-or-later
#include "support/RenderProcess.h"
#include "support/RenderToolRuns.h"
#include "support/TestSignals.h"
#include "tools/render/MessageThreadProcessors.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/RenderError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using vyre::render::exitFailure;
using vyre::render::exitSuccess;
using vyre::test::runRenderTool;
using vyre::test::snapshot;
using vyre::test::TemporaryFolder;

constexpr double sampleRate = 44100.0;
constexpr float peak = 0.5f; // -6.02 dBFS
constexpr double toneHz = 180.0;
constexpr double hangDeadlineSeconds = 20.0;

/** A voice-like mix of a tone and noise at an exact peak, different for every seed. */
juce::AudioBuffer<float> signal (int channels, int length, int seed)
{
    auto samples = vyre::test::makeSine (channels, length, sampleRate, toneHz * seed, 0.4f);
    const auto noise = vyre::test::makeNoise (channels, length, 0.1f, seed);
    for (int channel = 0; channel < channels; ++channel)
        samples.addFrom (channel, 0, noise, channel, 0, length);
    samples.applyGain (peak / samples.getMagnitude (0, length));
    return samples;
}

struct InputFile
{
    const char* name;
    int channels;
    int bits;
    int length;
};

// Every format and word length, mono and stereo, lengths that end mid-block.
constexpr InputFile mixedInputs[] {
    { "mono16.wav", 1, 16, 20000 },
    { "stereo24.flac", 2, 24, 33333 },
    { "stereoFloat.wav", 2, 32, 7000 },
    { "mono24.aif", 1, 24, 25000 },
    { "stereo16.aiff", 2, 16, 12345 },
};

void writeInputs (const TemporaryFolder& folder)
{
    int seed = 1;
    for (const auto& input : mixedInputs)
        vyre::test::writeAudioFile (folder.file (input.name), signal (input.channels, input.length, seed++), sampleRate, input.bits);
}

juce::StringArray inputNames()
{
    juce::StringArray names;
    for (const auto& input : mixedInputs)
        names.add (input.name);
    return names;
}

TEST (BatchRender, WritesEachFileBitForBitAsARenderOfItAlone)
{
    TemporaryFolder folder;
    writeInputs (folder);
    const juce::StringArray settings { "--quiet", "--set", "vyreAmount=0.6", "--set", "microPitchMacro=40", "--set", "axGeneratorMode=3" };

    folder.file ("alone").createDirectory();
    for (const auto& name : inputNames())
    {
        auto arguments = settings;
        arguments.addArray (juce::StringArray { name, "alone/" + name });
        ASSERT_EQ (runRenderTool (folder, arguments).exitCode, exitSuccess) << name;
    }
    const auto alone = snapshot (folder.file ("alone"));

    // One worker renders every file on one processor, one after another; more workers share them out.
    for (const auto* jobs : { "1", "2", "3" })
    {
        SCOPED_TRACE (std::string ("--jobs ") + jobs);
        const auto outputFolder = juce::String ("jobs") + jobs;
        auto arguments = settings;
        arguments.addArray (juce::StringArray { "--jobs", jobs, "--out-dir", outputFolder });
        arguments.addArray (inputNames());

        const auto result = runRenderTool (folder, arguments);

        ASSERT_EQ (result.exitCode, exitSuccess) << result.err;
        EXPECT_TRUE (snapshot (folder.file (outputFolder)) == alone) << "a file differs from its render alone, or is missing";
    }
}

/** The words of the report's line that starts with name. */
juce::StringArray rowOf (const std::string& report, const juce::String& name)
{
    juce::StringArray lines;
    lines.addLines (report);
    for (const auto& line : lines)
        if (line.startsWith (name + " "))
        {
            auto words = juce::StringArray::fromTokens (line, " ", "");
            words.removeEmptyStrings();
            return words;
        }
    return {};
}

TEST (BatchRender, ReportsEveryFileAndLeavesNothingOfTheFailedOnes)
{
    TemporaryFolder folder;
    vyre::test::writeAudioFile (folder.file ("good.wav"), signal (2, 48000, 1), sampleRate, 24);
    vyre::test::writeAudioFile (folder.file ("taken.wav"), signal (1, 4410, 2), sampleRate, 16);
    folder.file ("garbage.wav").replaceWithText ("this is not audio");
    folder.file ("out").createDirectory();
    vyre::test::writeAudioFile (folder.file ("out/taken.wav"), signal (1, 100, 3), sampleRate, 16);
    const auto existing = snapshot (folder.file ("out"));

    const auto result = runRenderTool (folder, { "--out-dir", "out", "good.wav", "garbage.wav", "absent.wav", "taken.wav" });

    EXPECT_EQ (result.exitCode, exitFailure);
    EXPECT_EQ (result.err, "vyre-render: 3 of 4 files failed\n");
    // Mix 0 by default: the output is the input, peak and loudness alike.
    const auto goodRow = rowOf (result.out, "good.wav");
    ASSERT_EQ (goodRow.size(), 7) << result.out;
    EXPECT_EQ (goodRow[1], "1.09");
    EXPECT_EQ (goodRow[2], goodRow[4]) << "input and output loudness";
    EXPECT_EQ (goodRow[3], "-6.02");
    EXPECT_EQ (goodRow[5], "-6.02");
    EXPECT_EQ (goodRow[6], "rendered");
    EXPECT_TRUE (rowOf (result.out, "garbage.wav").joinIntoString (" ").startsWith ("garbage.wav - - - - - failed: cannot read input")) << result.out;
    EXPECT_NE (result.out.find ("absent.wav"), std::string::npos) << result.out;
    EXPECT_NE (result.out.find ("does not exist"), std::string::npos) << result.out;
    EXPECT_NE (result.out.find ("taken.wav' already exists; use --force"), std::string::npos) << result.out;
    EXPECT_NE (result.out.find ("4 files in "), std::string::npos) << result.out;
    EXPECT_NE (result.out.find (" s: 1 rendered, 3 failed\n"), std::string::npos) << result.out;

    auto expected = existing;
    expected["good.wav"] = snapshot (folder.get())["good.wav"];
    EXPECT_TRUE (snapshot (folder.file ("out")) == expected) << "a failed file left something behind or changed an existing one";

    const auto forced = runRenderTool (folder, { "--quiet", "--force", "--out-dir", "out", "garbage.wav", "taken.wav" });
    EXPECT_EQ (forced.exitCode, exitFailure);
    EXPECT_TRUE (forced.out.empty()) << forced.out;
    EXPECT_EQ (forced.err.rfind ("vyre-render: cannot read input", 0), 0u) << forced.err;
    EXPECT_TRUE (forced.err.ends_with ("vyre-render: 1 of 2 files failed\n")) << forced.err;
    EXPECT_TRUE (snapshot (folder.file ("out"))["taken.wav"] == snapshot (folder.get())["taken.wav"]) << "--force did not replace the output";
}

TEST (BatchRender, CreatesAMissingOutputFolderOnlyToFillIt)
{
    TemporaryFolder folder;
    folder.file ("garbage.wav").replaceWithText ("this is not audio");
    vyre::test::writeAudioFile (folder.file ("good.wav"), signal (1, 4410, 1), sampleRate, 16);

    EXPECT_EQ (runRenderTool (folder, { "--quiet", "--out-dir", "new/deeper", "garbage.wav" }).exitCode, exitFailure);
    EXPECT_FALSE (folder.file ("new").exists()) << "an output folder with nothing in it was left behind";

    EXPECT_EQ (runRenderTool (folder, { "--quiet", "--out-dir", "new/deeper", "good.wav" }).exitCode, exitSuccess);
    EXPECT_TRUE (folder.file ("new/deeper/good.wav").existsAsFile());
}

TEST (BatchRender, ShowsOneOverallProgressLineOnATerminal)
{
    TemporaryFolder folder;
    writeInputs (folder);
    std::ostringstream out, err;
    auto arguments = juce::StringArray { "--jobs", "2", "--out-dir", "out" };
    arguments.addArray (inputNames());

    ASSERT_EQ (vyre::render::runRenderTool (arguments, folder.get(), { out, err, true }), exitSuccess) << err.str();

    const auto progress = err.str();
    EXPECT_EQ (progress.find ('\n'), std::string::npos) << "the progress took more than one line";
    EXPECT_NE (progress.find ("rendering ["), std::string::npos) << progress;
    EXPECT_NE (progress.find ("] 100 %, 5/5 files, about 0:00 left"), std::string::npos) << progress;
    EXPECT_TRUE (progress.ends_with (vyre::render::ProgressBar::erasingText())) << "the line was not cleared for the report";
}

TEST (BatchRender, InterruptedRemovesEveryUnfinishedOutput)
{
    TemporaryFolder folder;
    juce::StringArray arguments { "--jobs", "2", "--block-size", "1", "--set", "vyreAmount=1", "--out-dir", "out" };
    // Long enough at one sample per block that no file finishes before the signal.
    for (const auto* name : { "a.wav", "b.wav", "c.wav" })
    {
        vyre::test::writeAudioFile (folder.file (name), signal (1, 10 * static_cast<int> (sampleRate), 1), sampleRate, 16);
        arguments.add (name);
    }

    vyre::test::RenderProcess run (folder.get(), arguments);
    ASSERT_TRUE (run.wasStarted());
    const auto out = folder.file ("out");
    const auto unfinishedOutputs = [&out] { return out.getNumberOfChildFiles (juce::File::findFiles, ".*"); };
    while (unfinishedOutputs() < 2 && run.secondsRunning() < hangDeadlineSeconds)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_EQ (unfinishedOutputs(), 2) << "both workers should be writing";

    run.send (SIGINT);
    const auto end = run.waitForEnd (hangDeadlineSeconds);

    ASSERT_FALSE (end.hung) << "the renderer did not stop";
    EXPECT_EQ (end.endingSignal, SIGINT);
    EXPECT_EQ (end.err, "vyre-render: interrupted; unfinished output was removed\n");
    EXPECT_TRUE (snapshot (out).empty()) << "an unfinished output was left behind";
}
// The framework lets only the message thread start and stop the parameter trees' timers.
TEST (BatchRender, WorkersGetProcessorsMadeOnTheMessageThread)
{
    constexpr size_t numWorkers = 3, processorsPerWorker = 2, failingOrder = 4;
    std::vector<std::thread::id> makers;
    vyre::render::MessageThreadProcessors processors ([&makers]() -> std::unique_ptr<vyre::VyreProcessor> {
        makers.push_back (std::this_thread::get_id());
        if (makers.size() == failingOrder)
            throw vyre::render::RenderError ("no processor today");
        return std::make_unique<vyre::VyreProcessor>();
    }, numWorkers);

    std::vector<size_t> received (numWorkers, 0);
    std::vector<std::string> errors (numWorkers);
    std::vector<std::thread> workers;
    for (size_t worker = 0; worker < numWorkers; ++worker)
        workers.emplace_back ([&, worker] {
            for (size_t order = 0; order < processorsPerWorker; ++order)
            {
                try
                {
                    if (processors.make() != nullptr)
                        ++received[worker];
                }
                catch (const vyre::render::RenderError& error)
                {
                    errors[worker] += error.what();
                }
            }
            processors.workerFinished();
        });
    processors.serveUntilWorkersFinish();
    for (auto& worker : workers)
        worker.join();

    ASSERT_EQ (makers.size(), numWorkers * processorsPerWorker);
    for (const auto& maker : makers)
        EXPECT_EQ (maker, std::this_thread::get_id());
    EXPECT_EQ (std::accumulate (received.begin(), received.end(), size_t { 0 }), numWorkers * processorsPerWorker - 1);
    EXPECT_EQ (std::count (errors.begin(), errors.end(), "no processor today"), 1) << "the maker's error reaches the worker that asked, only it";
}
} // namespace
