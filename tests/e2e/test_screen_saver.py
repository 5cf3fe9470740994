"""The screen saver is held off exactly while the program's window is active: with a short
saver timeout it never starts over the active window, starts once another window has the
focus, and is held off again when the window gets the focus back."""

import time

import pytest
from Xlib import X
from Xlib.ext import xtest

SAVER_ON = 1
TIMEOUT = 1          # seconds of idle time before the X server starts its saver


def _idle_then_state(desktop, seconds=TIMEOUT + 1.5):
    """Moves the pointer (input: the idle time starts again), waits, and reads the saver
    state through MIT-SCREEN-SAVER."""
    xtest.fake_input(desktop.x, X.MotionNotify, x=5 + int(time.monotonic()) % 7, y=5)
    desktop.x.sync()
    time.sleep(seconds)
    return desktop.root.screensaver_query_info().state


@pytest.mark.platforms("linux")
def test_the_saver_is_held_off_only_while_the_window_is_active(platform, source):
    desktop = platform.desktop
    if not desktop.x.has_extension("MIT-SCREEN-SAVER"):
        pytest.skip("the X server has no MIT-SCREEN-SAVER extension")
    program, window = platform.start_windowed(source)
    platform.settle(window, program)
    desktop.x.set_screen_saver(TIMEOUT, 0, X.DontPreferBlanking, X.AllowExposures)
    desktop.x.sync()
    try:
        assert _idle_then_state(desktop) != SAVER_ON, "the saver started over the active window"

        other = desktop.root.create_window(700, 10, 50, 50, 0, desktop.x.screen().root_depth)
        other.map()
        desktop.x.sync()
        desktop.focus(other.id)
        assert _idle_then_state(desktop) == SAVER_ON, \
            "the saver did not start while another window had the focus"

        desktop.focus(window)
        assert _idle_then_state(desktop) != SAVER_ON, \
            "the saver started after the window got the focus back"
        program.check_running("the end of the test")
    finally:
        desktop.x.set_screen_saver(-1, -1, X.DefaultBlanking, X.DefaultExposures)
        desktop.x.sync()
