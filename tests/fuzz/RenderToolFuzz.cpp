// SPDX-License-Identifier: AGPL-3.0-or-later
#include "FuzzTarget.h"
#include "testkit/TemporaryFolder.h"
#include "tools/render/RenderTool.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Arbitrary bytes become one run of vyre-render in a folder of its own:
//
//   byte 0          picks the input's name: in.wav, in.aif, in.flac or in.state
//   up to a 0 byte  the command line, one argument per line
//   after the 0     the bytes of the input file (no 0 byte: no input file)
//
// An input named in.state is a saved state for --load-state; scripts/fuzz.sh seeds such
// runs with the state loader's corpus.
//
// Whatever the arguments and the file, the run must return one of the tool's exit
// statuses and leave behind only the input and, after a success, files that the
// command line named: no temporary file, and after a failure no change at all (but for
// the finished outputs of a batch whose other files failed).
namespace
{
const char* const inputNames[] = { "in.wav", "in.aif", "in.flac", "in.state" };
constexpr std::uint8_t fileSeparator = 0;
constexpr std::uint8_t argumentSeparator = '\n';
// FLAC packs a long constant signal into a few bytes; longer inputs only slow the search.
constexpr juce::int64 maximumFlacFrames = 1 << 14;

// The parameter trees expect a message manager on the calling thread. It is never shut
// down: a static's destructor would run after the framework's own statics are gone.
void startMessageManagerOnce()
{
    [[maybe_unused]] static const auto* juce = new juce::ScopedJuceInitialiser_GUI();
}

void require (bool condition)
{
    if (! condition)
        std::abort();
}

// Paths stay inside the run's folder: no folder separators and no home folder.
std::string confined (std::string argument)
{
    std::replace (argument.begin(), argument.end(), '/', '_');
    if (! argument.empty() && argument.front() == '~')
        argument.front() = '_';
    return argument;
}

// The command line as the system would pass it: bytes, not yet text.
std::vector<std::string> argumentsFrom (const std::uint8_t* begin, const std::uint8_t* end)
{
    std::vector<std::string> arguments;
    if (begin == end)
        return arguments;
    for (auto* start = begin;; ++start)
    {
        const auto* stop = std::find (start, end, argumentSeparator);
        arguments.push_back (confined (std::string (start, stop)));
        if (stop == end)
            return arguments;
        start = stop;
    }
}

bool isLongFlac (const juce::File& file)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return false;
    juce::FlacAudioFormat flac;
    const std::unique_ptr<juce::AudioFormatReader> reader (flac.createReaderFor (stream.release(), true));
    return reader != nullptr && reader->lengthInSamples > maximumFlacFrames;
}

void checkLeftovers (const juce::File& folder, const juce::File& input, const juce::MemoryBlock& inputBytes,
                     const std::vector<std::string>& arguments, bool succeeded)
{
    // A batch that fails for some files keeps the others' outputs, in the folder it names.
    const auto isBatch = std::find (arguments.begin(), arguments.end(), "--out-dir") != arguments.end();
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto name = entry.getFile().getFileName().toStdString();
        const auto isNamed = std::find (arguments.begin(), arguments.end(), name) != arguments.end();
        require (entry.getFile() == input || ((succeeded || isBatch) && isNamed));
    }

    if (! succeeded && inputBytes.getSize() > 0)
    {
        juce::MemoryBlock bytesNow;
        require (input.loadFileAsData (bytesNow) && bytesNow == inputBytes);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    startMessageManagerOnce();
    const vyre::test::TemporaryFolder run { "vyre-fuzz-render" };
    const auto input = run.get().getChildFile (inputNames[data[0] % std::size (inputNames)]);
    const auto* commandLine = data + 1;
    const auto* end = data + size;
    const auto* separator = std::find (commandLine, end, fileSeparator);
    const auto arguments = argumentsFrom (commandLine, separator);

    juce::MemoryBlock inputBytes;
    if (separator != end)
    {
        inputBytes.append (separator + 1, static_cast<std::size_t> (end - separator - 1));
        require (input.replaceWithData (inputBytes.getData(), inputBytes.getSize()));
        if (isLongFlac (input))
            return 0;
    }

    std::ostringstream out, err;
    const auto status = vyre::render::runFromCommandLine (arguments, run.get(), { out, err, false });
    require (status == vyre::render::exitSuccess || status == vyre::render::exitFailure || status == vyre::render::exitUsage);
    require (status == vyre::render::exitSuccess || ! err.str().empty());

    checkLeftovers (run.get(), input, inputBytes, arguments, status == vyre::render::exitSuccess);
    return 0;
}
