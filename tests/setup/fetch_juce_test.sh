#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# scripts/fetch-juce.sh against a Debian that no longer has the revision the project was first
# built with: apt-cache, apt-get and sudo are stand-ins on PATH that serve small source trees
# from a scratch folder, so no network and no system file is touched.
#
# Usage: fetch_juce_test.sh PROJECT_SOURCE_DIR
set -euo pipefail

fetch=$1/scripts/fetch-juce.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The stand-ins. The "mirror" has, per revision, the line a patched file holds; apt-cache knows the
# revisions listed in its index, which apt-get update copies from the mirror's.
bin=$scratch/bin
mirror=$scratch/mirror
mkdir -p "$bin" "$mirror"
cat > "$bin/apt-cache" <<'EOF'
#!/usr/bin/env bash
[ "$1 $2" = "showsrc juce" ] || exit 100
[ -f "$FAKE_MIRROR/index" ] || exit 0
while read -r revision; do printf 'Package: juce\nVersion: %s\n\n' "$revision"; done < "$FAKE_MIRROR/index"
EOF
cat > "$bin/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "apt-get $*" >> "$FAKE_MIRROR/calls"
case "$1" in
  update) cp "$FAKE_MIRROR/index.remote" "$FAKE_MIRROR/index" 2>/dev/null || true ;;
  source)
    revision=${3#juce=}
    [ -f "$FAKE_MIRROR/$revision" ] || { echo "E: unable to find juce $revision" >&2; exit 100; }
    mkdir -p juce-8.0.6+ds/modules
    echo 'project(JUCE VERSION 8.0.6 LANGUAGES C CXX)' > juce-8.0.6+ds/CMakeLists.txt
    cp "$FAKE_MIRROR/$revision" juce-8.0.6+ds/modules/loop.txt
    echo "source of $revision" > "juce_$revision.dsc"
    echo "upstream" > juce_8.0.6+ds.orig.tar.xz ;;
  *) exit 100 ;;
esac
EOF
printf '#!/usr/bin/env bash\nexec "$@"\n' > "$bin/sudo"
chmod +x "$bin"/*

# Our patch changes one line of the framework's loop; a revision whose line differs does not take it.
patch_file=$scratch/juce.patch
cat > "$patch_file" <<'EOF'
--- a/modules/loop.txt
+++ b/modules/loop.txt
@@ -1 +1 @@
-the message thread polls
+the message thread waits
EOF
echo 'the message thread polls' > "$mirror/8.0.6+ds-3"
echo 'the message thread spins' > "$mirror/8.0.6+ds-4"
echo 'the message thread polls' > "$mirror/8.0.6+ds-2+deb13u1"

sources=$scratch/sources.list.d
mkdir -p "$sources"
printf 'Types: deb\nURIs: file:/srv/debian\nSuites: bookworm\nComponents: main\n' > "$sources/debian.sources"

run() {
  local juce_dir=$1
  PATH="$bin:$PATH" FAKE_MIRROR=$mirror VYRE_APT_SOURCES_DIR=$sources bash "$fetch" "$juce_dir" "$patch_file"
}

# 1. The pinned revision (8.0.6+ds-2) is gone; of those listed, the newest does not take the patch.
printf '8.0.6+ds-2+deb13u1\n8.0.6+ds-4\n8.0.6+ds-3\n' > "$mirror/index"
tree=$scratch/one/juce
output=$(run "$tree" 2>&1) || fail "fetch failed: $output"
[ "$(cat "$tree/modules/loop.txt" 2>/dev/null)" = "the message thread waits" ] || fail "the tree is not 8.0.6+ds-3 with the patch in"
grep -q "does not apply to JUCE 8.0.6+ds-4" <<< "$output" || fail "the skipped revision is not named: $output"
grep -q "fetched JUCE 8.0.6+ds-3; juce_8.0.6+ds-3.dsc sha256 [0-9a-f]\{64\}" <<< "$output" || fail "the fetch and its checksum are not reported: $output"
(cd "$tree" && printf 'source of 8.0.6+ds-3\n' > juce_8.0.6+ds-3.dsc && printf 'upstream\n' > juce_8.0.6+ds.orig.tar.xz \
  && sha256sum --quiet -c debian-source.sha256) || fail "the recorded checksums are not those of the files fetched"
rm -f "$tree"/*.dsc "$tree"/*.tar.xz
grep -q "apt-get update" "$mirror/calls" && fail "apt-get update ran although the lists had a revision"

# 2. Again: nothing to do, nothing said.
output=$(run "$tree" 2>&1) || fail "second run failed: $output"
[ -z "$output" ] || fail "second run printed: $output"

# 3. A tree patched with an earlier form of the patch is fetched afresh.
echo 'the message thread sleeps' > "$tree/modules/loop.txt"
output=$(run "$tree" 2>&1) || fail "refetch failed: $output"
[ "$(cat "$tree/modules/loop.txt")" = "the message thread waits" ] || fail "the earlier form was not replaced: $output"

# 4. A machine whose lists know no source yet: the deb-src list reuses its mirror, apt-get update
#    brings the revisions in.
rm -f "$mirror/index" "$mirror/calls"
printf '8.0.6+ds-3\n' > "$mirror/index.remote"
tree=$scratch/four/juce
output=$(run "$tree" 2>&1) || fail "fetch after update failed: $output"
[ -f "$tree/modules/loop.txt" ] || fail "nothing fetched after the update: $output"
grep -qx 'URIs: file:/srv/debian' "$sources/vyre-juce-src.sources" 2>/dev/null || fail "the deb-src list does not reuse the machine's mirror"
grep -q "apt-get update" "$mirror/calls" || fail "apt-get update did not run"

# 5. Nothing on which the patch applies: the run fails and says what to do.
printf '8.0.6+ds-4\n' > "$mirror/index"
cp "$mirror/index" "$mirror/index.remote"
tree=$scratch/five/juce
if output=$(run "$tree" 2>&1); then
  fail "the run succeeded without a source"
fi
grep -q "unpack a JUCE 8.0.6 source tree into $tree by hand" <<< "$output" || fail "no advice on what to do: $output"
[ ! -e "$tree" ] || fail "a tree was left behind"

[ "$failures" -eq 0 ] && echo "fetch-juce: every case passed"
exit "$failures"
