#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Renders a voice clip through the built LV2 bundle's stereo and mono plug-ins with vyre-lv2apply
# (an lv2apply-style host with block sizes of its choice) and, where it is installed, with Debian's
# lv2apply (no host features, one frame per run), and through vyre-render at the same settings and
# block size, and requires the renders to agree sample for sample.
#
# Usage: lv2apply_compare.sh VYRE_RENDER VYRE_LV2APPLY PLUGINS_DIR VOICE_CLIP WORK_DIR
set -euo pipefail

[ $# -eq 5 ] || { echo "usage: $0 VYRE_RENDER VYRE_LV2APPLY PLUGINS_DIR VOICE_CLIP WORK_DIR" >&2; exit 2; }
render=$1 lv2apply=$2 plugins=$(cd "$3" && pwd) voice=$4
# A folder of this run's own inside WORK_DIR, made atomically; kept only when the renders differ.
mkdir -p "$5"
work=$(mktemp -d "$5/run.XXXXXX")
here=$(cd "$(dirname "$0")" && pwd)
stereo_uri=urn:velmarok:vyre
mono_uri=urn:velmarok:vyre:mono

# Both sides run the same code on the same samples with the same block boundaries, so any
# difference at all is a fault (a setting that did not arrive, a skipped or re-cut block).
tolerance=0

# LV2_PATH names a folder that holds the LV2 bundle alone, so that lilv does not try to read
# the VST3 bundle beside it.
mkdir -p "$work/lv2"
ln -sfn "$plugins/Velmarok Vyre.lv2" "$work/lv2/Velmarok Vyre.lv2"

# Three seconds of voice in 32-bit float at 48 kHz: in stereo the right channel quieter and 3 ms
# late, in mono as recorded, and a short mono piece for the host that runs one frame at a time.
# The sound starts at once: the plug-in's first block plays the settings its ports hold, as
# vyre-render's does.
stereo="$work/stereo.wav" mono="$work/mono.wav" short="$work/short.wav"
sox "$voice" -r 48000 -e floating-point -b 32 "$stereo" trim 0 3 remix 1 1v0.6 delay 0 0.003
sox "$voice" -r 48000 -e floating-point -b 32 "$mono" trim 0 3 remix 1
sox "$voice" -r 48000 -e floating-point -b 32 "$short" trim 0.5 0.4 remix 1

# compare NAME HOST BLOCK_SIZE URI INPUT ID=VALUE...
# HOST is vyre-lv2apply, or lv2apply for Debian's (which runs one frame at a time: BLOCK_SIZE 1).
compare() {
  local name=$1 host=$2 block=$3 uri=$4 input=$5
  shift 5
  local render_settings=() lv2_settings=() setting
  for setting in "$@"; do
    render_settings+=(--set "$setting")
    lv2_settings+=(-c "${setting%%=*}" "${setting#*=}")
  done

  "$render" --quiet --force --block-size "$block" "${render_settings[@]}" "$input" "$work/$name-render.wav" || return 1
  # LV2_PATH relative to the current folder, as a user may give it (vyre-lv2apply makes it absolute).
  if [ "$host" = lv2apply ]; then
    LV2_PATH="$work/lv2" lv2apply "${lv2_settings[@]}" -i "$input" -o "$work/$name-lv2.wav" "$uri" || return 1
  else
    (cd "$work" && LV2_PATH=lv2 "$lv2apply" -b "$block" "${lv2_settings[@]}" -i "$input" -o "$work/$name-lv2.wav" "$uri") || return 1
  fi
  printf '%s (%s, %s, block %s, %s): ' "$name" "$host" "$uri" "$block" "$*"
  python3 "$here/compare_wav.py" "$work/$name-render.wav" "$work/$name-lv2.wav" "$tolerance"
}

status=0
compare wet-only vyre-lv2apply 512 $stereo_uri "$stereo" vyreAmount=1 wetOnly=1 || status=1
compare blend vyre-lv2apply 512 $stereo_uri "$stereo" vyreAmount=0.6 microPitchMacro=75 outputTrimDb=-4.5 || status=1
compare odd-block vyre-lv2apply 97 $stereo_uri "$stereo" vyreAmount=0.35 microPitchMacro=0 outputTrimDb=3 || status=1
compare mono vyre-lv2apply 512 $mono_uri "$mono" vyreAmount=0.7 microPitchMacro=60 outputTrimDb=-2 || status=1
if command -v lv2apply > /dev/null; then
  compare debian-lv2apply lv2apply 1 $mono_uri "$short" vyreAmount=0.7 microPitchMacro=60 || status=1
fi
if [ $status -eq 0 ]; then rm -rf "$work"; else echo "the renders are in $work"; fi
exit $status
