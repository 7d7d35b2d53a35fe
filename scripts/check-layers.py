#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

Usage: check-layers.py <source root>

Every quoted include names its folder ("dsp/FilterBank.h") and every framework include its
module (<juce_dsp/juce_dsp.h>); the table below says, per folder, which of them it may reach.
Includes of the file's own folder without a folder ("WindowSizes.h") are always allowed.
"""

import pathlib
import re
import sys

DSP_MODULES = {"juce_core", "juce_audio_basics", "juce_audio_formats", "juce_dsp"}
ALL_MODULES = None  # any framework module

# Folder (the longest matching prefix wins) -> (project folders it may include, modules it may include).
LAYERS = {
    "dsp": ({"dsp"}, DSP_MODULES),
    "plugin": ({"plugin", "dsp"}, ALL_MODULES),
    "visuals": ({"visuals", "dsp"}, ALL_MODULES),
    "editor": ({"editor", "visuals", "plugin", "dsp"}, ALL_MODULES),
    "plugin/formats": ({"plugin", "editor", "visuals", "dsp"}, ALL_MODULES),
    "tools/render": ({"tools/render", "plugin", "dsp"}, ALL_MODULES),
    "tools/vyre-render": ({"tools/vyre-render", "tools/render", "plugin", "dsp"}, ALL_MODULES),
    "tools/screenshot": ({"tools/render", "editor", "visuals", "plugin", "dsp"}, ALL_MODULES),
    "tools/lv2host": ({"tools/lv2host"}, ALL_MODULES),
    "testkit": ({"testkit"}, ALL_MODULES),
    "bench": ({"bench", "testkit", "tools/lv2host", "editor", "visuals", "plugin", "dsp"}, ALL_MODULES),
}
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".mm"}
QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
ANGLED = re.compile(r"^\s*#\s*include\s*<(juce_[a-z0-9_]+)/", re.MULTILINE)


def layer_of(relative):
    matches = [folder for folder in LAYERS if relative == folder or relative.startswith(folder + "/")]
    return max(matches, key=len) if matches else None


def reaches(include, folders):
    return any(include.startswith(folder + "/") for folder in folders)


def names_a_project_folder(include):
    return "/" in include


def violations(root):
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(root).as_posix()
        layer = layer_of(relative)
        if layer is None:
            continue
        folders, modules = LAYERS[layer]
        text = path.read_text(encoding="utf-8", errors="replace")
        for include in QUOTED.findall(text):
            if include.startswith("../") or (names_a_project_folder(include) and not reaches(include, folders)):
                yield f"{relative}: includes {include}, above or beside the {layer} layer"
        if modules is not ALL_MODULES:
            for module in ANGLED.findall(text):
                if module not in modules:
                    yield f"{relative}: includes the framework module {module}, which the {layer} layer does not link"


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = pathlib.Path(sys.argv[1])
    if not root.is_dir():
        print(f"check-layers: {root} is not a folder", file=sys.stderr)
        return 2
    found = list(violations(root))
    for line in found:
        print(line)
    if found:
        print(f"check-layers: {len(found)} include(s) point upwards")
        return 1
    print("check-layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
