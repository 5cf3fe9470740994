"""The start question and the full-screen fallback, answered as a person would."""

import pytest

from harness.platforms import (BUTTON_ESCAPE_DEFAULT, BUTTON_RETURN_DEFAULT, CLOSING, FALLBACK,
                               START)
from e2e_checks import check_window_at_origin


def test_no_gives_a_framed_window_and_escape_quits(platform, source):
    """No at the start question: a framed 640 x 480 client area at (0, 0); Escape ends it."""
    program, window = platform.start_windowed(source)
    check_window_at_origin(platform, window, 640, 480, decorated=True)
    boxes = platform.boxes(program)
    if boxes is not None:
        assert len(boxes) == 1, f"expected only the start question, got {boxes}"
        flags = sorted(b[2] & 0x3 for b in boxes[0]["buttons"])
        assert flags == [BUTTON_RETURN_DEFAULT, BUTTON_ESCAPE_DEFAULT], \
            f"start question buttons {boxes[0]['buttons']}: Return and Escape should each pick one"
    code = platform.quit_with_escape(program, window)
    print(f"exit code after Escape: {code}")


@pytest.mark.parametrize("screen, fallback", [
    # The 640x480 16-bit mode exists: full screen, no second question.
    ("640x480x16", False),
    # No such mode on this screen: the fallback question; Yes takes a window.
    ("1024x768x24", True),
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


def test_declining_the_window_fallback_closes_with_zero(platform, source):
    program = platform.start(source)
    platform.answer(program, START, "yes")
    platform.answer(program, FALLBACK, "no")
    platform.wait_box(program, CLOSING)
    assert not platform.windows(), "a render window exists after the refusal"
    platform.answer(program, CLOSING, "ok")
    code = platform.wait_exit(program)
    assert code == 0, f"exit code {code}, expected 0"
    assert program.stdout() == "", f"no image should be loaded, got {program.stdout()!r}"
    boxes = platform.boxes(program)
    if boxes is not None:
        assert len(boxes) == 3, f"unexpected message boxes: {boxes[3:]}"
