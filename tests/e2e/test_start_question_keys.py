"""Return and Escape at the start question, on each platform's message boxes."""

import pytest

from harness.platforms import START
from e2e_checks import check_window_at_origin


@pytest.mark.screen("640x480x16")
@pytest.mark.parametrize("key", ["Return", "Escape"])
def test_return_and_escape_at_the_start_question(platform, source, key):
    """Return takes the default button, Yes: full screen. Escape answers No in the Linux build's
    boxes: a window. A Windows Yes/No box has no Cancel button, so Escape should do nothing
    there; Wine 8.0 closes it as Cancel instead, which the program, asking only whether the
    answer was No, takes as Yes."""
    full_screen = key == "Return" or platform.name == "wine"
    program = platform.start(source)
    platform.answer(program, START, None, key=key)
    window = platform.wait_window(program)
    check_window_at_origin(platform, window, 640, 480, decorated=not full_screen)
    assert platform.quit_with_escape(program, window) == 27, "exit code after Escape"
