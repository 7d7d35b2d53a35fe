#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# `make package` (scripts/package.sh, which fails on any lintian error) into a scratch folder;
# then the package's fields, its file list, and its contents unpacked into a scratch root,
# where the installed VST3 and LV2 bundles go through the host tests, the installed
# vyre-render renders exactly as the build's, and both manual pages read cleanly.
#
# Usage: package_test.sh SOURCE_DIR BUILD_DIR HOST_TESTS VYRE_RENDER
set -euo pipefail
source_dir=$1 build=$2 host_tests=$3 render=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

package=$(bash "$source_dir/scripts/package.sh" "$build" "$work/out" | tee /dev/stderr | tail -n 1)

depends=$(dpkg-deb --field "$package" Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 libasound2 libfreetype6; do
  [[ ", $depends," == *", $library "* ]] || fail "Depends lacks $library"
done
[[ "$depends" != *-dev* ]] || fail "Depends names a development package"

# Every file in the folders hosts and desktops look in, and nowhere else.
unexpected=$(dpkg-deb --fsys-tarfile "$package" | tar -t | grep -v -E \
  '^\./(usr/|usr/bin/|usr/lib/|usr/share/|usr/share/(applications|icons|doc)/.*|usr/lib/(vst3|lv2)/.*|usr/bin/(velmarok-vyre|vyre-render)|usr/share/man/(man1/((velmarok-vyre|vyre-render)\.1\.gz)?)?)$' || true)
[ -z "$unexpected" ] || fail "unexpected paths in the package: $unexpected"

root="$work/root"
dpkg -x "$package" "$root"
for path in "usr/lib/vst3/Velmarok Vyre.vst3/Contents/x86_64-linux/Velmarok Vyre.so" "usr/lib/lv2/Velmarok Vyre.lv2/manifest.ttl" \
            usr/bin/velmarok-vyre usr/bin/vyre-render usr/share/applications/velmarok-vyre.desktop \
            usr/share/icons/hicolor/scalable/apps/velmarok-vyre.svg usr/share/doc/velmarok-vyre/copyright; do
  [ -e "$root/$path" ] || fail "$path is missing"
done
grep -qx 'Exec=velmarok-vyre' "$root/usr/share/applications/velmarok-vyre.desktop" || fail "the desktop entry does not start the Standalone"

# Each page as man shows it, with whatever groff warns about (lintian reports those too).
for command in velmarok-vyre vyre-render; do
  page="$root/usr/share/man/man1/$command.1.gz"
  gzip -t "$page" || fail "$command's manual page is missing or not gzipped"
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -P cat -l "$page" > "$work/$command.txt" 2> "$work/$command.warnings"
  [ ! -s "$work/$command.warnings" ] || fail "man warns about $command's page: $(cat "$work/$command.warnings")"
  grep -q -E "^ +$command - " "$work/$command.txt" || fail "$command's page has no NAME line for $command"
done
echo "man -l vyre-render.1.gz:"
head -n 12 "$work/vyre-render.txt"
# The renderer's page describes every option its --help names; wide, so that no option is hyphenated.
LC_ALL=C MANWIDTH=250 man -P cat -l "$root/usr/share/man/man1/vyre-render.1.gz" > "$work/vyre-render-wide.txt"
for option in $("$render" --help | grep -o -E -- '--[a-z][a-z-]*' | sort -u); do
  grep -q -F -- "$option" "$work/vyre-render-wide.txt" || fail "vyre-render's page lacks $option"
done

# The installed (stripped) renderer renders bit for bit as the build's.
voice="$source_dir/resources/voice/voice.wav"
"$render" --quiet --set vyreAmount=0.5 --set microPitchMacro=40 "$voice" "$work/built.wav"
"$root/usr/bin/vyre-render" --quiet --set vyreAmount=0.5 --set microPitchMacro=40 "$voice" "$work/installed.wav"
cmp -s "$work/built.wav" "$work/installed.wav" || fail "the installed vyre-render renders differently"

# The installed bundles, loaded by a host; the editor's tests need a display and stay with the build's.
VYRE_VST3_DIR="$root/usr/lib/vst3" VYRE_LV2_DIR="$root/usr/lib/lv2" "$host_tests" --gtest_filter='-*HostedEditor*' --gtest_brief=1
echo "package: ok"
