#!/usr/bin/env bash
# The editor's share of one core in the Standalone on a virtual display, in three phases: Mix 0
# with silence (nothing on the window moves), Mix 50 with silence (the particles drift) and Mix 50
# with the bundled voice playing through it. Audio comes from a JACK server on its dummy
# (timer-paced) driver; the voice is played into the Standalone's inputs with sndfile-jackplay.
# The message thread, which runs the editor, is measured apart from the audio thread.
# The editor opens at the given window size (the size it restores from its settings file).
# Usage: measure-editor-cpu.sh [BUILD_DIR] [SECONDS] [WIDTHxHEIGHT]
#        (default build/, 20 s per phase, 800x572; sizes as the editor restores them, 349x250 to
#        1920x1373 at its aspect ratio of 1.39794 within 0.01)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-20}
size=${3:-800x572}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "measure-editor-cpu: SECONDS must be a whole number above 0, not '$seconds'" >&2; exit 2; }
[[ $size =~ ^([0-9]+)x([0-9]+)$ ]] || { echo "measure-editor-cpu: the size must be WIDTHxHEIGHT, not '$size'" >&2; exit 2; }
width=$((10#${BASH_REMATCH[1]}))
height=$((10#${BASH_REMATCH[2]}))
awk -v w="$width" -v h="$height" 'BEGIN { r = w / h - 1.39794; exit !(w >= 349 && w <= 1920 && h >= 250 && h <= 1373 && r < 0.01 && r > -0.01) }' \
  || { echo "measure-editor-cpu: the editor does not open at $size (349x250 to 1920x1373, width / height 1.39794 within 0.01)" >&2; exit 2; }
standalone="$build/plugins/Velmarok Vyre"
voice=$root/resources/voice/voice.wav
[ -x "$standalone" ] || { echo "measure-editor-cpu: build the Standalone first ($standalone)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
jackd_pid=
# The clients go first, then the JACK server, each waited for: a server stopped while its clients
# still run leaves its entry in JACK's shared registry, and after eight such entries no server starts.
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$jackd_pid" ]; then
    kill "$jackd_pid" 2>/dev/null || true
    wait "$jackd_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A home of its own: the Standalone's and the editor's settings never touch the user's.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$XDG_CONFIG_HOME"
export JACK_DEFAULT_SERVER=vyre-cpu-$$
export JACK_NO_AUDIO_RESERVATION=1

jackd --no-realtime -d dummy -r 48000 -p 512 -C 2 -P 2 > "$work/jackd.log" 2>&1 &
jackd_pid=$!
for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 && break; sleep 0.2; done
jack_lsp > /dev/null 2>&1 || { cat "$work/jackd.log" >&2; exit 1; }

exec 3> "$work/display"
# Room for the largest window and the Standalone's own bar and frame.
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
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

# The window size, where the editor keeps it.
mkdir -p "$XDG_CONFIG_HOME/VelmarokVyre"
cat > "$XDG_CONFIG_HOME/VelmarokVyre/Settings.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="windowWidth" val="$width"/>
  <VALUE name="windowHeight" val="$height"/>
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
echo "window $size"
measure "Mix 0, silence:"

# Mix 50 %, typed into the knob as a user would. The editor fills the bottom of the window, inside
# an equal border; the knob's centre is the design's point (746.5, 510), the design scaled to the
# editor and centred in it (at (399, 272) in an editor of 800 x 572).
eval "$(xdotool getwindowgeometry --shell "$window")"
border=$(( (WIDTH - width) / 2 ))
read -r knobX knobY < <(awk -v w="$width" -v h="$height" 'BEGIN {
  s = (w / 1493 < h / 1068) ? w / 1493 : h / 1068
  printf "%d %d\n", int(w / 2) - int(1493 * s / 2) + 746.5 * s, int(h / 2) - int(1068 * s / 2) + 510 * s }')
xdotool mousemove --sync $(( X + border + knobX )) $(( Y + HEIGHT - border - height + knobY )) click --repeat 2 --delay 80 1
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
