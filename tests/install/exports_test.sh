#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# A shipped binary's dynamic symbol table, as the loader and a host see it, holds exactly the
# given entry points: no other global, weak or GNU unique symbol. A program also holds copies of
# the C and C++ libraries' data that it reads (stdout, std::cout); those carry their library's
# version and are the library's, not ours.
#
# Usage: exports_test.sh BINARY [SYMBOL...]
set -euo pipefail

binary=$1
shift
expected=$(printf '%s\n' "$@" | sed '/^$/d' | sort)
table=$(nm -D --defined-only "$binary" | grep -v '@' || true)
actual=$(awk '{ print $NF }' <<< "$table" | sed '/^$/d' | sort)

if [ "$actual" != "$expected" ]; then
  echo "${binary##*/} exports:"
  echo "${table:-(nothing)}"
  echo "expected only: ${*:-(nothing)}"
  exit 1
fi
echo "${binary##*/} exports only: ${*:-(nothing)}"
