// SPDX-License-Identifier: AGPL-3.0-or-later
// vyre-lv2-turtle writes the LV2 bundle's .ttl files into a folder: the build runs it on the bundle.
#include "plugin/formats/lv2/Lv2Turtle.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
bool writeFile (const std::string& path, const std::string& text)
{
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (file)
        return true;
    std::fprintf (stderr, "vyre-lv2-turtle: cannot write %s\n", path.c_str());
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: vyre-lv2-turtle BUNDLE_FOLDER BINARY_FILE_NAME\n");
        return EXIT_FAILURE;
    }

    const std::string folder = argv[1];
    const auto written = writeFile (folder + "/manifest.ttl", vyre::lv2::manifestTurtle (argv[2]))
                         && writeFile (folder + "/dsp.ttl", vyre::lv2::pluginTurtle())
                         && writeFile (folder + "/presets.ttl", vyre::lv2::presetsTurtle())
                         && writeFile (folder + "/ui.ttl", vyre::lv2::uiTurtle());
    return written ? EXIT_SUCCESS : EXIT_FAILURE;
}
