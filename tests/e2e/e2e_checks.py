"""Checks and measures shared by the end-to-end scenarios (tests/e2e/test_*.py)."""

import os

from harness.pictures import Picture


def check_window_at_origin(platform, window, width, height, decorated):
    """The window (its frame, where a window manager draws one) at (0, 0), the client area
    width x height."""
    x, y, w, h = platform.geometry(window)
    left, top = platform.frame_offset(window)
    x, y = x - left, y - top
    slack = platform.origin_slack if decorated else 0
    assert abs(x) <= slack and abs(y) <= slack and (w, h) == (width, height), \
        (f"window at {(x, y)} size {(w, h)}, expected (0, 0) (within {slack}) "
         f"size {(width, height)}")
    assert platform.decorated(window) == decorated, \
        f"window {'without' if decorated else 'with'} a frame request, expected the opposite"


def ground_near_edge(picture):
    """The lowest row of the central columns that shows anything: where the ground ends
    nearest to the eye. Nothing of the scene lies between the eye and that edge at the start,
    so the rows below it are clear colour."""
    x0, x1 = picture.width // 3, 2 * picture.width // 3
    for y in range(picture.height - 1, -1, -1):
        if picture.lit_fraction(x0, x1, y, y + 1) > 0.5:
            return y
    return -1


def end_with_close_or_escape(platform, program, window):
    """The close button where the platform's windows have one (status 0), else Escape (27)."""
    if platform.close_button:
        platform.close_request(window)
        assert platform.wait_exit(program) == 0, "exit code after the close request"
    else:
        assert platform.quit_with_escape(program, window) == 27, "exit code after Escape"


def check_pixels_like_reference(picture, reference_path, share):
    """At least share of the pixels within 8 levels of a README picture: where another
    rasteriser draws (a browser's WebGL), edges of polygons a pixel apart, texels at the ends
    of a filtering step and per-vertex lighting rounded in another order move single pixels a
    little (measured: 99.8 % within 8 levels). Returns the share found."""
    reference = Picture.load(reference_path)
    found = picture.share_within(reference, 8)
    assert found >= share, \
        f"only {found:.2%} of the pixels are within 8 levels of {reference_path}"
    return found


def check_like_reference(picture, reference_path):
    """Compares block averages with a README picture (docs/screenshots), within what
    different Mesa versions' rasterisation can move."""
    reference = Picture.load(reference_path)
    ours, theirs = picture.downscaled(32, 24), reference.downscaled(32, 24)
    mean = ours.mean_abs_difference(theirs)
    worst = ours.max_abs_difference(theirs)
    # Lit against unlit differ by a mean of 1.45 and up to 21 in a block: these limits see
    # that, and leave room for an edge a pixel or two away or slightly different filtering.
    assert mean < 0.5 and worst < 12, \
        (f"the picture differs from {reference_path} (mean {mean:.2f}, worst block {worst}); "
         "if the scene changed on purpose, rerun tests/e2e/screenshots.py")


def process_state(pid):
    """The state letter of /proc/<pid>/stat: "T" when stopped, "Z" when ended and not waited for."""
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def session_processes(session):
    """Pids of the processes still in the program's session (it is started in its own)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[3]) == session and fields[0] != "Z":
            found.append(int(entry))
    return found
