#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Fails when a source file includes what its layer does not link.

Usage: check-layers.py <layer table> <source root>

The layer table is the JSON file the build writes from its targets' links (cmake/VyreLayers.cmake):
per layer target, the folders it owns, the folders its sources reach, the framework modules they
may include (null: every one) and whether the only system headers they see are the C++ standard
library's. A file belongs to the layer of the nearest folder that a target owns; a project include
("plugin/Parameters.h") belongs to the nearest owned folder it names, and must be one the file's
layer reaches. Includes of the file's own folder without a folder ("WindowSizes.h") are always
allowed. A source file in no layer fails too, unless the build leaves its folder out.
"""

import collections
import json
import os
import pathlib
import re
import sys

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".mm"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
FRAMEWORK_MODULE = re.compile(r"^(juce_[a-z0-9_]+)/")
BUILD_TREE_MARK = "CMakeCache.txt"
BUILD_FILE = "CMakeLists.txt"

# The C++23 standard library: its own headers and those it shares with C.
STANDARD_HEADERS = {
    "algorithm", "any", "array", "atomic", "barrier", "bit", "bitset", "charconv", "chrono",
    "codecvt", "compare", "complex", "concepts", "condition_variable", "coroutine", "deque",
    "exception", "execution", "expected", "filesystem", "flat_map", "flat_set", "format",
    "forward_list", "fstream", "functional", "future", "generator", "initializer_list", "iomanip",
    "ios", "iosfwd", "iostream", "istream", "iterator", "latch", "limits", "list", "locale", "map",
    "mdspan", "memory", "memory_resource", "mutex", "new", "numbers", "numeric", "optional",
    "ostream", "print", "queue", "random", "ranges", "ratio", "regex", "scoped_allocator",
    "semaphore", "set", "shared_mutex", "source_location", "span", "spanstream", "sstream", "stack",
    "stacktrace", "stdexcept", "stdfloat", "stop_token", "streambuf", "string", "string_view",
    "strstream", "syncstream", "system_error", "thread", "tuple", "type_traits", "typeindex",
    "typeinfo", "unordered_map", "unordered_set", "utility", "valarray", "variant", "vector",
    "version",
    "cassert", "cctype", "cerrno", "cfenv", "cfloat", "cinttypes", "climits", "clocale", "cmath",
    "csetjmp", "csignal", "cstdarg", "cstddef", "cstdint", "cstdio", "cstdlib", "cstring", "ctime",
    "cuchar", "cwchar", "cwctype",
    "assert.h", "complex.h", "ctype.h", "errno.h", "fenv.h", "float.h", "inttypes.h", "iso646.h",
    "limits.h", "locale.h", "math.h", "setjmp.h", "signal.h", "stdalign.h", "stdarg.h",
    "stdatomic.h", "stdbool.h", "stddef.h", "stdint.h", "stdio.h", "stdlib.h", "string.h",
    "tgmath.h", "time.h", "uchar.h", "wchar.h", "wctype.h",
}
# The compiler's own processor instructions: part of the language as the chain's loops use it.
PROCESSOR_INTRINSICS = {
    "xmmintrin.h", "emmintrin.h", "pmmintrin.h", "tmmintrin.h", "smmintrin.h", "nmmintrin.h",
    "immintrin.h", "arm_neon.h",
}

Layer = collections.namedtuple("Layer", "folder reaches modules standard_library_only")
Violation = collections.namedtuple("Violation", "file include problem")


def read_table(path):
    return json.loads(pathlib.Path(path).read_text(encoding="utf-8"))


def layers_by_folder(table):
    """Merges the targets that own one folder: their sources share it, so it sees what any sees."""
    owners = collections.defaultdict(list)
    for entry in table["layers"]:
        for folder in entry["folders"]:
            owners[folder].append(entry)
    layers = {}
    for folder, entries in owners.items():
        modules = [entry["modules"] for entry in entries]
        layers[folder] = Layer(
            folder=folder,
            reaches=set().union(*(entry["reaches"] for entry in entries)),
            modules=None if None in modules else set().union(*modules),
            standard_library_only=all(entry["standard_library_only"] for entry in entries))
    return layers


def nearest_folder(path, folders):
    """The longest of the folders that holds path, matched as whole folder names."""
    holders = [folder for folder in folders if path.startswith(folder + "/")]
    return max(holders, key=len) if holders else None


def include_problem(include, bracket, layer, layers):
    if include.startswith("../"):
        return f"includes {include}, beside the {layer.folder} layer"
    owner = nearest_folder(include, layers)
    if owner is not None:
        if owner in layer.reaches:
            return None
        return f"includes {include}, from the {owner} layer, which the {layer.folder} layer does not link"
    module = FRAMEWORK_MODULE.match(include)
    if module:
        if layer.modules is None or module.group(1) in layer.modules:
            return None
        return f"includes the framework module {module.group(1)}, which the {layer.folder} layer does not link"
    if bracket == '"':
        return None if "/" not in include else f"includes {include}, in no layer's folder"
    if layer.standard_library_only and include not in STANDARD_HEADERS | PROCESSOR_INTRINSICS:
        return f"includes the system header <{include}>; the {layer.folder} layer sees only the C++ standard library"
    return None


def is_built(relative_folder, root, built):
    """Whether the build reads the nearest CMakeLists.txt above the folder (the root's always counts)."""
    parts = pathlib.PurePosixPath(relative_folder).parts
    for depth in range(len(parts), 0, -1):
        folder = "/".join(parts[:depth])
        if (root / folder / BUILD_FILE).is_file():
            return folder in built
    return True


def source_files(root, beyond):
    """Every source file under root, outside hidden folders, build trees and the folders beyond the layers."""
    for folder, subfolders, files in os.walk(root):
        relative = pathlib.Path(folder).relative_to(root).as_posix()
        subfolders[:] = sorted(
            name for name in subfolders
            if not name.startswith(".")
            and not (pathlib.Path(folder) / name / BUILD_TREE_MARK).is_file()
            and (name if relative == "." else f"{relative}/{name}") not in beyond)
        for name in sorted(files):
            if pathlib.Path(name).suffix in SOURCE_SUFFIXES:
                yield pathlib.Path(folder) / name


def violations(table, root):
    layers = layers_by_folder(table)
    built = set(table["built"])
    for path in source_files(root, set(table["beyond"])):
        relative = path.relative_to(root).as_posix()
        owner = nearest_folder(relative, layers)
        if owner is None:
            if is_built(pathlib.PurePosixPath(relative).parent.as_posix(), root, built):
                yield Violation(relative, None, "lies in no layer: no target of the build owns its folder")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for bracket, include in INCLUDE.findall(text):
            problem = include_problem(include, bracket, layers[owner], layers)
            if problem:
                yield Violation(relative, include, problem)


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    table_path, root = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    if not table_path.is_file() or not root.is_dir():
        print(f"check-layers: needs the layer table {table_path} and the folder {root}", file=sys.stderr)
        return 2
    found = list(violations(read_table(table_path), root))
    for violation in found:
        print(f"{violation.file}: {violation.problem}")
    if found:
        print(f"check-layers: {len(found)} file(s) or include(s) outside their layer")
        return 1
    print("check-layers: every file lies in a layer, and every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
