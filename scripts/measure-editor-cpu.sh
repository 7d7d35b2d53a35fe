#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The editor's share of one core in the Standalone on a virtual display, in three phases: Mix 0
# with silence (nothing on the window moves), Mix 50 with silence (the particles drift) and Mix 50
# with the bundled voice playing through it. Audio comes from a realtime JACK server on its dummy
# (timer-paced) driver; the voice is played into the Standalone's inputs with sndfile-jackplay.
# The editor's side is every thread of the Standalone but its audio thread (the one SCHED_FIFO
# thread), measured from the scheduler's run time with how often its threads wake; the whole
# process is reported beside it.
# The editor opens at the given window size (the size it restores from its settings file), on a
# display of the given scale: a whole scale through XSETTINGS (Gdk/WindowScalingFactor), any other
# through the per-output scale that the framework reads with dconf.
# Usage: measure-editor-cpu.sh [BUILD_DIR] [SECONDS] [WIDTHxHEIGHT] [SCALE]
#        (default build/, 20 s per phase, 800x572, scale 1; sizes as the editor restores them,
#        349x250 to 1920x1373 at its aspect ratio of 1.39794 within 0.01; scales 1 to 3 in eighths)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-20}
size=${3:-800x572}
scale=${4:-1}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "measure-editor-cpu: SECONDS must be a whole number above 0, not '$seconds'" >&2; exit 2; }
[[ $size =~ ^([0-9]+)x([0-9]+)$ ]] || { echo "measure-editor-cpu: the size must be WIDTHxHEIGHT, not '$size'" >&2; exit 2; }
width=$((10#${BASH_REMATCH[1]}))
height=$((10#${BASH_REMATCH[2]}))
awk -v w="$width" -v h="$height" 'BEGIN { r = w / h - 1.39794; exit !(w >= 349 && w <= 1920 && h >= 250 && h <= 1373 && r < 0.01 && r > -0.01) }' \
  || { echo "measure-editor-cpu: the editor does not open at $size (349x250 to 1920x1373, width / height 1.39794 within 0.01)" >&2; exit 2; }
[[ $scale =~ ^[0-9]+(\.[0-9]+)?$ ]] || { echo "measure-editor-cpu: SCALE must be a number, not '$scale'" >&2; exit 2; }
# The framework takes a per-output scale in eighths.
eighths=$(awk -v s="$scale" 'BEGIN { e = s * 8; if (e != int(e) || s < 1 || s > 3) exit 1; print e }') \
  || { echo "measure-editor-cpu: SCALE must be 1 to 3 in steps of 1/8, not '$scale'" >&2; exit 2; }
standalone="$build/plugins/Velmarok Vyre"
voice=$root/resources/voice/voice.wav
[ -x "$standalone" ] || { echo "measure-editor-cpu: build the Standalone first ($standalone)" >&2; exit 1; }

# A home of its own: the Standalone's and the editor's settings never touch the user's.
source "$root/scripts/measure-session.sh" vyre-cpu

exec 3> "$work/display"
# Room for the largest window, at the largest scale, and the Standalone's own bar and frame.
screen_width=$(( (2000 * eighths + 7) / 8 ))
screen_height=$(( (1500 * eighths + 7) / 8 ))
# Without -noreset the server forgets the work area set below when its last client (xprop) leaves.
Xvfb -displayfd 3 -screen 0 "${screen_width}x${screen_height}x24" -nolisten tcp -noreset > "$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.2; done
export DISPLAY=:$(head -n 1 "$work/display")

# The framework reads a display's scale on its RandR path, which needs a work area on the root
# window, and takes it from XSETTINGS (whole scales) or else from dconf's per-output setting.
if [ "$eighths" -ne 8 ]; then
  if [ $((eighths % 8)) -eq 0 ]; then
    echo "Gdk/WindowScalingFactor $((eighths / 8))" > "$work/xsettingsd.conf"
    xsettingsd -c "$work/xsettingsd.conf" > "$work/xsettingsd.log" 2>&1 &
    pids+=($!)
    sleep 1
  else
    output=$(xrandr | awk '/ connected/ { print $1; exit }')
    mkdir -p "$work/dconf.d" "$XDG_CONFIG_HOME/dconf"
    printf "[com/ubuntu/user-interface]\nscale-factor={'%s': %d}\n" "$output" "$eighths" > "$work/dconf.d/scale"
    dconf compile "$XDG_CONFIG_HOME/dconf/user" "$work/dconf.d"
  fi
fi
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, $screen_width, $screen_height"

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

# Per thread of the Standalone: its id, whether it is the audio thread (scheduled SCHED_FIFO),
# the nanoseconds it has run so far and how often it has woken from a wait. Threads that end
# between two readings are not counted.
thread_times() {
  local task
  for task in /proc/"$app"/task/*; do
    # The policy is the stat line's 41st field, the 39th after the name in brackets.
    { sed 's/^.*) //' "$task/stat"; cat "$task/schedstat"; grep '^voluntary_ctxt_switches' "$task/status"; } 2>/dev/null \
      | awk -v id="${task##*/}" 'NR == 1 { policy = $39; next } NR == 2 { ns = $1; next }
                                 { print id, (policy == 1 ? "audio" : "editor"), ns, $2 }' || true
  done
}
measure() {
  local phase=$1
  thread_times > "$work/before"
  sleep "$seconds"
  thread_times > "$work/after"
  awk -v p="$phase" -v s="$seconds" '
    NR == FNR { before[$1] = $3; wakesBefore[$1] = $4; next }
    { used = ($3 - before[$1]) / 1e9; side[$2] += used; all += used; if ($2 == "audio") audio = 1; else wakes += $4 - wakesBefore[$1] }
    END {
      if (! audio) { print "measure-editor-cpu: no audio thread runs SCHED_FIFO" > "/dev/stderr"; exit 1 }
      printf "%-17s editor side %5.2f %% of one core, %4.0f wake-ups a second; whole Standalone %5.2f %%\n",
        p, 100 * side["editor"] / s, wakes / s, 100 * all / s
    }' "$work/before" "$work/after"
}

jack_lsp | grep -q "^Velmarok Vyre:" || { echo "measure-editor-cpu: the Standalone did not join JACK" >&2; cat "$work/standalone.log" >&2; exit 1; }
echo "window $size at scale $scale"
measure "Mix 0, silence:"

# Mix 50 %, typed into the knob as a user would. The editor fills the bottom of the window, inside
# an equal border; the knob's centre is the design's point (746.5, 510), the design scaled to the
# editor and centred in it (at (399, 272) in an editor of 800 x 572), then to the display's pixels.
eval "$(xdotool getwindowgeometry --shell "$window")"
read -r knobX knobY < <(awk -v w="$width" -v h="$height" -v k="$scale" -v W="$WIDTH" -v H="$HEIGHT" 'BEGIN {
  s = (w / 1493 < h / 1068) ? w / 1493 : h / 1068
  border = (W - w * k) / 2
  printf "%d %d\n", border + k * (int(w / 2) - int(1493 * s / 2) + 746.5 * s), H - border - k * h + k * (int(h / 2) - int(1068 * s / 2) + 510 * s) }')
xdotool mousemove --sync $(( X + knobX )) $(( Y + knobY )) click --repeat 2 --delay 80 1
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
