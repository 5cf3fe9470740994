#!/usr/bin/env python3
"""End-to-end tests of the real nightwalk binary on a private Xvfb (no window manager).

Usage: e2e_tests.py --binary B --root R --close-request C --box-logger L TEST
Each TEST is one ctest test; it starts its own X server and stops everything it started.
"""

import argparse
import os
import shutil
import signal
import struct
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nwharness as h  # noqa: E402
from nwharness import check  # noqa: E402

# Stay below ctest's TIMEOUT (120 s) so that the cleanup always runs.
OVERALL_TIMEOUT = 100
IMAGES = ["data/wall.bmp", "data/boden.bmp", "data/wand.bmp", "data/light3.bmp"]

TESTS = {}


def test(function):
    TESTS[function.__name__] = function
    return function


def size_lines(root, path):
    """The two lines the program prints for an image, from the header bytes at 18 and 22."""
    with open(os.path.join(root, path), "rb") as f:
        header = f.read(26)
    check(len(header) == 26, f"{path} is shorter than its header")
    width, height = struct.unpack_from("<II", header, 18)
    return f"Width of {path}: {width}\nHeight of {path}: {height}\n"


def check_window_at_origin(s, window, width, height, decorated):
    x, y, w, hgt, state = s.geometry(window)
    check(state == "IsViewable", f"window state {state}")
    check((x, y, w, hgt) == (0, 0, width, height),
          f"window at ({x}, {y}) size {w} x {hgt}, expected (0, 0) size {width} x {height}")
    check(s.decorated(window) == decorated,
          f"window {'without' if decorated else 'with'} a frame request, expected the opposite")


def wait_for_focus(s, window):
    # The program focuses its window itself (SetForegroundWindow, SetFocus); keys are sent
    # to whatever has the focus, as a user's keyboard would.
    h.wait_until(lambda: s.focus_window() == window, h.WINDOW_TIMEOUT,
                 f"the keyboard focus on window {window} (it is on {s.focus_window()})")


def quit_with_escape(s, app, window):
    wait_for_focus(s, window)
    s.keydown("Escape")
    try:
        code = app.wait_exit()
    finally:
        s.keyup("Escape")
    return code


# --- window, keys, close ------------------------------------------------------------------

@test
def windowed_start_then_escape_quits(args):
    """No at the start question: a framed 640 x 480 client area at (0, 0); Escape ends it."""
    with h.Session("1024x768x24", args.helpers) as s:
        app, window = h.start_windowed(s, args.binary, args.root)
        check_window_at_origin(s, window, 640, 480, decorated=True)
        boxes = app.boxes()
        check(len(boxes) == 1, f"expected only the start question, got {boxes}")
        flags = sorted(b[2] & 0x3 for b in boxes[0]["buttons"])
        check(flags == [h.BUTTON_RETURN_DEFAULT, h.BUTTON_ESCAPE_DEFAULT],
              f"start question buttons {boxes[0]['buttons']}: Return and Escape should each "
              "pick one")
        code = quit_with_escape(s, app, window)
        print(f"exit code after Escape: {code}")


@test
def close_request_exits_with_zero(args):
    """WM_DELETE_WINDOW (a window manager's close button) ends the program with code 0."""
    with h.Session("1024x768x24", args.helpers) as s:
        app, window = h.start_windowed(s, args.binary, args.root)
        h.settle(s, window, app)
        s.close_request(window)
        code = app.wait_exit()
        check(code == 0, f"exit code {code} after a close request, expected 0")
        check(not s.find_windows(h.TITLE), "the window is still there after the exit")


@test
def f1_switches_to_full_screen_and_back(args):
    """On 640x480x16: F1 gives a frameless window covering the screen, F1 again a framed one;
    each new context draws the same view and loads the four images again."""
    with h.Session("640x480x16", args.helpers) as s:
        app, windowed = h.start_windowed(s, args.binary, args.root)
        check_window_at_origin(s, windowed, 640, 480, decorated=True)
        before = h.settle(s, windowed, app)

        wait_for_focus(s, windowed)
        s.hold("F1")
        full = s.wait_window(h.TITLE, app=app, exclude=(windowed,))
        check(not s.window_exists(windowed), "the windowed window survived the switch")
        check(s.root_size() == (640, 480), "the screen changed size")
        check_window_at_origin(s, full, 640, 480, decorated=False)
        in_full = h.settle(s, full, app)
        check(in_full.mean_abs_difference(before) < 3,
              "the full-screen picture differs from the windowed one of the same view")

        wait_for_focus(s, full)
        s.hold("F1")
        again = s.wait_window(h.TITLE, app=app, exclude=(windowed, full))
        check_window_at_origin(s, again, 640, 480, decorated=True)
        after = h.settle(s, again, app)
        check(after.mean_abs_difference(before) < 3,
              "the picture after switching back differs from the first one")

        quit_with_escape(s, app, again)
        eight = "".join(size_lines(args.root, p) for p in IMAGES)
        check(app.stdout() == eight * 3,
              f"expected the eight image lines once per context (3 times), got:\n{app.stdout()}")
        check(len(app.boxes()) == 1, f"unexpected message boxes: {app.boxes()[1:]}")


