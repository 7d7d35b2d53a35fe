#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds the libFuzzer targets with clang and AddressSanitizer in their own build
# directory (build-fuzz/) and runs each for FUZZ_SECONDS (default 60) on a scratch
# copy of its seed corpus, so the corpus in the tree never changes. The renderer's
# corpus also gets every saved state of the state loader's corpus as a --load-state
# file. A crashing or hanging input is kept in build-fuzz/findings/<name>/; the exit
# status is non-zero then.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc)}
unit_timeout=10 # seconds one input may take before it counts as a hang
fuzzers=(state render fonttables)
# A renderer run (tests/fuzz/RenderToolFuzz.cpp) that loads the bytes after it as in.state.
state_run_prefix='\x03--load-state\nin.state\n--save-state\nout.state\x00'

bash "$root/scripts/setup.sh"

export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
mkdir -p "$build_dir"
CC=clang CXX=clang++ cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVYRE_BUILD_FUZZERS=ON -DVYRE_BUILD_TESTS=OFF -DVYRE_BUILD_BENCHMARKS=OFF \
    > "$build_dir/configure.log" 2>&1 || { cat "$build_dir/configure.log"; exit 1; }
cmake --build "$build_dir" --parallel "$jobs" --target "${fuzzers[@]/#/vyre-fuzz-}"

status=0
for name in "${fuzzers[@]}"; do
  scratch=$(mktemp -d)
  cp -R "$root/tests/fuzz/corpus/$name/." "$scratch/"
  if [ "$name" = render ]; then
    for seed in "$root"/tests/fuzz/corpus/state/*; do
      { printf "$state_run_prefix"; cat "$seed"; } > "$scratch/state-$(basename "$seed")"
    done
  fi
  findings="$build_dir/findings/$name"
  mkdir -p "$findings"
  dictionary=()
  [ -f "$root/tests/fuzz/$name.dict" ] && dictionary=(-dict="$root/tests/fuzz/$name.dict")

  echo "fuzz: $name for ${seconds} s"
  "$build_dir/bin/vyre-fuzz-$name" "${dictionary[@]}" -max_total_time="$seconds" -timeout="$unit_timeout" \
      -print_final_stats=1 -artifact_prefix="$findings/" "$scratch" || status=1
  rm -rf "$scratch"
done
exit "$status"
