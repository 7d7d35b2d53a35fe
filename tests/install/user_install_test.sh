#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# `make install` and `make uninstall` (scripts/user-install.sh) in a home folder of their own:
# the bundles arrive exactly as built, an older copy is replaced whole, vyre-render runs from
# ~/.local/bin and man finds its page, and the uninstall removes exactly what the install added.
#
# Usage: user_install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1 build=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
tree() { (cd "$home" && find . -mindepth 1 \( -type f -printf '%p f %m %s\n' \) -o \( ! -type f -printf '%p %y\n' \) | LC_ALL=C sort); }

# Another plug-in and another program that must stay as they are.
mkdir -p "$home/.vst3/Other.vst3" "$home/.local/bin"
echo other > "$home/.vst3/Other.vst3/keep.txt"
echo '#!/bin/sh' > "$home/.local/bin/other-tool"
before=$(tree)

HOME=$home bash "$source_dir/scripts/user-install.sh" install "$build"
for bundle in "Velmarok Vyre.vst3:.vst3" "Velmarok Vyre.lv2:.lv2"; do
  name=${bundle%%:*} folder=${bundle#*:}
  diff -r "$build/plugins/$name" "$home/$folder/$name" > /dev/null || fail "$folder/$name differs from the build's bundle"
done
[ -x "$home/.local/bin/vyre-render" ] || fail "vyre-render is not installed as a program"
"$home/.local/bin/vyre-render" --help > /dev/null || fail "the installed vyre-render does not run"
# man looks for pages beside the programs on the PATH: ~/.local/bin leads it to ~/.local/share/man.
page="$home/.local/share/man/man1/vyre-render.1.gz"
found=$(env -u MANPATH HOME="$home" PATH="$home/.local/bin:/usr/bin:/bin" man -w vyre-render) || fail "man finds no page for vyre-render"
[ "$found" = "$page" ] || fail "man finds '$found' for vyre-render, not $page"

# A file left in the bundle by an older version goes with the reinstall.
stale="$home/.lv2/Velmarok Vyre.lv2/stale.ttl"
touch "$stale"
HOME=$home bash "$source_dir/scripts/user-install.sh" install "$build" > /dev/null
[ ! -e "$stale" ] || fail "a reinstall kept a file of the older copy"

HOME=$home bash "$source_dir/scripts/user-install.sh" uninstall "$build"
# The standard folders that the install created stay, empty, for other plug-ins and pages.
expected=$( (echo "$before"; printf '%s d\n' ./.lv2 ./.local/share ./.local/share/man ./.local/share/man/man1) | LC_ALL=C sort)
[ "$(tree)" = "$expected" ] || { diff <(echo "$expected") <(tree) >&2; fail "the uninstall did not remove exactly what the install added"; }
echo "user install and uninstall: ok"
