// SPDX-License-Identifier: AGPL-3.0-or-later
#include "FuzzTarget.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Stands in for libFuzzer's main in an ordinary build: runs the fuzz target once on every
// file under the given files and folders, so that every test run replays the seed corpus
// (and any crash kept in it) without the clang fuzz build. The target aborts on a finding.
namespace
{
std::vector<std::filesystem::path> inputsUnder (const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::is_directory (path))
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator (path))
            if (entry.is_regular_file())
                inputs.push_back (entry.path());
    }
    else if (std::filesystem::is_regular_file (path))
        inputs.push_back (path);
    std::sort (inputs.begin(), inputs.end());
    return inputs;
}

std::vector<std::uint8_t> bytesOf (const std::filesystem::path& file)
{
    std::ifstream stream (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };
}
} // namespace

int main (int argc, char** argv)
{
    int replayed = 0;
    for (int argument = 1; argument < argc; ++argument)
        for (const auto& input : inputsUnder (argv[argument]))
        {
            std::printf ("%s\n", input.c_str());
            std::fflush (stdout);
            const auto bytes = bytesOf (input);
            LLVMFuzzerTestOneInput (bytes.data(), bytes.size());
            ++replayed;
        }

    std::printf ("replayed %d inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}
