"""The platform seam: how a build of nightwalk is started, answered, looked at and stopped.

A scenario test takes the `platform` fixture (tests/conftest.py), which is parametrized over
the platforms it applies to; the param id is the platform's name ("linux", ...). A test runs on
the desktop's ("linux" and "wine") unless it says where it applies:

    @pytest.mark.platforms("linux")            # only there ("browsers": the three engines)
    @pytest.mark.screen("640x480x16")          # the test's screen (default 1024x768x24)
    def test_something(platform, source): ...

A run takes only some platforms with `pytest-3 --platforms=linux,firefox` (or the environment
variable NIGHTWALK_PLATFORMS, as each CTest entry sets it).

To add a platform: subclass Platform (or XPlatform, for one shown on a private X server),
decorate it with @register, and import its module from tests/conftest.py. What a subclass
provides (everything else here is built on it):

    name                         param id and marker name
    unavailable() (classmethod)  None, or why it cannot run on this machine (the test skips)
    __init__(screen, tmp)        opens its display: screen "WxHxDEPTH", tmp a private folder
    close()                      stops everything it started
    stop_programs()              stops the programs only (the display stays for the next test)
    start(cwd, env=None)         starts the build in folder cwd (holding data/) -> Program
    answer(program, box, reply)  waits for message box `box` (a Box: caption, text, icon),
                                 checks what it can of it, answers reply "yes", "no" or "ok"
    wait_box(program, box)       until that box is shown (without answering it)
    boxes(program)               the boxes shown so far as dicts (title, message, flags,
                                 buttons, answer), or None where the platform cannot see them
    wait_window(program, exclude=())  the program's render window (newest, not in exclude)
    window_gone(window)          whether that window is no longer shown
    windows()                    the shown windows titled like the render window (while a
                                 box is open only where sees_windows_during_boxes)
    geometry(window)             (x, y, width, height) on the screen
    frame_offset(window)         (left, top) of the frame a window manager draws around it
    origin_slack                 how far from (0, 0) a framed window's corner may land
    decorated(window)            whether the window asks for a frame
    screen_size()
    wait_for_focus(window)       until the window has the keyboard focus by itself
    keydown(key), keyup(key), hold(key, seconds)   X keysym names: "Escape", "F1", "t", ...
    close_request(window)        what a window manager's close button sends (where
                                 close_button is true)
    sync(window)                 returns once a frame drawn after all input so far is shown
    screenshot(window)           the client area as a pictures.Picture
    wait_exit(program)           the exit status (fails on a signal or a sanitizer report)
    program.stdout()             what it printed
"""

import itertools
import os
import time

from .program import Program, display_environment, helper, source_dir, watchers
from .xdisplay import Desktop, Failure, WINDOW_TIMEOUT, XServer, wait_until

TITLE = "Varnick's OpenGL Framework"
IMAGES = ("data/wall.bmp", "data/boden.bmp", "data/wand.bmp", "data/light3.bmp")

# SDL message box flags, as the layer passes them to SDL_ShowMessageBox.
BOX_ERROR, BOX_WARNING, BOX_INFORMATION = 0x10, 0x20, 0x40
BUTTON_RETURN_DEFAULT, BUTTON_ESCAPE_DEFAULT = 0x1, 0x2


class Box:
    def __init__(self, caption, text, icon=None):
        self.caption, self.text, self.icon = caption, text, icon

    def __repr__(self):
        return f"Box({self.caption!r})"


START = Box("Start FullScreen?", "Would You Like To Run In Fullscreen Mode?", BOX_INFORMATION)
FALLBACK = Box("Orvo GL", "The Requested Fullscreen Mode Is Not Supported By\n"
               "Your Video Card. Use Windowed Mode Instead?", BOX_WARNING)
CLOSING = Box("ERROR", "Program Will Now Close.", BOX_ERROR)

PLATFORMS = {}


def register(cls):
    PLATFORMS[cls.name] = cls
    return cls


