"""The render window: the close request, and F1 between full screen and a window."""

import pytest

from harness.platforms import IMAGES, START, size_lines
from e2e_checks import check_window_at_origin


def test_close_request_exits_with_zero(platform, source):
    """WM_DELETE_WINDOW (a window manager's close button) ends the program with code 0."""
    program, window = platform.start_windowed(source)
    platform.settle(window, program)
    platform.close_request(window)
    code = platform.wait_exit(program)
    assert code == 0, f"exit code {code} after a close request, expected 0"
    assert not platform.windows(), "the window is still there after the exit"


@pytest.mark.platforms("linux")
@pytest.mark.parametrize("screen", ["640x480x16", "1024x768x24"])
def test_the_window_has_the_screens_depth(platform, source, screen):
    """The GL window's visual is one of the screen's depth, not the deeper ARGB visual (which
    the server converts, and a compositor blends by the picture's alpha): the pixel formats
    have no alpha."""
    program, window = platform.start_windowed(source)
    platform.settle(window, program)
    depth = platform.desktop.depth(window)
    assert depth == int(screen.split("x")[2]), f"a window of depth {depth} on a {screen} screen"
    assert platform.quit_with_escape(program, window) == 27, "exit code after Escape"


# Only where no window manager fits a framed window to the 640 x 480 screen (Wine needs one).
# A browser shows the 640 x 480 mode scaled to any screen, after a key press (a user's gesture).
@pytest.mark.parametrize("screen", [
    pytest.param("640x480x16", marks=pytest.mark.platforms("linux")),
    pytest.param("1024x768x24", marks=pytest.mark.platforms("browsers")),
])
def test_f1_switches_to_full_screen_and_back(platform, source, pictures, screen):
    """F1 gives a frameless window covering the screen, F1 again a framed one; each new
    context draws the same view and loads the four images again."""
    program, windowed = platform.start_windowed(source)
    check_window_at_origin(platform, windowed, 640, 480, decorated=True)
    before = platform.settle(windowed, program)
    pictures("before", before)

    platform.wait_for_focus(windowed)
    platform.hold("F1")
    full = platform.wait_window(program, exclude=(windowed,))
    assert platform.window_gone(windowed), "the windowed window survived the switch"
    size = tuple(int(v) for v in screen.split("x")[:2])
    assert platform.screen_size() == size, "the screen changed size"
    check_window_at_origin(platform, full, 640, 480, decorated=False)
    in_full = platform.settle(full, program)
    pictures("full", in_full)
    assert in_full.mean_abs_difference(before) < 3, \
        "the full-screen picture differs from the windowed one of the same view"

    platform.wait_for_focus(full)
    platform.hold("F1")
    again = platform.wait_window(program, exclude=(windowed, full))
    check_window_at_origin(platform, again, 640, 480, decorated=True)
    after = platform.settle(again, program)
    pictures("after", after)
    assert after.mean_abs_difference(before) < 3, \
        "the picture after switching back differs from the first one"

    platform.quit_with_escape(program, again)
    eight = "".join(size_lines(source, p) for p in IMAGES)
    assert program.stdout() == eight * 3, \
        f"expected the eight image lines once per context (3 times), got:\n{program.stdout()}"
    boxes = platform.boxes(program)
    if boxes is not None:
        assert len(boxes) == 1, f"unexpected message boxes: {boxes[1:]}"


@pytest.mark.screen("640x480x16")
def test_f1_switches_from_full_screen_to_a_window_and_back(platform, source, pictures):
    """Yes on 640x480x16: full screen; F1 gives a framed window, F1 again full screen with the
    same picture as the first (full-screen pictures only: a windowed 16-bit Wine window shows
    wrong colours on Xvfb, a Wine/Xvfb fault)."""
    program = platform.start(source)
    platform.answer(program, START, "yes")
    full = platform.wait_window(program)
    check_window_at_origin(platform, full, 640, 480, decorated=False)
    first = platform.settle(full, program)
    pictures("first", first)

    platform.wait_for_focus(full)
    platform.hold("F1")
    windowed = platform.wait_window(program, exclude=(full,))
    assert platform.window_gone(full), "the full-screen window survived the switch"
    assert platform.decorated(windowed), "the window after F1 asks for no frame"
    assert platform.screen_size() == (640, 480), "the screen changed size"
    platform.settle(windowed, program)

    platform.wait_for_focus(windowed)
    platform.hold("F1")
    again = platform.wait_window(program, exclude=(full, windowed))
    check_window_at_origin(platform, again, 640, 480, decorated=False)
    second = platform.settle(again, program)
    pictures("second", second)
    assert second.mean_abs_difference(first) < 1, \
        "the full-screen picture after switching back differs from the first one"

    assert platform.quit_with_escape(program, again) == 27, "exit code after Escape"
    eight = "".join(size_lines(source, p) for p in IMAGES)
    assert program.stdout() == eight * 3, \
        f"expected the eight image lines once per context (3 times), got:\n{program.stdout()}"
