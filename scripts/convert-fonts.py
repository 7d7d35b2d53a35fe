#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""One-off: fetches the free fonts from the npm registry, converts their latin WOFF files to plain
sfnt and writes them with their licences to resources/fonts/. The build never runs this.

Needs npm and fontTools (Debian: apt-get install npm python3-fonttools). Prints the emScale of
each written file, (hhea ascent + |hhea descent|) / head unitsPerEm as fontTools reads them,
which the font registry's tests compare against.

Proxima Nova is commercial; Montserrat stands in for it under the two Proxima resource names.
"""
import hashlib
import pathlib
import shutil
import subprocess
import sys
import tarfile
import tempfile

from fontTools.ttLib import TTFont

ROOT = pathlib.Path(__file__).resolve().parent.parent
FONTS = ROOT / "resources" / "fonts"

# npm package, version and the SHA-256 of its tarball: a changed download is refused.
PACKAGES = {
    "glory": ("@fontsource/glory", "5.3.0", "74be0096d6b4b7faaf3111c5290bb6b07c3c9658f27b6b747a4797cb95e78935"),
    "rubik": ("@fontsource/rubik", "5.3.0", "3f34e5588fcd07e01f1a5d667e5df1a6b287aeefba5b6e46f892131009a0db6a"),
    "montserrat": ("@fontsource/montserrat", "5.3.0", "919dce59bbe45ace8a517c1e9de5076282bfeb97e8aa8f5f2dc989451c14c7cb"),
}

# Resource file name: (package, WOFF file inside it).
OUTPUTS = {
    "Glory-ExtraBold.ttf": ("glory", "glory-latin-800-normal.woff"),
    "ProximaNova-Regular.otf": ("montserrat", "montserrat-latin-400-normal.woff"),
    "Rubik-Medium.ttf": ("rubik", "rubik-latin-500-normal.woff"),
    "Rubik-Regular.ttf": ("rubik", "rubik-latin-400-normal.woff"),
    "proxima-nova-600.ttf": ("montserrat", "montserrat-latin-600-normal.woff"),
}

LICENCES = {"glory": "OFL-Glory.txt", "rubik": "OFL-Rubik.txt", "montserrat": "OFL-Montserrat.txt"}


def fetch(key, work):
    name, version, expected = PACKAGES[key]
    folder = work / key
    folder.mkdir()
    tarball_name = subprocess.run(["npm", "pack", "--silent", f"{name}@{version}"], cwd=folder, check=True,
                                  capture_output=True, text=True).stdout.strip().splitlines()[-1]
    tarball = folder / tarball_name
    actual = hashlib.sha256(tarball.read_bytes()).hexdigest()
    if actual != expected:
        sys.exit(f"{tarball_name}: SHA-256 {actual}, expected {expected}")
    with tarfile.open(tarball) as archive:
        if hasattr(tarfile, "data_filter"):
            archive.extractall(folder, filter="data")
        else:
            archive.extractall(folder)
    return folder / "package"


def em_scale(path):
    font = TTFont(path)
    return (font["hhea"].ascent + abs(font["hhea"].descent)) / font["head"].unitsPerEm


def main():
    FONTS.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as temporary:
        work = pathlib.Path(temporary)
        packages = {key: fetch(key, work) for key in PACKAGES}

        for output, (key, woff) in OUTPUTS.items():
            font = TTFont(packages[key] / "files" / woff)
            font.flavor = None
            font.save(FONTS / output)

        for key, licence in LICENCES.items():
            shutil.copyfile(packages[key] / "LICENSE", FONTS / licence)

    for output in OUTPUTS:
        print(f"{output}: emScale {em_scale(FONTS / output):.6f}")


if __name__ == "__main__":
    main()
