#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Installs every Debian package the build, tests, benchmarks and demo need, and
# fetches the JUCE 8.0.6 source from Debian into third_party/juce, with our one patch of it.
# Idempotent and non-interactive; prints nothing when there is nothing to do.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
juce_version="8.0.6+ds-2"
juce_dir="$root/third_party/juce"
src_list=/etc/apt/sources.list.d/vyre-juce-src.sources

packages=(
  build-essential cmake ccache pkg-config dpkg-dev git patch
  clang libclang-rt-14-dev
  libasound2-dev libjack-jackd2-dev libcurl4-openssl-dev
  libfreetype-dev libfontconfig1-dev
  libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
  libglu1-mesa-dev mesa-common-dev
  zlib1g-dev libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev
  lv2-dev lilv-utils liblilv-dev
  libgtest-dev libbenchmark-dev calf-plugins
  alsa-utils sox python3 python3-numpy python3-matplotlib
  xvfb xauth xdotool imagemagick jackd2 sndfile-tools
  xsettingsd x11-utils x11-xserver-utils dconf-cli
  lintian help2man qemu-user
)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

export DEBIAN_FRONTEND=noninteractive

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

updated=0
apt_update() { [ "$updated" -eq 1 ] || { as_root apt-get update -qq >/dev/null; updated=1; }; }

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  apt_update
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The mirror of the machine's existing Debian source list, never a host name of our own.
debian_uri() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ "$f" = "$src_list" ] && continue
    awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }' "$f"
  done | head -n 1
  if [ -f /etc/apt/sources.list ]; then
    awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { print $i; exit } }' /etc/apt/sources.list
  fi
}

if [ ! -f "$juce_dir/CMakeLists.txt" ]; then
  if [ ! -f "$src_list" ]; then
    uri=$(debian_uri | head -n 1)
    [ -n "$uri" ] || { echo "setup: no Debian source list found to reuse" >&2; exit 1; }
    printf 'Types: deb-src\nURIs: %s\nSuites: trixie\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' "$uri" \
      | as_root tee "$src_list" >/dev/null
    updated=0
  fi
  apt_update
  echo "setup: fetching JUCE $juce_version source"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && apt-get source -qq "juce=$juce_version" >/dev/null)
  mkdir -p "$root/third_party"
  rm -rf "$juce_dir"
  mv "$work"/juce-*/ "$juce_dir"
fi

# Once per fetched tree: a patch that applies in reverse is already in.
juce_patch="$root/scripts/juce-linux-repainting.patch"
if ! patch -d "$juce_dir" -p1 -R -s -f --dry-run < "$juce_patch" > /dev/null 2>&1; then
  # Neither in nor applicable: the tree holds an older version of the patch.
  if ! patch -d "$juce_dir" -p1 -s -f -N --dry-run < "$juce_patch" > /dev/null 2>&1; then
    echo "setup: third_party/juce holds another version of ${juce_patch##*/}: fetching JUCE afresh"
    rm -rf "$juce_dir"
    exec bash "$0"
  fi
  echo "setup: patching JUCE with ${juce_patch##*/}"
  patch -d "$juce_dir" -p1 -s -N < "$juce_patch"
fi
