#!/usr/bin/env python3
"""End-to-end test: a key held through the F1 switch stays held for the program, and its
release is still seen. On Windows the new window goes on getting the held key, so the eye
keeps walking; the layer must not let the old window's destruction release it.

Usage: held_keys_test.py --binary B --root R --wm-standin C --box-logger L --keep-modules K
It starts its own X server (whose auto-repeat delay is 10 s, so no repeat can stand in for
the held key) and stops everything it started.
"""

import argparse
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nwharness as h  # noqa: E402
from nwharness import check  # noqa: E402

# Stay below ctest's TIMEOUT (120 s) so that the cleanup always runs.
OVERALL_TIMEOUT = 100
# The harness's Xvfb starts repeating a held key after this long (-ardelay 10000).
AUTOREPEAT_DELAY = 10.0
# Mean pixel difference between two captures that counts as a moved picture; a steady one
# stays below 0.5 (see nwharness.settle), a step of the walk changes far more.
MOVED = 2.0


def capture_after_sync(s, window, app):
    """A capture of a frame drawn after everything sent so far."""
    app.check_running("a capture")
    s.sync(window)
    return s.capture(window)


def differences_over(s, window, app, captures, pause, against_first=False):
    """Mean differences between captures taken pause seconds apart: each against the one
    before, or each against the first."""
    differences = []
    first = previous = capture_after_sync(s, window, app)
    for _ in range(captures - 1):
        time.sleep(pause)
        current = capture_after_sync(s, window, app)
        reference = first if against_first else previous
        differences.append(round(current.mean_abs_difference(reference), 2))
        previous = current
    return differences


def held_t_keeps_moving_the_eye_across_the_f1_switch(args):
    """T held through F1 keeps walking in the new window; releasing T then stops the walk,
    and B walks back, which a T still held would cancel step for step."""
    with h.Session("640x480x16", args.helpers) as s:
        app, windowed = h.start_windowed(s, args.binary, args.root)
        h.settle(s, windowed, app)
        h.wait_for_focus(s, windowed)
        s.keydown("t")
        held_since = time.monotonic()
        try:
            s.hold("F1")
            full = s.wait_window(h.TITLE, app=app, exclude=(windowed,))
            check(not s.window_exists(windowed), "the windowed window survived the switch")
            h.wait_for_focus(s, full)
            walking = differences_over(s, full, app, captures=3, pause=0.25)
            held_for = time.monotonic() - held_since
        finally:
            s.keyup("t")
        check(all(d > MOVED for d in walking),
              f"the picture stopped changing while T was still held (differences {walking}): "
              "the switch released the key")
        # Past the delay an auto-repeat would press T again and hide a lost key.
        check(held_for < AUTOREPEAT_DELAY - 1,
              f"T was held {held_for:.1f} s, too close to the auto-repeat delay to tell")

        # The release is seen: the picture stays as it is.
        stopped = differences_over(s, full, app, captures=4, pause=0.3, against_first=True)
        check(all(d < 0.5 for d in stopped),
              f"the picture still changes after T was released (differences {stopped})")
        s.keydown("b")
        try:
            back = differences_over(s, full, app, captures=2, pause=0.25)
        finally:
            s.keyup("b")
        check(all(d > MOVED for d in back),
              f"B did not move the eye back (differences {back}): T still counts as held")
        print(f"differences: T held {walking} ({held_for:.1f} s), after its release {stopped}, "
              f"B held {back}")

        # Escape ends it; the exit itself checks for sanitizer reports.
        h.wait_for_focus(s, full)
        s.keydown("Escape")
        try:
            app.wait_exit()
        finally:
            s.keyup("Escape")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--wm-standin", required=True)
    parser.add_argument("--box-logger", required=True)
    parser.add_argument("--keep-modules", required=True)
    args = parser.parse_args()
    args.helpers = {"wm_standin": args.wm_standin, "box_logger": args.box_logger,
                    "keep_modules": args.keep_modules}

    def give_up(signum, _frame):
        raise h.Failure(f"stopped by signal {signum} (overall limit {OVERALL_TIMEOUT} s)")
    signal.signal(signal.SIGALRM, give_up)
    signal.signal(signal.SIGTERM, give_up)
    signal.alarm(OVERALL_TIMEOUT)
    name = held_t_keeps_moving_the_eye_across_the_f1_switch.__name__
    started = time.monotonic()
    try:
        held_t_keeps_moving_the_eye_across_the_f1_switch(args)
    except h.Failure as failure:
        print(f"FAIL {name}: {failure}", file=sys.stderr)
        return 1
    print(f"PASS {name} ({time.monotonic() - started:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
