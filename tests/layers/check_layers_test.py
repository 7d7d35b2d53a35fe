#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""The layer check, with the build's own layer table, on a fixture tree holding one fault of each
kind beside includes that are allowed.

Usage: check_layers_test.py LAYER_TABLE
"""

import importlib.util
import pathlib
import sys
import unittest

HERE = pathlib.Path(__file__).resolve().parent
FIXTURE = HERE.parent / "fixtures" / "layers"
SCRIPT = HERE.parent.parent / "scripts" / "check-layers.py"

# (file, include) of every report the fixture must give; None for a file in no layer.
EXPECTED_REPORTS = {
    ("dsp/UpwardInclude.h", "plugin/Parameters.h"),
    ("dsp/UpwardInclude.h", "juce_gui_basics/juce_gui_basics.h"),
    ("dsp/SystemHeaders.h", "X11/Xlib.h"),
    ("dsp/SystemHeaders.h", "lv2/core/lv2.h"),
    ("editor/NestedLayerInclude.h", "plugin/formats/lv2/Lv2Plugin.h"),
    ("unowned/Stray.h", None),
}


def load_check():
    spec = importlib.util.spec_from_file_location("check_layers", SCRIPT)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class LayerCheckTest(unittest.TestCase):
    table_path = None

    def test_reports_each_fault_of_the_fixture_and_nothing_else(self):
        check = load_check()
        found = check.violations(check.read_table(self.table_path), FIXTURE)
        self.assertEqual({(violation.file, violation.include) for violation in found}, EXPECTED_REPORTS)


if __name__ == "__main__":
    LayerCheckTest.table_path = sys.argv.pop(1)
    unittest.main()
