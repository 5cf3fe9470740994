"""Full screen on X11 is the layer's own on every SDL: F1 switches without SDL's polling waits
(10 ms sleeps, up to 100 ms a switch) with or without a window manager, and without a window
manager full screen lasts (SDL 3 restores the desktop's mode after 5 s when no manager confirms
full screen)."""

import time

import pytest

from harness.platforms import PLATFORMS, START
from harness.xdisplay import Failure
from test_window_managers import check_full_screen, settle_full_screen, under_manager

SCREEN = "640x480x16"   # the program's own mode: full screen is granted
HELD = 10.0             # twice SDL 3's 5 s


def polling_sleeps(program):
    """The 5 to 15 ms sleeps the program has asked for so far (frame_counter counts them)."""
    with open(program.frame_count, "rb") as f:
        data = f.read(16)
    if len(data) < 16:
        raise Failure("frame_counter is not counting sleeps (an old build of the helpers?)")
    return int.from_bytes(data[8:16], "little")


@pytest.mark.parametrize("manager", ["none", "openbox"])
def test_f1_both_ways_without_polling_sleeps(tmp_path, source, manager):
    if manager == "none":
        platform = PLATFORMS["linux"](SCREEN, tmp_path)
    else:
        platform = under_manager(manager, SCREEN, tmp_path)
    try:
        program = platform.start(source)
        platform.answer(program, START, "yes")
        full = platform.wait_window(program)
        settle_full_screen(platform, full, program)
        before = polling_sleeps(program)
        platform.wait_for_focus(full)
        platform.hold("F1")
        windowed = platform.wait_window(program, exclude=(full,))
        program.wait_frames(program.frames(), "frames in the window after F1")
        platform.wait_for_focus(windowed)
        platform.hold("F1")
        again = platform.wait_window(program, exclude=(full, windowed))
        settle_full_screen(platform, again, program)
        check_full_screen(platform, again)
        slept = polling_sleeps(program) - before
        assert slept == 0, f"{slept} sleeps of about 10 ms in F1 to a window and back under {manager}"
        platform.quit_with_escape(program, again)
    finally:
        platform.close()


def test_full_screen_lasts_without_a_window_manager(xorg_dummy, source):
    """Xorg's dummy driver really switches to 640x480: the mode and the window covering it stay
    for 10 s, and the program draws on."""
    program = xorg_dummy.start(source)
    xorg_dummy.answer(program, START, "yes")
    window = xorg_dummy.wait_window(program)
    xorg_dummy.settle(window, program)
    assert xorg_dummy.mode() == (640, 480), f"mode {xorg_dummy.mode()} in full screen"
    shown = program.frames()
    end = time.monotonic() + HELD
    while time.monotonic() < end:
        program.check_running("full screen to last")
        mode, place = xorg_dummy.mode(), xorg_dummy.geometry(window)
        assert mode == (640, 480), f"the mode went back to {mode} in full screen"
        assert place[:4] == (0, 0, 640, 480), f"the full-screen window at {place}"
        time.sleep(0.25)
    program.wait_frames(shown, "frames after 10 s in full screen")
    xorg_dummy.quit_with_escape(program, window)
    assert xorg_dummy.mode() == (1024, 768), f"mode {xorg_dummy.mode()} after Escape"
