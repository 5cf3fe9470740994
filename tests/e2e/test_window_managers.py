"""The Linux build under window managers: openbox, fluxbox, icewm, and one that lists full
screen as supported but refuses it (refusing_wm.py). Full screen shows the 640x480 client area
at (0, 0) with no frame drawn around it, also where the manager refused; F1 back gives a framed
window, and F1 again full screen as before."""

import os
import shutil
import sys

import pytest

from harness import wine
from harness.platforms import START
from harness.xdisplay import WINDOW_TIMEOUT, Failure, wait_until

SCREEN = "640x480x16"   # the program's own mode: full screen is granted
MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "fluxbox": ["fluxbox"],
    "icewm": ["icewm"],
    "refusing": [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "refusing_wm.py")],
}


class LinuxUnderManager(wine.ManagedLinuxPlatform):
    """The Linux build under the window manager of `command` (with a home of its own)."""

    command = None

    def _start_window_manager(self):
        home = os.path.join(self.tmp, "wm-home")
        os.makedirs(home, exist_ok=True)
        super()._start_window_manager(self.command, {"HOME": home}, home)

    def client_windows(self, name):
        """Viewable windows named name, up to three levels inside a frame (icewm nests two)."""
        return [window for window, _, viewable in self._windows_named(name) if viewable]


def under_manager(manager, screen, tmp):
    """The Linux platform on a screen run by the named manager of MANAGERS (the test skips where
    it is not installed)."""
    if shutil.which(MANAGERS[manager][0]) is None:
        pytest.skip(f"{manager} is not installed (scripts/setup test installs it)")
    return type("Under" + manager, (LinuxUnderManager,), {"command": MANAGERS[manager]})(screen, tmp)


def frame_around(platform, window):
    """The extra width and height of the window's top-level ancestor (a manager's frame)."""
    desktop = platform.desktop
    top = desktop._window(window)
    while True:
        parent = top.query_tree().parent
        if parent is None or parent.id == desktop.root.id:
            break
        top = parent
    outer, inner = top.get_geometry(), desktop._window(window).get_geometry()
    return outer.width - inner.width, outer.height - inner.height


def settle_full_screen(platform, window, program):
    """Settled once it covers the screen: mapped framed first, it may stick out of it for a
    moment, where it cannot be captured."""
    try:
        wait_until(lambda: platform.geometry(window) == (0, 0, 640, 480), WINDOW_TIMEOUT,
                   f"window {window:#x} at (0, 0), 640x480")
    except Failure as failure:
        raise Failure(f"{failure}: at {platform.geometry(window)}, a frame of {frame_around(platform, window)}, "
                      f"asking for {'a' if platform.decorated(window) else 'no'} frame") from None
    platform.settle(window, program)


def check_full_screen(platform, window):
    """The client area at (0, 0), the screen's size, with no frame drawn around it. (Its frame
    request is not looked at: a manager that does full screen draws none in it anyway.)"""
    assert platform.geometry(window) == (0, 0, 640, 480), f"full screen at {platform.geometry(window)}"
    assert frame_around(platform, window) == (0, 0), \
        f"a frame of {frame_around(platform, window)} pixels around the full-screen window"


@pytest.mark.parametrize("manager", MANAGERS)
def test_full_screen_without_frame_and_window_with_one(tmp_path, source, manager):
    platform = under_manager(manager, SCREEN, tmp_path)
    try:
        program = platform.start(source)
        platform.answer(program, START, "yes")
        full = platform.wait_window(program)
        settle_full_screen(platform, full, program)
        check_full_screen(platform, full)
        platform.wait_for_focus(full)
        platform.hold("F1")
        windowed = platform.wait_window(program, exclude=(full,))
        # Framed, it sticks out of the screen and cannot be captured: its frames are counted.
        program.wait_frames(program.frames(), "frames in the window after F1")
        assert platform.decorated(windowed), "the window after F1 asks for no frame"
        assert frame_around(platform, windowed) > (0, 0), f"no frame around the window under {manager}"
        platform.wait_for_focus(windowed)
        platform.hold("F1")
        again = platform.wait_window(program, exclude=(full, windowed))
        settle_full_screen(platform, again, program)
        check_full_screen(platform, again)
        platform.quit_with_escape(program, again)
    finally:
        platform.close()
