"""A key held across the F1 switch stays held in the new window."""

import time

import pytest

from harness.xdisplay import AUTOREPEAT_DELAY, Failure

# Mean pixel difference between two captures that counts as a moved picture; a steady one
# stays below 0.5 (see Platform.settle), a step of the walk changes far more.
MOVED = 2.0


def differences_over(platform, window, program, captures, pause, against_first=False):
    """Mean differences between captures taken pause seconds apart (and, where the platform
    says how many, at least that many frames apart): each against the one before, or each
    against the first."""
    differences = []
    first = previous = platform.capture_after_sync(window, program)
    for _ in range(captures - 1):
        shown = program.frames()
        time.sleep(pause)
        if platform.walk_frames:
            program.wait_frames(shown, f"{platform.walk_frames} frames between two captures",
                                count=platform.walk_frames)
        current = platform.capture_after_sync(window, program)
        reference = first if against_first else previous
        differences.append(round(current.mean_abs_difference(reference), 2))
        previous = current
    return differences


@pytest.mark.parametrize("screen", [
    pytest.param("640x480x16", marks=pytest.mark.platforms("desktop")),
    # A browser goes full screen on any screen, scaling the 640 x 480 picture to it.
    pytest.param("1024x768x24", marks=pytest.mark.platforms("browsers")),
])
def test_held_t_keeps_moving_the_eye_across_the_f1_switch(platform, source, screen):
    """T held through F1 keeps walking in the new window; releasing T then stops the walk,
    and B walks back, which a T still held would cancel step for step."""
    program, windowed = platform.start_windowed(source)
    platform.settle(windowed, program)
    platform.wait_for_focus(windowed)
    platform.keydown("t")
    held_since = time.monotonic()
    try:
        platform.hold("F1")
        full = platform.wait_window(program, exclude=(windowed,))
        assert platform.window_gone(windowed), "the windowed window survived the switch"
        platform.wait_for_focus(full)
        walking = differences_over(platform, full, program, captures=3, pause=0.25)
        held_for = time.monotonic() - held_since
    finally:
        platform.keyup("t")
    assert all(d > MOVED for d in walking), \
        (f"the picture stopped changing while T was still held (differences {walking}): "
         "the switch released the key")
    # Past the delay an auto-repeat would press T again and hide a lost key.
    assert held_for < AUTOREPEAT_DELAY - 1, \
        f"T was held {held_for:.1f} s, too close to the auto-repeat delay to tell"

    # The release is seen: the picture comes to rest (a held T would keep it moving, and it
    # would never settle), then stays as it is. On a loaded machine one walk step may still
    # come after the sync that follows the release; settling first lets that step pass.
    try:
        platform.settle(full, program)
    except Failure as failure:
        raise Failure(f"the picture does not come to rest after T was released: {failure}") \
            from None
    stopped = differences_over(platform, full, program, captures=4, pause=0.3, against_first=True)
    assert all(d < 0.5 for d in stopped), \
        f"the picture still changes after T was released (differences {stopped})"
    platform.keydown("b")
    try:
        back = differences_over(platform, full, program, captures=2, pause=0.25)
    finally:
        platform.keyup("b")
    assert all(d > MOVED for d in back), \
        f"B did not move the eye back (differences {back}): T still counts as held"
    print(f"differences: T held {walking} ({held_for:.1f} s), after its release {stopped}, "
          f"B held {back}")
    # Escape ends it; the exit itself checks for sanitizer reports. Where Esc in full screen is
    # the browser's (it leaves full screen with it), F1 first returns to a window.
    if not platform.escape_in_full_screen:
        platform.wait_for_focus(full)
        platform.hold("F1")
        full = platform.wait_window(program, exclude=(windowed, full))
    platform.quit_with_escape(program, full)
