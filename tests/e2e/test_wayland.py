"""Wayland: natively on weston (no libdecor frame, so no crash when F1 makes a new window; no
16-bit mode, so full screen offers a window), and through X11 when a DISPLAY is at hand."""

import os
import time

import numpy
import pytest

from harness.platforms import CLOSING, FALLBACK, IMAGES, START, TITLE, size_lines, working_folder
from harness.pictures import Picture
from harness.xdisplay import Failure
from e2e_checks import check_like_reference

BACKGROUND = (0x20, 0x20, 0x20)     # weston's background in tests/harness/extra_displays.py


def _render_area(weston, program, timeout=30):
    """The program's 640 x 480 surface on weston's output: the rows and columns that mostly
    differ from the background (weston's small pointer does not count), once two captures
    agree."""
    # The pointer, which weston draws over its output, into a corner.
    weston.desktop.move_pointer(1020, 764)
    deadline = time.monotonic() + timeout
    previous = None
    while True:
        program.check_running("the render window on weston")
        shot = weston.screenshot()
        changed = numpy.any(shot.rgb != numpy.array(BACKGROUND, dtype=numpy.uint8), axis=2)
        rows = numpy.nonzero(changed.sum(axis=1) > 100)[0]
        cols = numpy.nonzero(changed.sum(axis=0) > 100)[0]
        if len(rows) and len(cols):
            box = (cols[0], rows[0], cols[-1] + 1 - cols[0], rows[-1] + 1 - rows[0])
            if (int(box[2]), int(box[3])) == (640, 480):
                area = Picture(shot.rgb[box[1]:box[1] + 480, box[0]:box[0] + 640])
                if previous is not None and area.mean_abs_difference(previous) < 0.5:
                    return area
                previous = area
        if time.monotonic() > deadline:
            raise Failure("no steady 640 x 480 surface on weston's output")
        time.sleep(0.3)


def test_native_wayland_starts_draws_and_survives_f1(weston, source, pictures):
    program = weston.start(source)
    weston.answer(program, START, "no")
    first = _render_area(weston, program)
    pictures("first", first)
    check_like_reference(first, os.path.join(source, "docs/screenshots/start-unlit.png"))

    # F1: full screen is asked for; Wayland offers no 16-bit mode, so the window is offered.
    weston.key("F1", program)
    weston.answer(program, FALLBACK, "yes")
    second = _render_area(weston, program)
    pictures("second", second)
    check_like_reference(second, os.path.join(source, "docs/screenshots/start-unlit.png"))

    weston.key("Escape", program)
    program.wait_exit(20)       # fails on a crash (a signal)
    eight = "".join(size_lines(source, p) for p in IMAGES)
    assert program.stdout() == eight * 2


@pytest.mark.parametrize("asked", [None, "wayland"], ids=["no driver asked", "wayland asked"])
def test_a_display_at_hand_runs_on_x11(weston, source, asked):
    """DISPLAY names an X server beside WAYLAND_DISPLAY, as on every Wayland desktop, with no
    driver asked for or SDL_VIDEODRIVER=wayland: the program takes X11 (where everything works,
    the 16-bit mode and the window's frame included), so its question and window are X windows
    there. SDL 3 on its own would take Wayland."""
    display = weston.weston.xserver.display
    env = {"DISPLAY": display}
    if asked:
        env["SDL_VIDEODRIVER"] = asked
    program = weston.start(source, env=env)
    desktop = weston.desktop
    box = desktop.wait_window(START.caption, alive=program.check_running)
    desktop.focus(box)
    desktop.key("Escape")
    window = desktop.wait_window(TITLE, alive=program.check_running)
    desktop.close_request(window)
    code = program.wait_exit(20)
    assert code == 0, f"exit code {code} after a close request"


def test_a_missing_image_ends_the_program_from_inside_cleanly(weston, source, tmp_path):
    """Natively on Wayland a missing image ends the program from inside its texture loading
    (an exit with status 1, its window and context still open): its lines, and an end that the
    sanitizer build finds clean, the GL driver's threads gone."""
    missing = IMAGES[-1]
    folder = working_folder(str(tmp_path / "work"), without=(missing,), root=source)
    program = weston.start(folder)
    weston.answer(program, START, "no")
    code = program.wait_exit(20)
    expected = "".join(size_lines(source, p) for p in IMAGES[:-1]) + f"File Not Found : {missing}\n"
    assert program.stdout() == expected
    assert code == 1, f"exit code {code}, expected 1"


def test_boxes_that_cannot_be_shown_go_to_standard_error(weston, source):
    """Natively on Wayland without zenity SDL can show no box: each one's caption and text go
    to standard error, and the unanswered questions end the program as a refusal does."""
    program = weston.start(source, env={"PATH": "/nonexistent"})
    code = program.wait_exit(20)
    assert code == 0, f"exit code {code}, expected 0 (the window fallback declined)"
    err = program.stderr()
    for box in (START, FALLBACK, CLOSING):
        assert f"{box.caption}: {box.text}\n" in err, f"{box.caption!r} missing on stderr:\n{err}"
    assert program.stdout() == ""
