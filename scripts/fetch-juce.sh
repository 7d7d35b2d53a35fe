#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Fetches the JUCE 8.0.6 source from Debian into third_party/juce and applies our one patch of it
# (scripts/setup.sh runs this). Any Debian revision of 8.0.6 does on which the patch applies
# cleanly, the newest first: a suite keeps only the latest revision of a package. The checksums
# of the files fetched stay beside the tree, in debian-source.sha256, for the build log.
# Idempotent and non-interactive; prints nothing when there is nothing to do.
#
# Usage: fetch-juce.sh [JUCE_DIR [PATCH]]
# VYRE_APT_SOURCES_DIR (default /etc/apt/sources.list.d) is where the deb-src list goes.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
juce_dir=${1:-$root/third_party/juce}
juce_patch=${2:-$root/scripts/juce-linux-repainting.patch}
upstream_version=8.0.6
sources_dir=${VYRE_APT_SOURCES_DIR:-/etc/apt/sources.list.d}
src_list=$sources_dir/vyre-juce-src.sources
checksums=debian-source.sha256

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# The mirror of the machine's existing Debian source list, never a host name of our own.
debian_uri() {
  local f
  for f in "$sources_dir"/*.sources; do
    [ -f "$f" ] && [ "$f" != "$src_list" ] || continue
    awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }' "$f"
  done | head -n 1
  if [ -f /etc/apt/sources.list ]; then
    awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { print $i; exit } }' /etc/apt/sources.list
  fi
}

# The Debian revisions of the upstream version that apt knows of, newest first.
revisions() {
  local -a found
  mapfile -t found < <(apt-cache showsrc juce 2>/dev/null | sed -n "s/^Version: \(${upstream_version//./\\.}+ds-.*\)$/\1/p" | sort -u)
  local i j newer
  for ((i = 1; i < ${#found[@]}; i++)); do
    for ((j = i; j > 0; j--)); do
      dpkg --compare-versions "${found[j]}" gt "${found[j - 1]}" || break
      newer=${found[j]}; found[j]=${found[j - 1]}; found[j - 1]=$newer
    done
  done
  [ "${#found[@]}" -eq 0 ] || printf '%s\n' "${found[@]}"
}

applies_to() { patch -d "$1" -p1 -s -f --dry-run < "$juce_patch" > /dev/null 2>&1; }
patched() { patch -d "$juce_dir" -p1 -R -s -f --dry-run < "$juce_patch" > /dev/null 2>&1; }

# The newest revision apt can fetch on which the patch applies, unpacked into juce_dir.
fetch_newest() {
  local revision work tree
  for revision in $(revisions); do
    work=$(mktemp -d)
    if ! (cd "$work" && apt-get source -qq "juce=$revision" > /dev/null 2>&1); then
      echo "setup: JUCE $revision could not be fetched"
    else
      tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'juce-*' | head -n 1)
      if [ -n "$tree" ] && applies_to "$tree"; then
        (cd "$work" && sha256sum -- *.dsc *.tar.*) > "$tree/$checksums"
        mkdir -p "$(dirname "$juce_dir")"
        rm -rf "$juce_dir"
        mv "$tree" "$juce_dir"
        rm -rf "$work"
        echo "setup: fetched JUCE $revision; $(sed -n 's/^\([0-9a-f]*\)  \(.*\.dsc\)$/\2 sha256 \1/p' "$juce_dir/$checksums")"
        return 0
      fi
      echo "setup: ${juce_patch##*/} does not apply to JUCE $revision"
    fi
    rm -rf "$work"
  done
  return 1
}

fetch() {
  fetch_newest && return 0
  # The lists may be older than the mirror, or know no source packages yet.
  if [ ! -f "$src_list" ]; then
    local uri
    uri=$(debian_uri | head -n 1)
    [ -n "$uri" ] || { echo "setup: no Debian source list found to reuse" >&2; exit 1; }
    printf 'Types: deb-src\nURIs: %s\nSuites: trixie\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' "$uri" \
      | as_root tee "$src_list" > /dev/null
  fi
  as_root apt-get update -qq > /dev/null
  fetch_newest && return 0
  cat >&2 <<EOF
setup: no Debian source of JUCE $upstream_version could be fetched on which ${juce_patch##*/} applies.
  Either let apt reach a Debian mirror whose suite has the juce source package $upstream_version+ds-*
  (the list is $src_list; then run 'apt-get update'),
  or unpack a JUCE $upstream_version source tree into $juce_dir by hand, check that
  'patch -p1 --dry-run < ${juce_patch#"$root"/}' applies cleanly inside it, and run setup again.
EOF
  exit 1
}

export DEBIAN_FRONTEND=noninteractive

if [ -f "$juce_dir/CMakeLists.txt" ] && ! patched && ! applies_to "$juce_dir"; then
  echo "setup: $juce_dir holds neither JUCE as Debian ships it nor it with ${juce_patch##*/} in it; fetching it afresh"
  fetch
elif [ ! -f "$juce_dir/CMakeLists.txt" ]; then
  fetch
fi

# Once per fetched tree: a patch that applies in reverse is already in.
if ! patched; then
  echo "setup: patching JUCE with ${juce_patch##*/}"
  patch -d "$juce_dir" -p1 -s -N -f < "$juce_patch"
fi
