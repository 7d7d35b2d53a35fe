#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""A virtual X display of this process's own. Xvfb picks a free display number itself and reports it
(-displayfd), so tests that ctest runs side by side never race for the same number.

As a program: virtual_display.py COMMAND [ARGUMENT...] runs COMMAND with DISPLAY set to a display of
its own and exits with COMMAND's status.
"""

import os
import signal
import subprocess
import sys
from contextlib import contextmanager

SCREEN = "1280x1024x24"


@contextmanager
def virtual_display(log=subprocess.DEVNULL, screen=SCREEN):
    """Starts Xvfb; yields the display name (":N") and stops the server afterwards."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
                              pass_fds=[write_end], stdout=log, stderr=log)
    os.close(write_end)
    try:
        with os.fdopen(read_end) as reader:
            number = reader.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        yield ":" + number
    finally:
        stop(server)


def stop(process):
    """Ends a process politely, then firmly."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main(command):
    if not command:
        print(__doc__, file=sys.stderr)
        return 2
    # ctest ends a test that runs too long with SIGTERM: the display is stopped on the way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    with virtual_display() as display:
        return subprocess.call(command, env=dict(os.environ, DISPLAY=display))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
