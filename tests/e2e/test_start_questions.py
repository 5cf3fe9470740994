"""The start question and the full-screen fallback, answered as a person would."""

import pytest

from harness.platforms import (BUTTON_ESCAPE_DEFAULT, BUTTON_RETURN_DEFAULT, CLOSING, FALLBACK,
                               START)
from e2e_checks import check_window_at_origin


@pytest.mark.platforms("desktop", "browsers")
def test_no_gives_a_framed_window_and_escape_quits(platform, source):
    """No at the start question: a framed 640 x 480 client area at (0, 0); Escape ends it
    with the last message's wParam, VK_ESCAPE (27), and the window goes with the program."""
    program, window = platform.start_windowed(source)
    check_window_at_origin(platform, window, 640, 480, decorated=True)
    boxes = platform.boxes(program)
    if boxes is not None:
        assert len(boxes) == 1, f"expected only the start question, got {boxes}"
        flags = sorted(b[2] & 0x3 for b in boxes[0]["buttons"])
        assert flags == [BUTTON_RETURN_DEFAULT, BUTTON_ESCAPE_DEFAULT], \
            f"start question buttons {boxes[0]['buttons']}: Return and Escape should each pick one"
    code = platform.quit_with_escape(program, window)
    assert code == 27, f"exit code {code} after Escape, expected 27"
    assert not platform.windows(), "the window is still there after the exit"


@pytest.mark.parametrize("screen, fallback", [
    # The 640x480 16-bit mode exists: full screen, no second question.
    pytest.param("640x480x16", False, marks=pytest.mark.platforms("desktop")),
    # No such mode on this screen: the fallback question; Yes takes a window. A page may go
    # full screen only in answer to a user's gesture, and an answer to a dialog is none: the
    # display offers no full-screen mode then, on any screen.
    pytest.param("1024x768x24", True, marks=pytest.mark.platforms("desktop", "browsers")),
])
def test_yes_gives_full_screen_or_offers_a_window(platform, source, screen, fallback):
    program = platform.start(source)
    platform.answer(program, START, "yes")
    if fallback:
        platform.answer(program, FALLBACK, "yes")
    window = platform.wait_window(program)
    check_window_at_origin(platform, window, 640, 480, decorated=fallback)
    assert platform.screen_size() == tuple(int(v) for v in screen.split("x")[:2]), \
        "the screen changed size"
    platform.settle(window, program)
    boxes = platform.boxes(program)
    if boxes is not None:
        assert len(boxes) == 1 + fallback, f"unexpected message boxes: {boxes[1 + fallback:]}"
    platform.quit_with_escape(program, window)


@pytest.mark.platforms("desktop", "browsers")
def test_declining_the_window_fallback_closes_with_zero(platform, source):
    program = platform.start(source)
    platform.answer(program, START, "yes")
    platform.answer(program, FALLBACK, "no")
    platform.wait_box(program, CLOSING)
    # A page waiting in a dialog answers no question about itself: there, after the end.
    during = platform.windows() if platform.sees_windows_during_boxes else []
    assert not during, "a render window exists after the refusal"
    platform.answer(program, CLOSING, "ok")
    code = platform.wait_exit(program)
    assert code == 0, f"exit code {code}, expected 0"
    assert not platform.windows(), "a render window exists after the end"
    assert program.stdout() == "", f"no image should be loaded, got {program.stdout()!r}"
    boxes = platform.boxes(program)
    if boxes is not None:
        assert len(boxes) == 3, f"unexpected message boxes: {boxes[3:]}"
