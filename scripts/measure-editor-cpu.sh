#!/usr/bin/env bash
# The editor's share of one core in the Standalone on a virtual display, in three phases: Mix 0
# with silence (nothing on the window moves), Mix 50 with silence (the particles drift) and Mix 50
# with the bundled voice playing through it. Audio comes from a JACK server on its dummy
# (timer-paced) driver; the voice is played into the Standalone's inputs with sndfile-jackplay.
# The message thread, which runs the editor, is measured apart from the audio thread.
# Usage: measure-editor-cpu.sh [BUILD_DIR] [SECONDS]   (default build/, 20 s per phase)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-20}
standalone="$build/plugins/Velmarok Vyre"
voice=$root/resources/voice/voice.wav
[ -x "$standalone" ] || { echo "measure-editor-cpu: build the Standalone first ($standalone)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A home of its own: the Standalone's and the editor's settings never touch the user's.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$XDG_CONFIG_HOME"
export JACK_DEFAULT_SERVER=vyre-cpu-$$
export JACK_NO_AUDIO_RESERVATION=1

jackd --no-realtime -d dummy -r 48000 -p 512 -C 2 -P 2 > "$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 && break; sleep 0.2; done
jack_lsp > /dev/null 2>&1 || { cat "$work/jackd.log" >&2; exit 1; }

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.2; done
export DISPLAY=:$(head -n 1 "$work/display")

# Input not muted, and the JACK device at 48 kHz, 512 samples.
cat > "$XDG_CONFIG_HOME/Velmarok Vyre.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="512"/>
  </VALUE>
</PROPERTIES>
XML

"$standalone" > "$work/standalone.log" 2>&1 &
app=$!
pids+=($app)
window=$(xdotool search --sync --onlyvisible --name "Velmarok Vyre" | head -n 1)
sleep 3

ticks=$(getconf CLK_TCK)
# CPU seconds (user + system) used so far by one thread of the Standalone.
thread_cpu() { awk -v t="$ticks" '{ print ($14 + $15) / t }' "/proc/$app/task/$1/stat"; }
measure() {
  local phase=$1 before_main before_all after_main after_all
  before_main=$(thread_cpu "$app")
  before_all=$(awk -v t="$ticks" '{ print ($14 + $15) / t }' "/proc/$app/stat")
  sleep "$seconds"
  after_main=$(thread_cpu "$app")
  after_all=$(awk -v t="$ticks" '{ print ($14 + $15) / t }' "/proc/$app/stat")
  awk -v p="$phase" -v s="$seconds" -v m0="$before_main" -v m1="$after_main" -v a0="$before_all" -v a1="$after_all" \
    'BEGIN { printf "%-17s editor (message thread) %5.1f %% of one core; whole Standalone %5.1f %%\n", p, 100 * (m1 - m0) / s, 100 * (a1 - a0) / s }'
}

jack_lsp | grep -q "^Velmarok Vyre:" || { echo "measure-editor-cpu: the Standalone did not join JACK" >&2; cat "$work/standalone.log" >&2; exit 1; }
measure "Mix 0, silence:"

# Mix 50 %, typed into the knob as a user would (the editor fills the bottom of the window, inside
# an equal border; the knob's centre is at (399, 272) in an editor of 800 x 572).
eval "$(xdotool getwindowgeometry --shell "$window")"
border=$(( (WIDTH - 800) / 2 ))
xdotool mousemove --sync $(( X + border + 399 )) $(( Y + HEIGHT - border - 572 + 272 )) click --repeat 2 --delay 80 1
sleep 0.5
xdotool type --delay 60 50
xdotool key Return
sleep 1

measure "Mix 50, silence:"

sndfile-jackplay -l 0 "$voice" > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do jack_lsp | grep -q "^jackplay:out_1" && break; sleep 0.2; done
while read -r input; do
  jack_connect "jackplay:out_1" "$input"
done < <(jack_lsp | grep "^Velmarok Vyre:in")
measure "Mix 50, voice:"
