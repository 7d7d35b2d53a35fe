#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# What the plug-in costs at rest with no editor open: the share of one core and the wake-ups a
# second of every thread of its host but the audio thread, over SECONDS, from the scheduler's run
# time (tests/support/process_threads.py), for
#   - the stereo LV2 in jalv's console at Mix 0.5, on a JACK server's dummy driver (no audio comes in),
#   - the VST3 in vyre-vst3-rest, a host that gives it no run loop, playing silence,
#   - Calf Multi Chorus in jalv the same way, for reference, where it is installed.
# Usage: measure-plugin-rest.sh [BUILD_DIR] [SECONDS]   (default build/, 10 s)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-10}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "measure-plugin-rest: SECONDS must be a whole number above 0, not '$seconds'" >&2; exit 2; }
# The framework's parameter trees slow their flushing timer down to 2 Hz within 7 s of the last change.
settle_seconds=8
plugins="$build/plugins"
vst3_host="$build/bin/vyre-vst3-rest"
calf_bundle=/usr/lib/lv2/calf.lv2
calf_uri=http://calf.sourceforge.net/plugins/MultiChorus
measure="$root/tests/support/process_threads.py"
for tool in jalv jackd; do
  command -v "$tool" > /dev/null || { echo "measure-plugin-rest: needs $tool (apt-get install $tool)" >&2; exit 1; }
done
[ -d "$plugins/Velmarok Vyre.lv2" ] && [ -d "$plugins/Velmarok Vyre.vst3" ] && [ -x "$vst3_host" ] \
  || { echo "measure-plugin-rest: build VyrePlugin_LV2, VyrePlugin_VST3 and vyre-vst3-rest first" >&2; exit 1; }

source "$root/scripts/measure-session.sh" vyre-rest
mkdir -p "$work/lv2"
# No editor opens, and the framework finds no display to connect to.
export DISPLAY=:65535
ln -s "$plugins/Velmarok Vyre.lv2" "$work/lv2/"
[ -d "$calf_bundle" ] && ln -s "$calf_bundle" "$work/lv2/"
export LV2_PATH=$work/lv2

# Prints "NAME: CPU % of a core, N wake-ups a second" for a host that runs as PID.
report() {
  local name=$1 pid=$2 audio_thread=${3:-}
  sleep "$settle_seconds"
  kill -0 "$pid" 2>/dev/null || { echo "measure-plugin-rest: $name ended early" >&2; exit 1; }
  python3 "$measure" "$pid" "$seconds" $audio_thread \
    | awk -v name="$name" '{ printf "%s: %.3f %% of a core, %.1f wake-ups a second\n", name, $1, $2 }'
}

# jalv's console reads commands from its input, which stays open and silent.
mkfifo "$work/jalv-input"
in_jalv() {
  local name=$1
  shift
  jalv "$@" < "$work/jalv-input" > "$work/jalv.log" 2>&1 &
  pids+=($!)
  exec 4> "$work/jalv-input"
  report "$name" "${pids[-1]}"
  kill "${pids[-1]}"
  wait "${pids[-1]}" 2>/dev/null || true
  exec 4>&-
}

in_jalv "stereo LV2 in jalv, Mix 0.5" -c vyreAmount=0.5 urn:velmarok:vyre
"$vst3_host" "$plugins/Velmarok Vyre.vst3" > "$work/vst3.log" 2>&1 &
pids+=($!)
report "VST3 in vyre-vst3-rest" "${pids[-1]}" vyre-audio
[ -d "$calf_bundle" ] && in_jalv "Calf Multi Chorus in jalv" "$calf_uri"
exit 0
