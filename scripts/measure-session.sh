# SPDX-License-Identifier: AGPL-3.0-or-later
# Sourced by the measuring scripts: a temporary folder ($work) that is also the home folder, so that
# no settings touch the user's, and a realtime JACK server of this process's own on its dummy
# (timer-paced) driver. Every PID added to $pids is ended on exit, before the server.
# Usage: source scripts/measure-session.sh SERVER_NAME_PREFIX

work=$(mktemp -d)
pids=()
jackd_pid=
# The clients go first, then the JACK server, each waited for: a server stopped while its clients
# still run leaves its entry in JACK's shared registry, and after eight such entries no server starts.
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$jackd_pid" ]; then
    kill "$jackd_pid" 2>/dev/null || true
    wait "$jackd_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$XDG_CONFIG_HOME"
export JACK_DEFAULT_SERVER=$1-$$
export JACK_NO_AUDIO_RESERVATION=1

jackd -R -d dummy -r 48000 -p 512 -C 2 -P 2 > "$work/jackd.log" 2>&1 &
jackd_pid=$!
for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 && break; sleep 0.2; done
jack_lsp > /dev/null 2>&1 || { cat "$work/jackd.log" >&2; exit 1; }