def size_lines(root, path):
    """The two lines the program prints for a good image, from its header bytes at 18 and 22."""
    with open(os.path.join(root, path), "rb") as f:
        header = f.read(26)
    if len(header) != 26:
        raise Failure(f"{path} is shorter than its header")
    width = int.from_bytes(header[18:22], "little")
    height = int.from_bytes(header[22:26], "little")
    return f"Width of {path}: {width}\nHeight of {path}: {height}\n"


def working_folder(folder, without=(), replace=None, root=None):
    """Makes folder/data with the program's images (linked from the checkout), leaving out the
    paths in without and taking replace[path] (a file name) in place of others."""
    root = root or source_dir()
    replace = replace or {}
    os.makedirs(os.path.join(folder, "data"), exist_ok=True)
    for path in IMAGES:
        if path in without:
            continue
        source = os.path.abspath(replace.get(path, os.path.join(root, path)))
        os.symlink(source, os.path.join(folder, path))
    return folder


class Platform:
    name = None
    origin_slack = 0
    close_button = True
    sees_windows_during_boxes = True
    # Share of the pixels within 8 levels of the README's pictures, where checked pixel by
    # pixel (None: block averages only, see tests/e2e/e2e_checks.py).
    pixel_share = None
    # Frames at least between two pictures of a walk that must each differ clearly, where a
    # platform's frame rate falls far on a loaded machine (None: the test's pause alone).
    walk_frames = None
    # Whether Esc in full screen reaches the program (a browser may keep it to leave full screen).
    escape_in_full_screen = True

    @classmethod
    def unavailable(cls):
        return None

    def __init__(self, screen, tmp):
        self.screen = screen
        self.tmp = str(tmp)
        self._runs = itertools.count()
        self.programs = []

    def close(self):
        self.stop_programs()

    def stop_programs(self):
        """Kills every program started here that is still running."""
        for program in self.programs:
            program.kill()
        self.programs = []

    def frame_offset(self, window):
        """No window manager draws frames here."""
        return 0, 0

    def run_folder(self):
        return os.path.join(self.tmp, f"run-{next(self._runs)}")

    # --- shared steps, built on the methods above ------------------------------------------

    def wait_exit(self, program, timeout=None):
        return program.wait_exit() if timeout is None else program.wait_exit(timeout)

    def start_windowed(self, cwd):
        """Starts the build, answers No to the start question; returns (program, window)."""
        program = self.start(cwd)
        self.answer(program, START, "no")
        return program, self.wait_window(program)

    def settle(self, window, program, timeout=WINDOW_TIMEOUT):
        """A capture of a frame drawn after everything sent so far, once two such captures
        agree (the very first frame of a context differs from the later ones)."""
        deadline = time.monotonic() + timeout
        previous = None
        while True:
            current = self.capture_after_sync(window, program)
            if previous is not None and current.mean_abs_difference(previous) < 0.5:
                return current
            if time.monotonic() > deadline:
                raise Failure("the picture did not settle")
            previous = current

    def capture_after_sync(self, window, program):
        """A capture of a frame drawn after everything sent so far. Where the program's frames
        are counted, two more must have been shown after its answers, which alone can come from
        passes of its loop that each took a message and drew nothing."""
        program.check_running("a capture")
        self.sync(window)
        shown = program.frames()
        if shown is not None:
            program.wait_frames(shown, "a frame drawn after the window answered (the program "
                                f"answers but has stopped drawing at frame {shown})")
            # Its answer follows the last frame's image on its connection to the server.
            self.sync(window, rounds=1)
        return self.screenshot(window)

    def start_views(self, cwd):
        """The start view unlit, then lit (L): the pictures the README shows and the tests
        check. Returns (program, window, unlit, lit); the program is still running."""
        program, window = self.start_windowed(cwd)
        unlit = self.settle(window, program)
        self.wait_for_focus(window)
        self.hold("l")
        lit = self.settle(window, program)
        return program, window, unlit, lit

    def quit_with_escape(self, program, window):
        """Escape, held until the program ends (so a frame step sees it); the exit status."""
        self.wait_for_focus(window)
        self.keydown("Escape")
        try:
            return self.wait_exit(program)
        finally:
            self.keyup("Escape")


