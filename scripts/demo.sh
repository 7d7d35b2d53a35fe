#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Renders the bundled voice clip through the processor at a musical setting and
# draws input and output side by side. Usage: demo.sh BUILD_DIR (run by `make demo`).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build_dir=$(cd "$1" && pwd)
renderer="$build_dir/bin/vyre-render"
[ -x "$renderer" ] || { echo "demo: $renderer is missing; build first (make build)" >&2; exit 1; }

amount=0.5
stereo=40
out="$root/out"
input="$out/voice-input.wav"
output="$out/voice-vyre.wav"
picture="$out/voice-comparison.png"

mkdir -p "$out"
cp "$root/resources/voice/voice.wav" "$input"

"$renderer" --force --stereo-output --set vyreAmount="$amount" --set microPitchMacro="$stereo" "$input" "$output"

# Debian's python with its numpy and matplotlib, whatever python comes first on PATH.
/usr/bin/python3 "$root/scripts/plot_comparison.py" "$input" "$output" "$picture" \
  --title "Velmarok Vyre: bundled voice clip, Mix $amount, Stereo $stereo"

echo
echo "Input:      $input"
echo "Output:     $output"
echo "Comparison: $picture"
