#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""The Standalone as a user meets it: started under a virtual X display, clicked and typed
into with xdotool, with a screenshot after each step.

Usage: standalone_e2e.py STANDALONE SCREENSHOT_TOOL WORK_FOLDER

Leaves the editor at rest (Mix 0, no audio) and checks that the process then sleeps; opens the
menu, ticks "Wet Only", closes and reopens the menu (the tick is read back from
the parameter), types 35 into the stereo value, and closes the window with its close button.
Checks each step on the screen (the reference for the typed value is the editor drawn by
SCREENSHOT_TOOL at the same value) and, at the end, in the state the Standalone saved.
Everything runs in a temporary home folder, on a display of its own. Exit status 0 on success.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree
from contextlib import contextmanager
from pathlib import Path

import matplotlib.image
import numpy

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from virtual_display import stop, virtual_display  # noqa: E402

WINDOW_NAME = "Velmarok Vyre"
EDITOR_SIZE = (800, 572)
DESIGN_HEIGHT = 1068
SCREEN = "1280x1024x24"
START_TIMEOUT_SECONDS = 60
STEP_TIMEOUT_SECONDS = 10
POLL_SECONDS = 0.25
HAND_PAUSE_SECONDS = 0.12
NUDGE_AFTER_SECONDS = 3
# At rest only the editor's check for change, ten times a second, wakes the process: about 60
# wake-ups a second with the framework's timer thread, against some 450 while a window's vertical
# blanks tick. They tick for three seconds after its last paint.
SETTLE_SECONDS = 4
REST_SECONDS = 3
MOST_WAKE_UPS_A_SECOND_AT_REST = 120
# The close button's centre in the window's own title bar, from the window's top-right corner.
CLOSE_BUTTON_FROM_RIGHT = 21
CLOSE_BUTTON_FROM_TOP = 16

# Palette roles the checks look for (RGB).
BASE100 = (0xFF, 0xFA, 0xFB)
BRAND = (0xFF, 0x69, 0xAC)
BRAND_DARKER = (0x97, 0x32, 0x62)


class CheckFailed(Exception):
    pass


def unit():
    """Pixels per design unit at the default size."""
    return EDITOR_SIZE[1] / DESIGN_HEIGHT


def design(value):
    return int(round(value * unit()))


class Rect:
    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = int(x), int(y), int(width), int(height)

    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2

    def crop(self, image):
        return image[self.y:self.y + self.height, self.x:self.x + self.width]

    def moved(self, dx, dy):
        return Rect(self.x + dx, self.y + dy, self.width, self.height)

    def __repr__(self):
        return f"({self.x}, {self.y}, {self.width} x {self.height})"


# Editor geometry at 800 x 572, relative to the editor's top-left corner.
MENU_BUTTON = Rect(design(1450), design(22), design(40), design(40))
STEREO_ROW = Rect(design(551), design(848), design(391), design(38))
STEREO_VALUE = Rect(STEREO_ROW.x + STEREO_ROW.width - design(110), STEREO_ROW.y, design(110), STEREO_ROW.height)
STEREO_SLIDER = Rect(design(541), design(894), design(411), design(38))
TITLE = Rect(0, design(24), EDITOR_SIZE[0], design(87))
EMPTY_BACKGROUND = Rect(design(60), design(120), design(200), design(100))
MENU_K = 2 * unit() * 0.82758623
MENU_PANEL = Rect(MENU_BUTTON.x + MENU_BUTTON.width - 12 * unit() - 218 * MENU_K, MENU_BUTTON.y + 48 * unit(),
                  218 * MENU_K, 260 * MENU_K)
WET_ONLY_ITEM = Rect(MENU_PANEL.x + 8 * MENU_K, MENU_PANEL.y + 8 * MENU_K, 202 * MENU_K, 37 * MENU_K)
WET_ONLY_TICK = Rect(WET_ONLY_ITEM.x + WET_ONLY_ITEM.width - 24 * MENU_K, WET_ONLY_ITEM.centre()[1] - 8 * MENU_K,
                     16 * MENU_K, 16 * MENU_K)


def share_near(image, colour, tolerance):
    """Share of the pixels within tolerance of a colour in every channel."""
    distance = numpy.abs(image.astype(int) - numpy.array(colour)).max(axis=2)
    return float((distance <= tolerance).mean())


