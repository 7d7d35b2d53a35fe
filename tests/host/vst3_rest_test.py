#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""The VST3 plug-in at rest in a host that gives it no run loop and opens no editor (vyre-vst3-rest):
while it plays silence, every thread but the audio thread sleeps, and told to stop, the host
unloads it promptly.

Usage: vst3_rest_test.py VST3_REST_HOST BUNDLE
Exit status 0 on success.
"""

import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from process_threads import rest_figures  # noqa: E402

AUDIO_THREAD_NAME = "vyre-audio"
# The framework's parameter trees slow their flushing timer down to 2 Hz within 7 s of the last change.
SETTLE_SECONDS = 8
REST_SECONDS = 4
MOST_CPU_PERCENT = 0.1
# What is left: the framework's two parameter trees flush on timers at 2 Hz each, and each callback
# takes the timer thread up to four waits and the message thread one. Before, 900.
MOST_WAKE_UPS_A_SECOND = 25
MOST_UNLOAD_SECONDS = 1.0
EXIT_TIMEOUT_SECONDS = 20


def main(host, bundle):
    with subprocess.Popen([host, bundle], stdout=subprocess.PIPE, text=True) as process:
        try:
            time.sleep(SETTLE_SECONDS)
            if process.poll() is not None:
                print(f"the host ended early with status {process.returncode}")
                return 1
            cpu, rate = rest_figures(process.pid, REST_SECONDS, AUDIO_THREAD_NAME)
            process.terminate()
            output, _ = process.communicate(timeout=EXIT_TIMEOUT_SECONDS)
        finally:
            process.kill()

    print(f"at rest: {cpu:.3f} % of a core, {rate:.1f} wake-ups a second; {output.strip()}")
    failures = []
    if cpu > MOST_CPU_PERCENT:
        failures.append(f"more than {MOST_CPU_PERCENT} % of a core")
    if rate > MOST_WAKE_UPS_A_SECOND:
        failures.append(f"more than {MOST_WAKE_UPS_A_SECOND} wake-ups a second")
    unload_seconds = float(output.split()[2]) if output.startswith("unloaded in") else None
    if process.returncode != 0 or unload_seconds is None or unload_seconds > MOST_UNLOAD_SECONDS:
        failures.append(f"not unloaded within {MOST_UNLOAD_SECONDS} s (status {process.returncode})")
    for failure in failures:
        print(f"FAILED: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
