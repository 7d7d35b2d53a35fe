#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The suites of the code with loops built for the processor (every stage, the filter kernel, the
# meters, the pixel loops), built for 64-bit ARM with Debian's cross compiler, where the lanes are
# NEON registers, and run through ctest under qemu-aarch64. Only the chain, the processor and the
# particles are built for it (VYRE_CHAIN_TESTS_ONLY), in a build folder of their own.
#
# Usage: scripts/check-arm64.sh ARM64_BUILD_DIR
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 ARM64_BUILD_DIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
jobs=${JOBS:-$(nproc)}
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1

mkdir -p "$build"
cmake -S "$root" -B "$build" --toolchain "$root/cmake/aarch64-linux-gnu.toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DVYRE_CHAIN_TESTS_ONLY=ON -DVYRE_BUILD_BENCHMARKS=OFF \
    > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target vyre-processor-loop-tests --parallel "$jobs" > "$build/build.log" 2>&1 \
  || { tail -n 60 "$build/build.log"; exit 1; }
cd "$build" && ctest --output-on-failure --parallel "$jobs"
