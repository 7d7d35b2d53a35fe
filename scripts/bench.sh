#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Runs every benchmark (each stage and the whole processor on the bundled voice, 48 and 96 kHz,
# blocks of 32, 128 and 512, default settings and Mix 1 / Stereo 100), the peer comparison against
# a chain of Calf LV2 plug-ins, and checks the performance targets. Usage: bench.sh BUILD_DIR
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build_dir=$(cd "$1" && pwd)
out="$root/out"
mkdir -p "$out"

"$build_dir/bin/vyre-bench" --benchmark_min_time="${BENCH_MIN_TIME:-0.3}" --benchmark_repetitions="${BENCH_REPETITIONS:-3}" \
  --benchmark_out="$out/bench.json" --benchmark_out_format=json ${BENCH_FILTER:+--benchmark_filter="$BENCH_FILTER"} > /dev/null

peer_lines=()
for block in 512 32; do
  while IFS= read -r line; do peer_lines+=("$line"); done \
    < <(bash "$root/scripts/bench-peers.sh" "$build_dir" "$block" | grep -E '^(peer ratio|LV2 real time)' || true)
done

/usr/bin/python3 "$root/scripts/bench_summary.py" "$out/bench.json" "${peer_lines[@]}"
