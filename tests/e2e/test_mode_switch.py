"""A display that really changes mode (Xorg's dummy driver, 1024x768 at 16 bits): full screen
switches it to 640x480, and every way out of full screen gives 1024x768 back."""

import os
import signal

import pytest

from harness.platforms import START

DESKTOP, FULL = (1024, 768), (640, 480)


def _full_screen(platform, source):
    program = platform.start(source)
    platform.answer(program, START, "yes")
    window = platform.wait_window(program)
    platform.settle(window, program)
    assert platform.mode() == FULL, f"mode {platform.mode()} in full screen, expected {FULL}"
    return program, window


def test_f1_both_ways_and_escape_restore_the_mode(xorg_dummy, source):
    assert xorg_dummy.mode() == DESKTOP
    program, full = _full_screen(xorg_dummy, source)
    xorg_dummy.wait_for_focus(full)
    xorg_dummy.hold("F1")
    windowed = xorg_dummy.wait_window(program, exclude=(full,))
    xorg_dummy.settle(windowed, program)
    assert xorg_dummy.mode() == DESKTOP, f"mode {xorg_dummy.mode()} after F1 to a window"
    xorg_dummy.wait_for_focus(windowed)
    xorg_dummy.hold("F1")
    again = xorg_dummy.wait_window(program, exclude=(full, windowed))
    xorg_dummy.settle(again, program)
    assert xorg_dummy.mode() == FULL, f"mode {xorg_dummy.mode()} after F1 back to full screen"
    xorg_dummy.quit_with_escape(program, again)   # its status is the last message's wParam
    assert xorg_dummy.mode() == DESKTOP, f"mode {xorg_dummy.mode()} after Escape"


@pytest.mark.parametrize("ending", ["close", "SIGTERM", "SIGINT", "SIGHUP"])
def test_leaving_full_screen_restores_the_mode(xorg_dummy, source, ending):
    """The close button and each quit signal end the program with 0 and the desktop mode."""
    program, window = _full_screen(xorg_dummy, source)
    if ending == "close":
        xorg_dummy.close_request(window)
    else:
        os.kill(program.pid, getattr(signal, ending))
    code = xorg_dummy.wait_exit(program, 10)
    assert code == 0, f"exit code {code} after {ending}"
    assert xorg_dummy.mode() == DESKTOP, f"mode {xorg_dummy.mode()} after {ending}"
