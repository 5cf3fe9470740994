"""What the start view shows, lighting, and walking with T and B."""

import os

import pytest

from harness.pictures import Picture
from harness.xdisplay import Failure
from e2e_checks import (check_like_reference, check_pixels_like_reference,
                        end_with_close_or_escape, ground_near_edge)


@pytest.mark.platforms("desktop", "browsers")
def test_start_view_shows_sky_ground_and_lighting(platform, source, pictures):
    """The start view: clear colour (black) above the far end of the ground, textured ground
    below the horizon, nothing nearer than the ground's edge; L changes the picture, and L
    again brings the unlit picture back."""
    program, window, unlit, lit = platform.start_views(source)
    pictures("unlit", unlit)
    pictures("lit", lit)
    w, hgt = unlit.width, unlit.height
    assert (w, hgt) == (640, 480), f"client area captured as {w} x {hgt}"
    for name, picture in (("unlit", unlit), ("lit", lit)):
        # Sky: the middle of the top third looks past the far end of the ground.
        sky = picture.lit_fraction(w // 3, 2 * w // 3, 0, hgt // 3)
        assert sky == 0, f"{name}: {sky:.1%} of the sky is not the clear colour"
        # The ground: just below the horizon, the middle of the picture is covered.
        ground = picture.lit_fraction(w // 3, 2 * w // 3, hgt // 2 + 10, hgt // 2 + 40)
        assert ground > 0.9, f"{name}: only {ground:.1%} of the ground band is drawn"
        edge = ground_near_edge(picture)
        assert hgt // 2 < edge < hgt - 40, \
            (f"{name}: the ground's near edge is at row {edge}, expected between the horizon "
             "and the bottom, with clear colour below it")
    values = unlit.colours(w // 3, 2 * w // 3, 7, hgt // 2 + 10, hgt // 2 + 40, 3)
    assert len(values) > 20, f"the ground shows only {len(values)} colours: no texture?"
    difference = lit.mean_abs_difference(unlit)
    assert difference > 1.0, f"L changed the picture by only {difference:.2f} on average"
    screenshots = os.path.join(source, "docs", "screenshots")
    check_like_reference(unlit, os.path.join(screenshots, "start-unlit.png"))
    check_like_reference(lit, os.path.join(screenshots, "start-lit.png"))
    if platform.pixel_share is not None:
        # Pixel by pixel too where another rasteriser draws; the lit picture must fail that
        # limit against the unlit reference, or the limit tells no change of state apart.
        shares = [check_pixels_like_reference(picture, os.path.join(screenshots, name),
                                              platform.pixel_share)
                  for picture, name in ((unlit, "start-unlit.png"), (lit, "start-lit.png"))]
        print(f"pixels within 8 levels of the native pictures: unlit {shares[0]:.2%}, "
              f"lit {shares[1]:.2%}")
        crossed = lit.share_within(Picture.load(os.path.join(screenshots, "start-unlit.png")), 8)
        assert crossed < platform.pixel_share, \
            f"the lit picture passes for the unlit one ({crossed:.2%} within 8 levels)"
    platform.hold("l")
    again = platform.settle(window, program)
    pictures("unlit-again", again)
    assert again.mean_abs_difference(unlit) < 0.01, \
        f"L again left a picture {again.mean_abs_difference(unlit):.2f} from the unlit one"
    end_with_close_or_escape(platform, program, window)


def pulse_until(platform, window, program, key, done, limit=30):
    """Holds key in short pulses, growing while nothing moves, until done(edges) is true.
    Returns the near-edge rows after each pulse."""
    edges, hold = [], 0.03
    for _ in range(limit):
        platform.hold(key, hold)
        edges.append(ground_near_edge(platform.settle(window, program)))
        if done(edges):
            return edges
        if len(edges) < 2 or edges[-1] == edges[-2]:
            hold = min(hold * 2, 0.5)
    raise Failure(f"holding {key} did not move the view as expected: edges {edges}")


@pytest.mark.platforms("desktop", "browsers")
def test_t_moves_the_eye_forward_and_b_back(platform, source):
    """At the start angle (225) T moves the eye towards -z, towards the ground's near edge,
    so that edge comes down the picture; B moves it back up."""
    program, window = platform.start_windowed(source)
    start = ground_near_edge(platform.settle(window, program))
    platform.wait_for_focus(window)
    forward = pulse_until(platform, window, program, "t", lambda e: e[-1] >= start + 15)
    steps = [start] + forward
    assert all(b >= a for a, b in zip(steps, steps[1:])), \
        f"the near edge went up while T was held: {steps}"
    back = pulse_until(platform, window, program, "b", lambda e: e[-1] <= forward[-1] - 10)
    steps = [forward[-1]] + back
    assert all(b <= a for a, b in zip(steps, steps[1:])), \
        f"the near edge went down while B was held: {steps}"
    print(f"near edge: start {start}, after T {forward}, after B {back}")
    end_with_close_or_escape(platform, program, window)
