"""The browser harness's own footing: what a page may do between two of its looks that must not
stall the scenarios. On the three engines of tests/harness/browser.py."""

import pytest

from harness.platforms import START

pytestmark = pytest.mark.platforms("browsers")

# The start question behind two seconds of work in the same frame, as on a loaded machine: a
# look at the page sent meanwhile waits for that frame, and the frame then waits in the dialog.
BUSY_BEFORE_THE_QUESTION = """
const original = window.confirm;
window.confirm = function(text) {
  const until = performance.now() + 2000;
  while (performance.now() < until) {}
  return original.call(window, text);
};"""


def test_a_dialog_that_opens_while_the_page_is_asked_something_is_seen_and_answered(platform,
                                                                                    source):
    """The harness asks the page for its state about once a second while it waits for a dialog;
    the question opens while one such look waits for the busy frame. The look gives way to the
    dialog (the page answers nothing until the dialog is answered), the question is answered,
    and the window comes."""
    program = platform.start(source, head_script=BUSY_BEFORE_THE_QUESTION)
    platform.answer(program, START, "no")
    window = platform.wait_window(program)
    program.wait_frames(program.frames(), f"frames in {window}")
    assert len(program.boxes()) == 1, f"dialogs {program.boxes()}"
