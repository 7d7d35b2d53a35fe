#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in their own build directory (build-fuzz/) and runs each for FUZZ_SECONDS (default 60) on
# a scratch copy of its seed corpus, so the corpus in the tree never changes. The renderer's
# corpus also gets every saved state of the state loader's corpus as a --load-state
# file. A crashing or hanging input is kept in build-fuzz/findings/<name>/; the exit
# status is non-zero then. With FUZZ_UNIT_TESTS=1 the whole unit suite (vyre-tests) is
# built there too and run first, so that clang builds and runs it under both sanitizers;
# any report fails the run (the log is build-fuzz/unit-tests.log).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc)}
unit_tests=${FUZZ_UNIT_TESTS:-0}
unit_timeout=10 # seconds one input may take before it counts as a hang
fuzzers=(state render fonttables)
# A renderer run (tests/fuzz/RenderToolFuzz.cpp) that loads the bytes after it as in.state.
state_run_prefix='\x03--load-state\nin.state\n--save-state\nout.state\x00'

bash "$root/scripts/setup.sh"

export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
mkdir -p "$build_dir"
CC=clang CXX=clang++ cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVYRE_BUILD_FUZZERS=ON -DVYRE_BUILD_TESTS=ON -DVYRE_BUILD_BENCHMARKS=OFF \
    > "$build_dir/configure.log" 2>&1 || { cat "$build_dir/configure.log"; exit 1; }
targets=("${fuzzers[@]/#/vyre-fuzz-}")
[ "$unit_tests" = 1 ] && targets+=(vyre-tests)
cmake --build "$build_dir" --parallel "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS=halt_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$root/tests/sanitizers/ubsan.supp

if [ "$unit_tests" = 1 ]; then
  log=$build_dir/unit-tests.log
  "$build_dir/bin/vyre-tests" > "$log" 2>&1 || { tail -n 60 "$log"; echo "fuzz: the unit suite failed (see $log)"; exit 1; }
  echo "fuzz: the unit suite built with clang, under AddressSanitizer and UndefinedBehaviorSanitizer:" \
    "$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests*\.$/\1/p' "$log") passed"
fi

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
