#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Regenerates resources/voice/voice.wav, the bundled default voice clip: the
# spoken channel names that Debian's alsa-utils package installs, joined with
# short pauses into one 48 kHz mono 16-bit WAV file. Needs alsa-utils and sox.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source_dir=/usr/share/sounds/alsa
output="$root/resources/voice/voice.wav"
gap_seconds=0.3
sample_rate=48000

# Speech only: Noise.wav from the same folder is pink noise, not a voice.
recordings=(
  Front_Center Front_Left Front_Right
  Rear_Center Rear_Left Rear_Right
  Side_Left Side_Right
)

for name in "${recordings[@]}"; do
  [ -r "$source_dir/$name.wav" ] || { echo "make-voice-clip: $source_dir/$name.wav is missing (install alsa-utils)" >&2; exit 1; }
done
command -v sox >/dev/null || { echo "make-voice-clip: sox is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

parts=()
for name in "${recordings[@]}"; do
  part="$work/$name.wav"
  sox "$source_dir/$name.wav" -r "$sample_rate" -c 1 -b 16 "$part" pad 0 "$gap_seconds"
  parts+=("$part")
done

mkdir -p "$(dirname "$output")"
sox "${parts[@]}" -r "$sample_rate" -c 1 -b 16 "$work/voice.wav"
mv "$work/voice.wav" "$output"
echo "make-voice-clip: wrote $output ($(soxi -D "$output") s)"
