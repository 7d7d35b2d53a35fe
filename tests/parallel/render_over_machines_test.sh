#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The README's recipe for rendering a folder over several machines, run as written through GNU
# parallel with this machine as its one login (":", no network): every output is bit for bit the
# one a single vyre-render batch gives, each input's report comes tagged with its name, and a file
# that cannot be rendered shows in parallel's exit status and in the job log.
#
# Usage: render_over_machines_test.sh SOURCE_DIR VYRE_RENDER
set -euo pipefail
source_dir=$1 render=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The recipe is the README's first code block under its heading, with the machines' logins left
# to this test.
recipe=$(awk '/^### Many machines$/ { section = 1 } section && /^```$/ && block { exit }
              section && block { print } section && /^```sh$/ { block = 1 }' "$source_dir/README.md" \
         | grep -v '^logins=')
[ -n "$recipe" ] || fail "no recipe under '### Many machines' in the README"

voice=$source_dir/resources/voice/voice.wav
cd "$work"
mkdir takes
sox "$voice" takes/first.wav trim 0 2
sox "$voice" -b 24 "takes/second take.wav" trim 2 2
sox "$voice" -c 2 takes/stereo.wav trim 4 2
printf 'no audio' > takes/broken.wav
good=(first.wav "second take.wav" stereo.wav)
"$render" --set vyreAmount=0.6 --set microPitchMacro=40 --save-state airy.vyrestate --quiet

status=0
logins=: PATH="$(dirname "$render"):$PATH" bash -c "$recipe" > recipe.out 2> recipe.err || status=$?
[ "$status" -eq 1 ] || { cat recipe.out recipe.err; fail "parallel ended with $status, not 1 for the one broken file"; }

"$render" --load-state airy.vyrestate --quiet --out-dir single "${good[@]/#/takes/}"
for name in "${good[@]}"; do
  cmp -s "rendered/$name" "single/$name" || fail "rendered/$name differs from the single run's"
  grep -q "^takes/$name	Output: peak" recipe.out || { cat recipe.out; fail "no tagged report for $name"; }
done
[ ! -e rendered/broken.wav ] || fail "the broken file left an output"
grep -q "^takes/broken.wav	vyre-render: " recipe.err || { cat recipe.err; fail "no tagged error for broken.wav"; }

# The job log: a line per input, in the recipe's order, with its exit status.
statuses=$(awk -F '\t' 'NR > 1 { print $1, $7 }' render.log | sort -n | cut -d ' ' -f 2 | xargs)
expected=$(for input in takes/*.wav; do [ "$input" = takes/broken.wav ] && echo 1 || echo 0; done | xargs)
[ "$statuses" = "$expected" ] || { cat render.log; fail "job log exit statuses '$statuses', not '$expected'"; }
echo "the recipe rendered ${#good[@]} files as one vyre-render run does and reported the broken one"
