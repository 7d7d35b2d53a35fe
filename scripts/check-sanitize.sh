#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Sanitizer checks, each in a build directory of its own (RelWithDebInfo, every target
# instrumented, the JUCE modules of VyreJuce included):
#   address: AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer (build-sanitize/),
#            the whole unit test suite, and the editor opened and closed many times in the built
#            VST3 and LV2 bundles through the framework's hosting (on a virtual display);
#   thread:  ThreadSanitizer (build-tsan/), the concurrency test.
# The first report of any kind fails the run. Usage: check-sanitize.sh [address|thread] (both by default).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
which=${1:-all}
jobs=${JOBS:-$(nproc)}
suppressions=$root/tests/sanitizers

case "$which" in
  all|address|thread) ;;
  *) echo "usage: $0 [address|thread]" >&2; exit 2 ;;
esac

bash "$root/scripts/setup.sh"
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1

# Builds the given targets with the given sanitizers in the given build directory.
build_tests() {
  local build_dir=$1 sanitizers=$2
  shift 2
  mkdir -p "$build_dir"
  cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYRE_SANITIZE="$sanitizers" \
      -DVYRE_BUILD_BENCHMARKS=OFF > "$build_dir/configure.log" 2>&1 \
    || { cat "$build_dir/configure.log"; exit 1; }
  cmake --build "$build_dir" --target "$@" --parallel "$jobs"
}

if [ "$which" != thread ]; then
  build_dir=$root/build-sanitize
  build_tests "$build_dir" address,undefined vyre-tests vyre-host-tests
  export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp
  echo "check-sanitize: AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer: whole suite"
  "$build_dir/bin/vyre-tests" --gtest_brief=1
  echo "check-sanitize: AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer: editor hosted in the VST3 and LV2 bundles"
  python3 "$root/tests/support/virtual_display.py" \
    "$build_dir/bin/vyre-host-tests" --gtest_brief=1 --gtest_filter='Formats/HostedEditor.*'
  unset ASAN_OPTIONS UBSAN_OPTIONS
fi

if [ "$which" != address ]; then
  build_dir=$root/build-tsan
  build_tests "$build_dir" thread vyre-tests
  echo "check-sanitize: ThreadSanitizer: ConcurrencyTest"
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    "$build_dir/bin/vyre-tests" --gtest_filter='ConcurrencyTest.*'
fi
