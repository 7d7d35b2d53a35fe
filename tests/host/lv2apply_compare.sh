#!/usr/bin/env bash
# Renders a voice clip through the built LV2 bundle with vyre-lv2apply (an lv2apply-style host
# that can run JUCE-built plug-ins) and through vyre-render, at the same settings and block size,
# and requires the two renders to agree sample for sample.
#
# Usage: lv2apply_compare.sh VYRE_RENDER VYRE_LV2APPLY PLUGINS_DIR VOICE_CLIP WORK_DIR
set -euo pipefail

[ $# -eq 5 ] || { echo "usage: $0 VYRE_RENDER VYRE_LV2APPLY PLUGINS_DIR VOICE_CLIP WORK_DIR" >&2; exit 2; }
render=$1 lv2apply=$2 plugins=$(cd "$3" && pwd) voice=$4
# A folder of this run's own inside WORK_DIR, made atomically; kept only when the renders differ.
mkdir -p "$5"
work=$(mktemp -d "$5/run.XXXXXX")
here=$(cd "$(dirname "$0")" && pwd)
uri=urn:velmarok:vyre

# Both sides run the same code on the same samples with the same block boundaries, so any
# difference at all is a fault (a setting that did not arrive, a skipped or re-cut block).
tolerance=0

# LV2_PATH names a folder that holds the LV2 bundle alone, so that lilv does not try to read
# the VST3 bundle beside it.
mkdir -p "$work/lv2"
ln -sfn "$plugins/Velmarok Vyre.lv2" "$work/lv2/Velmarok Vyre.lv2"

input="$work/input.wav"
# Three seconds of voice, the right channel quieter and 3 ms late, in 32-bit float at 48 kHz.
# The plug-in receives its settings with its first block and ramps to them over 30 ms, while
# vyre-render sets them before preparing; 0.1 s of leading silence lets the ramps finish
# before any sound arrives, so that they leave no trace in either render.
sox "$voice" -r 48000 -e floating-point -b 32 "$input" trim 0 3 remix 1 1v0.6 delay 0 0.003 pad 0.1

# compare NAME BLOCK_SIZE ID=VALUE...
compare() {
  local name=$1 block=$2
  shift 2
  local render_settings=() lv2_settings=() setting
  for setting in "$@"; do
    render_settings+=(--set "$setting")
    lv2_settings+=(-c "${setting%%=*}" "${setting#*=}")
  done

  "$render" --quiet --force --block-size "$block" "${render_settings[@]}" "$input" "$work/$name-render.wav" || return 1
  # LV2_PATH relative to the current folder, as a user may give it.
  (cd "$work" && LV2_PATH=lv2 "$lv2apply" -b "$block" "${lv2_settings[@]}" -i "$input" -o "$work/$name-lv2.wav" "$uri") || return 1
  printf '%s (block %s, %s): ' "$name" "$block" "$*"
  python3 "$here/compare_wav.py" "$work/$name-render.wav" "$work/$name-lv2.wav" "$tolerance"
}

status=0
compare wet-only 512 vyreAmount=1 wetOnly=1 || status=1
compare blend 512 vyreAmount=0.6 microPitchMacro=75 outputTrimDb=-4.5 || status=1
compare odd-block 97 vyreAmount=0.35 microPitchMacro=0 outputTrimDb=3 || status=1
if [ $status -eq 0 ]; then rm -rf "$work"; else echo "the renders are in $work"; fi
exit $status