@test
def yes_on_640x480x16_gives_full_screen(args):
    with h.Session("640x480x16", args.helpers) as s:
        app = s.start(args.binary, args.root)
        app.answer_box(h.START_CAPTION, h.START_TEXT, "Return")
        window = s.wait_window(h.TITLE, app=app)
        check_window_at_origin(s, window, 640, 480, decorated=False)
        h.settle(s, window, app)
        check(len(app.boxes()) == 1, f"unexpected message boxes: {app.boxes()[1:]}")
        quit_with_escape(s, app, window)


@test
def yes_on_1024x768x24_offers_window_and_return_takes_it(args):
    with h.Session("1024x768x24", args.helpers) as s:
        app = s.start(args.binary, args.root)
        app.answer_box(h.START_CAPTION, h.START_TEXT, "Return")
        app.answer_box(h.FALLBACK_CAPTION, h.FALLBACK_TEXT, "Return", icon=h.BOX_WARNING)
        window = s.wait_window(h.TITLE, app=app)
        check_window_at_origin(s, window, 640, 480, decorated=True)
        check(s.root_size() == (1024, 768), "the screen changed size")
        h.settle(s, window, app)
        quit_with_escape(s, app, window)


@test
def declining_the_window_fallback_closes_with_zero(args):
    with h.Session("1024x768x24", args.helpers) as s:
        app = s.start(args.binary, args.root)
        app.answer_box(h.START_CAPTION, h.START_TEXT, "Return")
        app.answer_box(h.FALLBACK_CAPTION, h.FALLBACK_TEXT, "Escape", icon=h.BOX_WARNING)
        s.wait_window("ERROR", app=app)
        check(not s.find_windows(h.TITLE), "a render window exists after the refusal")
        app.answer_box("ERROR", "Program Will Now Close.", "Return", icon=h.BOX_ERROR)
        code = app.wait_exit()
        check(code == 0, f"exit code {code}, expected 0")
        check(app.stdout() == "", f"no image should be loaded, got {app.stdout()!r}")
        check(len(app.boxes()) == 3, f"unexpected message boxes: {app.boxes()[3:]}")


# --- images ---------------------------------------------------------------------------------

@test
def missing_boden_prints_wall_lines_and_exits_with_one(args):
    work = tempfile.mkdtemp(prefix="nightwalk-e2e-data-")
    try:
        os.mkdir(os.path.join(work, "data"))
        for path in IMAGES:
            check(os.path.exists(os.path.join(args.root, path)), f"{path} is missing")
            if path != "data/boden.bmp":
                shutil.copy(os.path.join(args.root, path), os.path.join(work, path))
        with h.Session("1024x768x24", args.helpers) as s:
            app = s.start(args.binary, work)
            app.answer_box(h.START_CAPTION, h.START_TEXT, "Escape")
            code = app.wait_exit()
            expected = size_lines(args.root, "data/wall.bmp") + \
                "File Not Found : data/boden.bmp\n"
            check(app.stdout() == expected,
                  f"stdout {app.stdout()!r}, expected {expected!r}")
            check(code == 1, f"exit code {code}, expected 1")
    finally:
        shutil.rmtree(work, ignore_errors=True)


@test
def four_images_print_eight_lines(args):
    with h.Session("1024x768x24", args.helpers) as s:
        app, window = h.start_windowed(s, args.binary, args.root)
        h.settle(s, window, app)
        quit_with_escape(s, app, window)
        expected = "".join(size_lines(args.root, p) for p in IMAGES)
        check(app.stdout() == expected, f"stdout {app.stdout()!r}, expected {expected!r}")


# --- driver -----------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--close-request", required=True)
    parser.add_argument("--box-logger", required=True)
    parser.add_argument("test", choices=sorted(TESTS))
    args = parser.parse_args()
    args.helpers = {"close_request": args.close_request, "box_logger": args.box_logger}

    def give_up(signum, _frame):
        raise h.Failure(f"stopped by signal {signum} (overall limit {OVERALL_TIMEOUT} s)")
    signal.signal(signal.SIGALRM, give_up)
    signal.signal(signal.SIGTERM, give_up)
    signal.alarm(OVERALL_TIMEOUT)
    started = time.monotonic()
    try:
        TESTS[args.test](args)
    except h.Failure as failure:
        print(f"FAIL {args.test}: {failure}", file=sys.stderr)
        return 1
    print(f"PASS {args.test} ({time.monotonic() - started:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