class XPlatform(Platform):
    """A platform whose windows are X windows on a private Xvfb (the Linux build; the Windows
    build under Wine). Extra X server arguments: xvfb_args."""

    xvfb_args = ()

    def __init__(self, screen, tmp):
        super().__init__(screen, tmp)
        self.server = XServer(screen, self.xvfb_args, log_dir=self.tmp)
        try:
            self.desktop = Desktop(self.server.display)
        except BaseException:
            self.server.stop()
            raise

    def close(self):
        try:
            super().close()
        finally:
            self.desktop.close()
            self.server.stop()

    def environment(self, env=None):
        result = display_environment(self.server.display)
        result.update(env or {})
        return result

    def wait_window(self, program, exclude=(), title=TITLE, timeout=WINDOW_TIMEOUT):
        return self.desktop.wait_window(title, timeout=timeout, exclude=exclude,
                                        alive=program.check_running)

    def window_gone(self, window):
        return not self.desktop.viewable(window)

    def windows(self, title=TITLE):
        return self.desktop.find_windows(title)

    def geometry(self, window):
        x, y, width, height, viewable = self.desktop.geometry(window)
        if not viewable:
            raise Failure(f"window {window:#x} is not viewable")
        return x, y, width, height

    def decorated(self, window):
        return self.desktop.decorated(window)

    def screen_size(self):
        return self.desktop.root_size()

    def wait_for_focus(self, window):
        self.desktop.wait_for_focus(window)

    def keydown(self, key):
        self.desktop.keydown(key)

    def keyup(self, key):
        self.desktop.keyup(key)

    def hold(self, key, seconds=None):
        if seconds is None:
            self.desktop.hold(key)
        else:
            self.desktop.hold(key, seconds)

    def close_request(self, window):
        self.desktop.close_request(window)

    def sync(self, window, rounds=6):
        self.desktop.sync(window, rounds)

    def screenshot(self, window):
        return self.desktop.capture(window)


@register
class LinuxPlatform(XPlatform):
    """The Linux build (nightwalk on platform/ and SDL2), no window manager. Its message boxes
    are SDL's, logged by box_logger; Return takes the default button, Escape the other."""

    name = "linux"
    keys = {"yes": "Return", "no": "Escape", "ok": "Return"}

    def start(self, cwd, env=None, command=None, preload=None):
        """command: another program than the build (a launcher, a wrapper); preload: modules
        in place of keep_modules (frame_counter and box_logger are always preloaded last)."""
        if preload is None:
            preload = [helper("NIGHTWALK_KEEP_MODULES")]
        program = Program(command or [helper("NIGHTWALK_BINARY")], cwd, self.environment(env),
                          self.run_folder(), preload=[*preload, *watchers()])
        self.programs.append(program)
        return program

    def boxes(self, program):
        return program.boxes()

    def wait_box(self, program, box):
        return self.desktop.wait_window(box.caption, alive=program.check_running)

    def answer(self, program, box, reply, key=None):
        """Answers with the key for reply (or the given key); returns the logged record."""
        key = key or self.keys[reply]
        window = self.wait_box(program, box)
        index = program.wait_box(WINDOW_TIMEOUT)
        shown = program.boxes()[index]
        if (shown["title"], shown["message"]) != (box.caption, box.text):
            raise Failure(f"box {shown['title']!r} {shown['message']!r}, expected "
                          f"{box.caption!r} {box.text!r}")
        if box.icon is not None and shown["flags"] & 0x70 != box.icon:
            raise Failure(f"box {box.caption!r} has icon flags {shown['flags'] & 0x70:#x}, "
                          f"expected {box.icon:#x}")
        # No window manager gives the box the focus.
        self.desktop.focus(window)
        self.desktop.key(key)
        # The answer is logged once SDL's box process has ended. (Waiting for the box window
        # to go would not do: the next box's process may get the same window id.)
        try:
            wait_until(lambda: program.boxes()[index]["answer"] is not None, WINDOW_TIMEOUT,
                       f"the answer to {box.caption!r} after {key}")
        except Failure as failure:
            raise Failure(f"{failure}; focus on {self.desktop.focus_window()}; "
                          f"boxes {program.boxes()}") from None
        return program.boxes()[index]
