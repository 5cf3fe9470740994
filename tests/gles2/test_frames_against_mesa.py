"""The GLES 2 library (platform/gles2) against Mesa's own GL 1.1: the program's real frames, drawn
by frame_driver through each on surfaceless Mesa (llvmpipe), compared pixel by pixel.

Agreement: at least 99.9 % of the 307,200 pixels within 8 levels in every channel, and a mean
difference under 0.5 levels. Both draw the same triangles with the same single-precision
arithmetic, so what differs is rounding: about 1 to 4 % of the pixels are 1 level apart (Mesa's
fixed-function lighting and texture modulation sum in another order than the shaders), and a few
pixels on triangle edges (at most 6 seen per frame) fall on the other side of an edge whose end
points were rounded differently, so they show the neighbouring surface or the sky. The bound
leaves room for a few hundred such edge pixels; a wrong lamp, colour, texture unit or normal
moves whole faces, thousands of pixels by far more than 8 levels (the sensitivity test shows the
size of such errors with the reference's own pictures)."""

import os
import subprocess

import numpy
import pytest

from harness.pictures import Picture
from harness.program import source_dir

TOLERANCE = 8            # levels per channel
MIN_SHARE = 0.999        # of the pixels within TOLERANCE
MAX_MEAN = 0.5           # mean level difference over all channels

# Each script is one run of the driver in a new context: its frame steps, in the main loop's
# order (draw, lighting switch between frames, navigation), with pictures taken on the way;
# "recreate" makes the window and context anew as F1 does, the first context deleted.
SCRIPTS = {
    "walk": ["shot:start_first_frame", "shot:start_unlit", "lighting:on", "shot:start_lit",
             "hold:T", "steps:200", "shot:forward_lit", "hold:D", "steps:300", "shot:turned_lit",
             "lighting:off", "shot:turned_unlit", "recreate", "shot:recreated_first_frame"],
    "lamps": ["lighting:on", "hold:TF", "steps:100", "hold:T", "steps:250", "shot:lamp_post_lit",
              "hold:D", "steps:200", "shot:lightmapped_lit"],
}
SHOTS = [(script, action.split(":", 1)[1]) for script, actions in SCRIPTS.items()
         for action in actions if action.startswith("shot:")]


def driver(kind):
    path = os.environ.get(f"NIGHTWALK_FRAME_DRIVER_{kind.upper()}")
    if not path:
        pytest.fail(f"NIGHTWALK_FRAME_DRIVER_{kind.upper()} is not set (run through CTest)")
    return os.path.abspath(path)  # the drivers run in the checkout


@pytest.fixture(scope="session")
def frames(tmp_path_factory):
    """frames(kind, script, shot) -> Picture, each script run once per GL."""
    pictures = {}

    def get(kind, script, shot):
        if (kind, script) not in pictures:
            out = tmp_path_factory.mktemp(f"{kind}-{script}")
            run = subprocess.run([driver(kind), str(out)] + SCRIPTS[script], cwd=source_dir(),
                                 capture_output=True, text=True, timeout=120)
            assert run.returncode == 0, f"{kind} driver failed:\n{run.stdout}\n{run.stderr}"
            pictures[kind, script] = out
        return Picture.load(os.path.join(pictures[kind, script], shot + ".ppm"))
    return get


def agreement(a, b):
    difference = numpy.abs(a.rgb.astype(numpy.int16) - b.rgb.astype(numpy.int16))
    share = float((difference.max(axis=2) <= TOLERANCE).mean())
    return share, float(difference.mean()), int(difference.max())


@pytest.mark.parametrize("script,shot", SHOTS, ids=[shot for _, shot in SHOTS])
def test_frame_agrees_with_mesa(frames, pictures, script, shot):
    ours, mesa = frames("gles2", script, shot), frames("mesa", script, shot)
    pictures("gles2", ours)
    pictures("mesa", mesa)
    # A frame with hardly anything drawn would agree trivially.
    assert mesa.lit_fraction(0, 640, 0, 480) > 0.2, "the reference frame is nearly black"
    share, mean, largest = agreement(ours, mesa)
    print(f"{shot}: {share:.4%} of pixels within {TOLERANCE} levels, mean {mean:.3f}, max {largest}")
    assert share >= MIN_SHARE and mean < MAX_MEAN, \
        f"{shot}: only {share:.4%} within {TOLERANCE} levels (mean {mean:.3f}, max {largest})"


# Pairs of the reference's own pictures that differ in one piece of state: the lamps, the colour
# inherited from the previous frame, the camera. Each must fail the agreement bound, so the bound
# would catch an error of that kind in the library.
@pytest.mark.parametrize("first,second", [
    ("start_unlit", "start_lit"),
    ("start_first_frame", "start_unlit"),
    ("turned_lit", "turned_unlit"),
], ids=["lighting", "inherited_colour", "lighting_turned"])
def test_bound_tells_apart_one_state_change(frames, first, second):
    share, mean, _ = agreement(frames("mesa", "walk", first), frames("mesa", "walk", second))
    assert share < MIN_SHARE or mean >= MAX_MEAN, \
        f"{first} and {second} would pass as equal ({share:.4%}, mean {mean:.3f})"
