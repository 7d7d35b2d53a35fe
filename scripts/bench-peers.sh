#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Times the built LV2 plug-in against a chain of Debian's Calf plug-ins that do the same jobs
# (two de-essers, an equaliser, saturation, a chorus, a filter, a compressor), both through
# vyre-lv2bench on the bundled voice clip at 48 kHz stereo, and prints one cost ratio.
# Debian's lv2bench times the Calf plug-ins one by one as a reference.
#
# Usage: scripts/bench-peers.sh [BUILD_DIR] [BLOCK] [FRAMES]   (defaults: build, 512, 480000 = 10 s)
# REPEATS (default 3) runs each side that many times, alternating, and keeps the fastest run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:-$root/build}" && pwd)
block=${2:-512}
frames=${3:-480000}
repeats=${REPEATS:-3}

case "$block$frames$repeats" in *[!0-9]*) echo "bench-peers: BLOCK, FRAMES and REPEATS are whole numbers" >&2; exit 1 ;; esac
if [ "$block" -eq 0 ] || [ "$frames" -lt "$block" ] || [ "$repeats" -eq 0 ]; then
  echo "bench-peers: need BLOCK > 0, FRAMES >= BLOCK and REPEATS > 0" >&2; exit 1
fi

host="$build_dir/bin/vyre-lv2bench"
bundle="$build_dir/plugins/Velmarok Vyre.lv2"
vyre=urn:velmarok:vyre
calf=http://calf.sourceforge.net/plugins
chain=("$calf/Deesser" "$calf/Deesser" "$calf/Equalizer5Band" "$calf/Saturator"
       "$calf/MultiChorus" "$calf/Filter" "$calf/Compressor")

[ -x "$host" ] || { echo "bench-peers: $host missing (build the vyre-lv2bench target; needs liblilv-dev)" >&2; exit 1; }
[ -d "$bundle" ] || { echo "bench-peers: $bundle missing (build the VyrePlugin_LV2 target)" >&2; exit 1; }

# Our bundle plus the system folders only, so a copy installed in ~/.lv2 cannot stand in for it.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch 2>/dev/null || true)
export LV2_PATH="$build_dir/plugins:/usr/local/lib/lv2:/usr/lib/lv2${multiarch:+:/usr/lib/$multiarch/lv2}"

short_name() { sed -e "s|$calf/||" -e "s|^[0-9.]* ||"; }

# Runs the host REPEATS times on its own and on the chain, alternating, and keeps each side's
# fastest run (its whole output) in $work/vyre and $work/chain.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
best_of() {
  local side=$1; shift
  "$host" -b "$block" -n "$frames" "$@" > "$work/$side.run"
  if [ ! -f "$work/$side" ] || awk -v new="$(awk '$2 == "total" { print $1 }' "$work/$side.run")" \
      '$2 == "total" { exit !(new < $1) }' "$work/$side"; then
    mv "$work/$side.run" "$work/$side"
  fi
}
for _ in $(seq "$repeats"); do
  best_of vyre "$vyre"
  best_of chain "${chain[@]}"
done

total() { awk '$2 == "total" { print $1 }' "$1"; }
vyre_s=$(total "$work/vyre")
chain_s=$(total "$work/chain")
seconds=$(awk -v f="$frames" 'BEGIN { printf "%.1f", f / 48000 }')

echo "vyre-lv2bench: $frames frames ($seconds s of voice at 48 kHz, stereo), block $block, best of $repeats runs"
printf '  %-26s %9.6f s\n' "Velmarok Vyre" "$vyre_s"
printf '  %-26s %9.6f s\n' "Calf chain" "$chain_s"
grep -v ' total$' "$work/chain" | while read -r s uri; do
  printf '    %-24s %9.6f s\n' "$(echo "$uri" | short_name)" "$s"
done
awk -v v="$vyre_s" -v c="$chain_s" -v b="$block" \
  'BEGIN { printf "peer ratio (Vyre / Calf chain) at %d samples: %.2f\n", b, v / c }'
awk -v v="$vyre_s" -v f="$frames" -v b="$block" \
  'BEGIN { printf "LV2 real time at %d samples: %.0f x\n", b, f / 48000 / v }'

if command -v lv2bench >/dev/null; then
  echo "lv2bench reference (silent input, one plug-in at a time, best of $repeats runs):"
  sum=0
  for uri in "${chain[@]}"; do
    best=$(for _ in $(seq "$repeats"); do lv2bench -b "$block" -n "$frames" "$uri" 2>/dev/null | tail -n 1; done \
      | sort -g | head -n 1)
    printf '  %-26s %9.6f s\n' "$(echo "$best" | short_name)" "${best%% *}"
    sum=$(awk -v a="$sum" -v b="${best%% *}" 'BEGIN { print a + b }')
  done
  printf '  %-26s %9.6f s\n' "sum over the chain" "$sum"
else
  echo "lv2bench not installed (Debian package lilv-utils): no reference figures"
fi
