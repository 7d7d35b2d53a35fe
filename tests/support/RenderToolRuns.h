// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "testkit/TemporaryFolder.h"
#include "tools/render/RenderTool.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

namespace vyre::test
{
/** Writes samples in the format that the file's extension names. */
inline void writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bits)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr) << file.getFileName();

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (samples.getNumChannels()), bits, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFileName();
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

/** What one run of the tool returned and printed. */
struct RunResult
{
    int exitCode;
    std::string out;
    std::string err;
};

/** Runs the tool in folder, as a user would from a shell there. */
inline RunResult runRenderTool (const TemporaryFolder& folder, const juce::StringArray& arguments)
{
    std::ostringstream out, err;
    const auto code = vyre::render::runRenderTool (arguments, folder.get(), { out, err, false });
    return { code, out.str(), err.str() };
}

/** Every entry under folder (hidden ones too) with the bytes of the regular files, to show that a failed run changed nothing. */
inline std::map<juce::String, juce::MemoryBlock> snapshot (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        // Reading a pipe would block, so only regular files are read.
        juce::MemoryBlock bytes;
        std::error_code error;
        if (std::filesystem::is_regular_file (entry.getFile().getFullPathName().toStdString(), error))
            entry.getFile().loadFileAsData (bytes);
        files[entry.getFile().getRelativePathFrom (folder)] = bytes;
    }
    return files;
}
} // namespace vyre::test
