"""The render window: the close request, and F1 between full screen and a window."""

import pytest

from harness.platforms import IMAGES, size_lines
from e2e_checks import check_window_at_origin


def test_close_request_exits_with_zero(platform, source):
    """WM_DELETE_WINDOW (a window manager's close button) ends the program with code 0."""
    program, window = platform.start_windowed(source)
    platform.settle(window, program)
    platform.close_request(window)
    code = platform.wait_exit(program)
    assert code == 0, f"exit code {code} after a close request, expected 0"
    assert not platform.windows(), "the window is still there after the exit"


@pytest.mark.screen("640x480x16")
def test_f1_switches_to_full_screen_and_back(platform, source, pictures):
    """On 640x480x16: F1 gives a frameless window covering the screen, F1 again a framed one;
    each new context draws the same view and loads the four images again."""
    program, windowed = platform.start_windowed(source)
    check_window_at_origin(platform, windowed, 640, 480, decorated=True)
    before = platform.settle(windowed, program)
    pictures("before", before)

    platform.wait_for_focus(windowed)
    platform.hold("F1")
    full = platform.wait_window(program, exclude=(windowed,))
    assert platform.window_gone(windowed), "the windowed window survived the switch"
    assert platform.screen_size() == (640, 480), "the screen changed size"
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
