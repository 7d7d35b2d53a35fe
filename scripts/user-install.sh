#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Installs the plug-ins and vyre-render of a build for the user in $HOME (~/.vst3, ~/.lv2,
# ~/.local/bin), or removes exactly those again. An install first removes an older copy, so
# that no file of an earlier version stays inside a bundle.
#
# Usage: scripts/user-install.sh install|uninstall BUILD_DIR
set -euo pipefail

[ $# -eq 2 ] && { [ "$1" = install ] || [ "$1" = uninstall ]; } \
  || { echo "usage: $0 install|uninstall BUILD_DIR" >&2; exit 2; }
action=$1 build=$2
entries="$build/vyre-user-install.txt"

[ -n "${HOME:-}" ] && [ -d "$HOME" ] || { echo "user-install: HOME ('${HOME:-}') is not a folder" >&2; exit 1; }
[ -f "$entries" ] || { echo "user-install: $entries is missing; configure the build first" >&2; exit 1; }
home=$(cd "$HOME" && pwd -P)

remove_installed() {
  local entry target
  while IFS= read -r entry; do
    # The list is the build's own; still, nothing outside the home folder is ever removed.
    case "$entry" in ''|/*|*..*) echo "user-install: bad entry '$entry' in $entries" >&2; exit 1 ;; esac
    target="$home/$entry"
    if [ -e "$target" ] || [ -L "$target" ]; then
      rm -rf -- "$target"
      [ "$action" = install ] || echo "removed $target"
    fi
  done < "$entries"
}

remove_installed
[ "$action" = install ] || exit 0

log=$(mktemp)
trap 'rm -f "$log"' EXIT
cmake --install "$build" --component user --prefix "$home" > "$log" 2>&1 || { cat "$log" >&2; exit 1; }
while IFS= read -r entry; do echo "installed $home/$entry"; done < "$entries"
case ":$PATH:" in
  *":$home/.local/bin:"*) ;;
  *) echo "note: $home/.local/bin is not on your PATH; add it to run vyre-render by name" ;;
esac
