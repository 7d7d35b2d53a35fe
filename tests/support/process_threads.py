#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""What a process's threads cost while it rests: CPU time from the scheduler's run time
(/proc/PID/task/TID/schedstat, exact to the nanosecond) and wake-ups from the voluntary context
switches, leaving out the audio thread (a real-time thread, or one named as such).

Usage: process_threads.py PID SECONDS [AUDIO_THREAD_NAME]
prints "cpu_percent wake_ups_per_second" for the threads other than the audio thread.
"""

import sys
import time
from pathlib import Path

# sched_setscheduler's policies of real-time threads: SCHED_FIFO and SCHED_RR.
REAL_TIME_POLICIES = {1, 2}


def _is_audio_thread(task, audio_thread_name):
    if audio_thread_name and (task / "comm").read_text().strip() == audio_thread_name:
        return True
    # The policy is the 41st field of stat, counted after the command name's closing bracket.
    fields = (task / "stat").read_text().rsplit(")", 1)[1].split()
    return int(fields[38]) in REAL_TIME_POLICIES


def sample(pid, audio_thread_name=None):
    """Per thread but the audio thread: (run time in ns, voluntary context switches)."""
    threads = {}
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            if _is_audio_thread(task, audio_thread_name):
                continue
            run_ns = int((task / "schedstat").read_text().split()[0])
            status = (task / "status").read_text()
        except (FileNotFoundError, ProcessLookupError):
            continue
        switches = next(int(line.split()[1]) for line in status.splitlines() if line.startswith("voluntary_ctxt_switches"))
        threads[task.name] = (run_ns, switches)
    return threads


def rest_figures(pid, seconds, audio_thread_name=None):
    """The share of one core in % and the wake-ups a second of the threads over the next seconds."""
    before = sample(pid, audio_thread_name)
    start = time.monotonic()
    time.sleep(seconds)
    after = sample(pid, audio_thread_name)
    elapsed = time.monotonic() - start
    run_ns = wake_ups = 0
    for tid, (run, switches) in after.items():
        earlier_run, earlier_switches = before.get(tid, (0, 0))
        run_ns += run - earlier_run
        wake_ups += switches - earlier_switches
    return 100.0 * run_ns / (elapsed * 1e9), wake_ups / elapsed


if __name__ == "__main__":
    cpu, rate = rest_figures(int(sys.argv[1]), float(sys.argv[2]), sys.argv[3] if len(sys.argv) > 3 else None)
    print(f"{cpu:.3f} {rate:.1f}")
