#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds the Debian package from a built tree into BUILD_DIR/package/ (or OUT_DIR) and checks
# it with lintian; prints the package's path last.
#
# Usage: scripts/package.sh BUILD_DIR [OUT_DIR]
set -euo pipefail

[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 BUILD_DIR [OUT_DIR]" >&2; exit 2; }
build=$(cd "$1" && pwd)
out=${2:-$build/package}
mkdir -p "$out"
out=$(cd "$out" && pwd)

(cd "$out" && cpack --config "$build/CPackConfig.cmake" -B "$out" > "$out/cpack.log" 2>&1) \
  || { cat "$out/cpack.log" >&2; exit 1; }
package=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' "$out/cpack.log" | tail -n 1)
[ -f "$package" ] || { cat "$out/cpack.log" >&2; echo "package: no package was generated" >&2; exit 1; }

# Errors fail; warnings and notes are shown. Root may run lintian, as CI does.
lintian --allow-root --fail-on error --display-level '>=warning' "$package"
echo "$package"
