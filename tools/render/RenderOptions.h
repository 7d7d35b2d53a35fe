// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vyre::render
{
/** Samples per processed block unless --block-size says otherwise. */
inline constexpr int defaultBlockSize = 512;
/** The largest block size accepted on the command line. */
inline constexpr int maximumBlockSize = 65536;
/** The lowest input sample rate rendered: below it the chain's fixed frequencies (de-essers at 8 kHz, air at 10 kHz) all fold onto the design limit. */
inline constexpr double minimumSampleRateHz = 8000.0;
/** The highest input sample rate rendered, the highest a host offers. */
inline constexpr double maximumSampleRateHz = 384000.0;
/** The most worker threads --jobs accepts. */
inline constexpr int maximumJobs = 256;

/** One --set ID=VALUE as typed; the value is checked against the parameter later. */
struct ParameterSetting
{
    juce::String id;
    juce::String valueText;
};

/** The output's sample format: the input's where the output format allows it, or one named on the command line. */
enum class SampleFormat
{
    matchInput,
    pcm16,
    pcm24,
    float32
};

/** Everything the command line asks for. */
struct RenderOptions
{
    juce::File inputFile;
    juce::File outputFile;
    /** With --out-dir: every input, each written under its own name into outputFolder. */
    std::vector<juce::File> batchInputs;
    juce::File outputFolder;
    /** Worker threads of a batch, each with its own processor; by default one per core. */
    int jobs = 1;
    int blockSize = defaultBlockSize;
    std::vector<ParameterSetting> settings;
    juce::File stateToLoad;
    juce::File stateToSave;
    bool stereoOutput = false;
    SampleFormat sampleFormat = SampleFormat::matchInput;
    bool dither = false;
    bool force = false;
    bool quiet = false;
    bool listParameters = false;
    bool showHelp = false;

    /** Input and output were both given. */
    bool rendersAudio() const { return inputFile != juce::File() && outputFile != juce::File(); }
    /** Inputs and an output folder were given. */
    bool rendersBatch() const { return outputFolder != juce::File(); }
    /** Where a batch writes input: its file name in the output folder. */
    juce::File batchOutputFor (const juce::File& input) const { return outputFolder.getChildFile (input.getFileName()); }
};

/** The parsed options, or a usage error when the command line is malformed. */
struct ParsedCommandLine
{
    RenderOptions options;
    juce::String usageError;

    /** True when the command line could be parsed. */
    bool isValid() const { return usageError.isEmpty(); }
};

/** Reads the arguments after the program name; relative paths are taken from workingDirectory. */
ParsedCommandLine parseCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory);

/** The text that --help prints. */
juce::String helpText();

/** One line that points a user with a malformed command line to --help. */
juce::String usageHint();
} // namespace vyre::render
