#!/usr/bin/env python3
"""End-to-end tests of the real nightwalk binary on a private Xvfb (no window manager).

Usage: e2e_tests.py --binary B --root R --wm-standin C --box-logger L TEST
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


def quit_with_escape(s, app, window):
    h.wait_for_focus(s, window)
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

        h.wait_for_focus(s, windowed)
        s.hold("F1")
        full = s.wait_window(h.TITLE, app=app, exclude=(windowed,))
        check(not s.window_exists(windowed), "the windowed window survived the switch")
        check(s.root_size() == (640, 480), "the screen changed size")
        check_window_at_origin(s, full, 640, 480, decorated=False)
        in_full = h.settle(s, full, app)
        check(in_full.mean_abs_difference(before) < 3,
              "the full-screen picture differs from the windowed one of the same view")

        h.wait_for_focus(s, full)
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


# --- the picture -------------------------------------------------------------------------------

def lit_fraction(image, x0, x1, y0, y1, threshold=8):
    """Share of the pixels in [x0, x1) x [y0, y1) with a channel above threshold."""
    lit = 0
    for y in range(y0, y1):
        row = image.row(y)[x0 * 3:x1 * 3]
        lit += sum(1 for i in range(0, len(row), 3) if max(row[i:i + 3]) > threshold)
    return lit / ((x1 - x0) * (y1 - y0))


def ground_near_edge(image):
    """The lowest row of the central columns that shows anything: where the ground ends
    nearest to the eye. Nothing of the scene lies between the eye and that edge at the start,
    so the rows below it are clear colour."""
    x0, x1 = image.width // 3, 2 * image.width // 3
    for y in range(image.height - 1, -1, -1):
        if lit_fraction(image, x0, x1, y, y + 1) > 0.5:
            return y
    return -1


def check_like_reference(root, image, name):
    """Compares block averages with the README picture (docs/screenshots), within what
    different Mesa versions' rasterisation can move."""
    reference = h.Image.load(os.path.join(root, "docs", "screenshots", name))
    ours, theirs = image.downscaled(32, 24), reference.downscaled(32, 24)
    mean = ours.mean_abs_difference(theirs)
    worst = max(abs(a - b) for a, b in zip(ours.data, theirs.data))
    # Lit against unlit differ by a mean of 1.45 and up to 21 in a block: these limits see
    # that, and leave room for an edge a pixel or two away or slightly different filtering.
    check(mean < 0.5 and worst < 12,
          f"the picture differs from docs/screenshots/{name} (mean {mean:.2f}, worst block "
          f"{worst}); if the scene changed on purpose, rerun tests/e2e/screenshots.py")


@test
def start_view_shows_sky_ground_and_lighting(args):
    """The start view: clear colour (black) above the far end of the ground, textured ground
    below the horizon, nothing nearer than the ground's edge; L changes the picture."""
    with h.Session("1024x768x24", args.helpers) as s:
        app, window, unlit, lit = h.capture_start_views(s, args.binary, args.root)
        w, hgt = unlit.width, unlit.height
        check((w, hgt) == (640, 480), f"client area captured as {w} x {hgt}")
        for name, image in (("unlit", unlit), ("lit", lit)):
            # Sky: the middle of the top third looks past the far end of the ground.
            sky = lit_fraction(image, w // 3, 2 * w // 3, 0, hgt // 3)
            check(sky == 0, f"{name}: {sky:.1%} of the sky is not the clear colour")
            # The ground: just below the horizon, the middle of the picture is covered.
            ground = lit_fraction(image, w // 3, 2 * w // 3, hgt // 2 + 10, hgt // 2 + 40)
            check(ground > 0.9, f"{name}: only {ground:.1%} of the ground band is drawn")
            edge = ground_near_edge(image)
            check(hgt // 2 < edge < hgt - 40,
                  f"{name}: the ground's near edge is at row {edge}, expected between the "
                  "horizon and the bottom, with clear colour below it")
        values = {unlit.pixel(x, y) for x in range(w // 3, 2 * w // 3, 7)
                  for y in range(hgt // 2 + 10, hgt // 2 + 40, 3)}
        check(len(values) > 20, f"the ground shows only {len(values)} colours: no texture?")
        difference = lit.mean_abs_difference(unlit)
        check(difference > 1.0, f"L changed the picture by only {difference:.2f} on average")
        check_like_reference(args.root, unlit, "start-unlit.png")
        check_like_reference(args.root, lit, "start-lit.png")
        s.close_request(window)
        check(app.wait_exit() == 0, "exit code after the close request")


def pulse_until(s, window, app, key, done, limit=30):
    """Holds key in short pulses, growing while nothing moves, until done(edges) is true.
    Returns the near-edge rows after each pulse."""
    edges, hold = [], 0.03
    for _ in range(limit):
        s.hold(key, hold)
        edges.append(ground_near_edge(h.settle(s, window, app)))
        if done(edges):
            return edges
        if len(edges) < 2 or edges[-1] == edges[-2]:
            hold = min(hold * 2, 0.5)
    raise h.Failure(f"holding {key} did not move the view as expected: edges {edges}")


@test
def t_moves_the_eye_forward_and_b_back(args):
    """At the start angle (225) T moves the eye towards -z, towards the ground's near edge,
    so that edge comes down the picture; B moves it back up."""
    with h.Session("1024x768x24", args.helpers) as s:
        app, window = h.start_windowed(s, args.binary, args.root)
        start = ground_near_edge(h.settle(s, window, app))
        h.wait_for_focus(s, window)
        forward = pulse_until(s, window, app, "t", lambda e: e[-1] >= start + 15)
        steps = [start] + forward
        check(all(b >= a for a, b in zip(steps, steps[1:])),
              f"the near edge went up while T was held: {steps}")
        back = pulse_until(s, window, app, "b", lambda e: e[-1] <= forward[-1] - 10)
        steps = [forward[-1]] + back
        check(all(b <= a for a, b in zip(steps, steps[1:])),
              f"the near edge went down while B was held: {steps}")
        print(f"near edge: start {start}, after T {forward}, after B {back}")
        s.close_request(window)
        check(app.wait_exit() == 0, "exit code after the close request")


# --- held keys across a switch ----------------------------------------------------------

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


@test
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


# --- driver -----------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--wm-standin", required=True)
    parser.add_argument("--box-logger", required=True)
    parser.add_argument("--keep-modules", required=True)
    parser.add_argument("test", choices=sorted(TESTS))
    args = parser.parse_args()
    args.helpers = {"wm_standin": args.wm_standin, "box_logger": args.box_logger,
                    "keep_modules": args.keep_modules}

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
