#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The batch renderer's tests once more in a debug build of their own (DEBUG_BUILD_DIR), where the
# framework's assertions are live: worker threads meet its rules about threads there. A failed
# test or any assertion the framework reports fails the run.
#
# Usage: scripts/check-debug-batch.sh DEBUG_BUILD_DIR
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 DEBUG_BUILD_DIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
jobs=${JOBS:-$(nproc)}

mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVYRE_BUILD_BENCHMARKS=OFF > "$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target vyre-batch-tests --parallel "$jobs" > "$build/build.log" 2>&1 \
  || { tail -n 60 "$build/build.log"; exit 1; }

# One test is left to the release build: a debug build's renderer writes the framework's banner
# to stderr, which the interrupted run compares whole.
release_only='BatchRender.InterruptedRemovesEveryUnfinishedOutput'
log="$build/batch-tests.log"
status=0
"$build/bin/vyre-batch-tests" --gtest_brief=1 --gtest_filter="-$release_only" > "$log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || grep -q 'JUCE Assertion failure' "$log"; then
  cat "$log"
  echo "debug batch tests: failed (see $log)"
  exit 1
fi
echo "debug batch tests: $(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests*\.$/\1/p' "$log") passed, no framework assertion"