def mean_difference(a, b):
    return float(numpy.abs(a.astype(int) - b.astype(int)).mean())


def read_png(path):
    image = matplotlib.image.imread(str(path))
    # ImageMagick writes a screen of one grey (a window not drawn yet) as a grey-scale PNG.
    if image.ndim == 2:
        image = numpy.stack([image] * 3, axis=-1)
    image = image[:, :, :3]
    return (image * 255.0 + 0.5).astype(numpy.uint8)


def run(command, env, timeout=STEP_TIMEOUT_SECONDS):
    result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout)
    if result.returncode != 0:
        raise CheckFailed(f"{' '.join(map(str, command))} failed: {result.stderr.strip()}")
    return result.stdout


@contextmanager
def started(command, env, log):
    process = subprocess.Popen(command, env=env, stdout=log, stderr=log)
    try:
        yield process
    finally:
        stop(process)


class Session:
    """The Standalone's window on the virtual display, and the screenshots of this run."""

    def __init__(self, env, shots_folder):
        self.env = env
        self.shots_folder = shots_folder
        self.shot_number = 0
        self.window = None
        self.editor_origin = None
        self.pointer = None

    def find_window(self):
        output = run(["xdotool", "search", "--sync", "--onlyvisible", "--name", WINDOW_NAME], self.env,
                     timeout=START_TIMEOUT_SECONDS)
        self.window = output.split()[0]
        # The window is mapped before it takes the editor's size; on a loaded machine the search
        # can see it in between.
        deadline = time.monotonic() + START_TIMEOUT_SECONDS
        while True:
            geometry = dict(line.split("=") for line in run(["xdotool", "getwindowgeometry", "--shell", self.window],
                                                            self.env).split())
            x, y, width, height = (int(geometry[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))
            if width >= EDITOR_SIZE[0] and height >= EDITOR_SIZE[1]:
                break
            if time.monotonic() > deadline:
                raise CheckFailed(f"the window stays {width} x {height}, smaller than the editor")
            time.sleep(POLL_SECONDS)
        # The editor fills the bottom of the window, inside an equal border left, right and below.
        border = (width - EDITOR_SIZE[0]) // 2
        self.editor_origin = (x + border, y + height - border - EDITOR_SIZE[1])
        self.window_rect = Rect(x, y, width, height)
        print(f"window {self.window} at {self.window_rect}, editor at {self.editor_origin}")

    def on_screen(self, rect):
        return rect.moved(*self.editor_origin)

    def screenshot(self, name):
        self.shot_number += 1
        path = self.shots_folder / f"{self.shot_number:02d}-{name}.png"
        run(["import", "-window", "root", str(path)], self.env)
        return read_png(path)

    def editor_image(self, screen):
        return self.on_screen(Rect(0, 0, *EDITOR_SIZE)).crop(screen)

    def click(self, rect, repeat=1):
        self.click_screen(*self.on_screen(rect).centre(), repeat)

    def click_screen(self, x, y, repeat=1):
        """Moves there, then presses and releases the left button as a hand would, holding it briefly."""
        self.pointer = (x, y)
        run(["xdotool", "mousemove", "--sync", str(x), str(y)], self.env)
        time.sleep(HAND_PAUSE_SECONDS)
        # One xdotool for all the presses: started once per press on a loaded machine, the pause
        # between two presses could outgrow a double click.
        pause = str(HAND_PAUSE_SECONDS)
        presses = ["mousedown", "1", "sleep", pause, "mouseup", "1", "sleep", pause] * repeat
        run(["xdotool", *presses], self.env)

    def nudge_pointer(self):
        """A one-pixel move and back, as a hand on a mouse always makes. On a loaded machine the
        framework can see a synthetic button release late; the next pointer event settles it."""
        x, y = self.pointer
        run(["xdotool", "mousemove", "--sync", str(x + 1), str(y)], self.env)
        run(["xdotool", "mousemove", "--sync", str(x), str(y)], self.env)

    def click_close_button(self):
        """The close button sits at the right end of the window's own title bar."""
        window = self.window_rect
        self.click_screen(window.x + window.width - CLOSE_BUTTON_FROM_RIGHT, window.y + CLOSE_BUTTON_FROM_TOP)

    def close(self, app):
        """Clicks the close button until the Standalone ends, as a hand would on a slow machine: a
        nudge of the pointer first, then one more click."""
        self.click_close_button()
        for settle in (self.nudge_pointer, self.click_close_button, None):
            try:
                app.wait(timeout=NUDGE_AFTER_SECONDS if settle else STEP_TIMEOUT_SECONDS * 2)
                return True
            except subprocess.TimeoutExpired:
                if settle:
                    settle()
        return False

    def type(self, text):
        run(["xdotool", "type", "--delay", "60", text], self.env)
        run(["xdotool", "key", "Return"], self.env)

    def wait_for(self, name, condition, description):
        """Screenshots until the condition holds for the editor's image, or fails after a time-out."""
        start = time.monotonic()
        nudged = False
        while True:
            editor = self.editor_image(self.screenshot(name))
            if condition(editor):
                print(f"ok: {description}" + (" (after a pointer nudge)" if nudged else ""))
                return editor
            waited = time.monotonic() - start
            if waited > STEP_TIMEOUT_SECONDS:
                raise CheckFailed(f"{description}: not seen within {STEP_TIMEOUT_SECONDS} s (see {self.shots_folder})")
            if waited > NUDGE_AFTER_SECONDS and not nudged and self.pointer is not None:
                self.nudge_pointer()
                nudged = True
            self.shot_number -= 1
            time.sleep(POLL_SECONDS)


def menu_text_share(editor):
    """The menu's item text is the only brandDarker on the editor where the panel opens."""
    return share_near(MENU_PANEL.crop(editor), BRAND_DARKER, 40)


def menu_open(editor):
    return share_near(MENU_PANEL.crop(editor), BASE100, 3) > 0.5 and menu_text_share(editor) > 0.01


def menu_closed(editor):
    return menu_text_share(editor) < 0.0005


def wet_only_ticked(editor):
    return share_near(WET_ONLY_TICK.crop(editor), BRAND, 24) > 0.4


def reference_images(tool, folder, env):
    """The editor drawn off screen at the stereo values the test sees, without audio."""
    references = {}
    for stereo in (20, 35):
        out = folder / f"reference-stereo-{stereo}"
        run([tool, "--set", f"microPitchMacro={stereo}", "--size", f"{EDITOR_SIZE[0]}x{EDITOR_SIZE[1]}", "--seconds", "0.5",
             str(out)], env, timeout=120)
        references[stereo] = read_png(out / f"editor-{EDITOR_SIZE[0]}x{EDITOR_SIZE[1]}.png")
    return references


def saved_parameters(home):
    """The public parameters in the state the Standalone saved when its window closed."""
    settings = home / ".config" / f"{WINDOW_NAME}.settings"
    if not settings.exists():
        raise CheckFailed(f"the Standalone saved no settings in {settings}")
    encoded = next(value.get("val") for value in ElementTree.parse(settings).getroot() if value.get("name") == "filterState")
    state = decode_juce_base64(encoded)
    xml_size = int.from_bytes(state[4:8], "little")
    root = ElementTree.fromstring(state[8:8 + xml_size].rstrip(b"\0"))
    return {param.get("id"): float(param.get("value")) for param in root.findall("PARAM")}


def decode_juce_base64(text):
    """The framework's MemoryBlock base-64 form: the size, a dot, then six bits per character, least significant first."""
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    size_text, _, payload = text.partition(".")
    bits = 0
    for index, character in enumerate(payload):
        bits |= alphabet.index(character) << (6 * index)
    return bits.to_bytes(int(size_text), "little")


def wake_ups(pid):
    """How often the process's threads have woken from a wait so far."""
    total = 0
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            status = (task / "status").read_text()
        except FileNotFoundError:
            continue
        total += next(int(line.split()[1]) for line in status.splitlines() if line.startswith("voluntary_ctxt_switches"))
    return total


def check_sleeps_at_rest(pid):
    time.sleep(SETTLE_SECONDS)
    before = wake_ups(pid)
    time.sleep(REST_SECONDS)
    rate = (wake_ups(pid) - before) / REST_SECONDS
    if rate > MOST_WAKE_UPS_A_SECOND_AT_REST:
        raise CheckFailed(f"at rest the Standalone wakes {rate:.0f} times a second, more than {MOST_WAKE_UPS_A_SECOND_AT_REST}")
    print(f"ok: at rest the Standalone wakes {rate:.0f} times a second")


def run_session(standalone, tool, work):
    home = work / "home"
    shots = work / "screenshots"
    for folder in (home, shots):
        folder.mkdir()

    env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"))
    env.pop("DISPLAY", None)
    references = reference_images(tool, work, env)

    with open(work / "standalone.log", "w") as log, virtual_display(log, SCREEN) as display:
        env["DISPLAY"] = display
        with started([standalone], env, log) as app:
            session = Session(env, shots)
            session.find_window()

            started_editor = session.wait_for("started", lambda e: share_near(TITLE.crop(e), BRAND, 16) > 0.01,
                                              "the editor shows its title")

            check_sleeps_at_rest(app.pid)

            session.click(MENU_BUTTON)
            session.wait_for("menu-open", menu_open, "the menu button opens the menu panel")

            session.click(WET_ONLY_ITEM)
            session.wait_for("wet-only-ticked", wet_only_ticked, "Wet Only is ticked after its click")

            session.click(EMPTY_BACKGROUND)
            closed = session.wait_for("menu-closed", menu_closed, "a click on the background closes the menu")
            if mean_difference(MENU_PANEL.crop(closed), MENU_PANEL.crop(started_editor)) > 2.0:
                raise CheckFailed("the closed menu left marks on the editor")

            session.click(MENU_BUTTON)
            session.wait_for("menu-reopened", lambda e: menu_open(e) and wet_only_ticked(e),
                             "the reopened menu reads Wet Only back from the parameter")
            session.click(EMPTY_BACKGROUND)
            session.wait_for("menu-closed-again", menu_closed, "the menu closes again")

            before = STEREO_VALUE.crop(started_editor)
            if mean_difference(before, STEREO_VALUE.crop(references[20])) > 4.0:
                raise CheckFailed("the stereo value does not show 20% at start")

            session.click(STEREO_VALUE, repeat=2)
            session.type("35")

            def shows_35(editor):
                label = STEREO_VALUE.crop(editor)
                slider = STEREO_SLIDER.crop(editor)
                return (mean_difference(label, STEREO_VALUE.crop(references[35])) < 4.0
                        and mean_difference(slider, STEREO_SLIDER.crop(references[35])) < 4.0
                        and mean_difference(label, before) > 4.0)

            session.wait_for("stereo-35", shows_35, "the stereo value and slider show the typed 35%")

            if not session.close(app):
                raise CheckFailed("the close button did not close the Standalone")
            if app.returncode != 0:
                raise CheckFailed(f"the Standalone exited with status {app.returncode}")
            print("ok: the close button quits the Standalone")

    parameters = saved_parameters(home)
    if parameters.get("wetOnly") != 1.0 or abs(parameters.get("microPitchMacro", -1.0) - 35.0) > 1e-3:
        raise CheckFailed(f"saved state has wetOnly {parameters.get('wetOnly')} and microPitchMacro "
                          f"{parameters.get('microPitchMacro')}, expected 1 and 35")
    print("ok: the saved state holds Wet Only on and Stereo 35")


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    standalone, tool, work = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
    work.mkdir(parents=True, exist_ok=True)
    # Each run in a folder of its own, made atomically: runs side by side never share a home.
    run_folder = Path(tempfile.mkdtemp(prefix="run-", dir=work))
    try:
        run_session(standalone, tool, run_folder)
    except (CheckFailed, RuntimeError, subprocess.TimeoutExpired) as failure:
        print(f"FAILED: {failure} (the run's files are in {run_folder})", file=sys.stderr)
        log = run_folder / "standalone.log"
        if log.exists():
            print(log.read_text()[-4000:], file=sys.stderr)
        return 1
    # The screenshots of the last passing run stay for a look.
    kept = work / "screenshots"
    shutil.rmtree(kept, ignore_errors=True)
    shutil.move(str(run_folder / "screenshots"), str(kept))
    shutil.rmtree(run_folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
