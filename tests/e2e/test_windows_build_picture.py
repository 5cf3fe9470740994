"""The Windows build under Wine draws the Linux build's picture: the full-screen start view of
both on the same 640x480x16 screen.

Full screen, because a windowed 16-bit Wine window shows wrong colours on Xvfb (a Wine/Xvfb
fault, not the program's). Both builds draw with the same Mesa, but not through the same pixel
format code: measured, 874 of the 307,200 pixels differ (by up to 74 levels in one channel), all
along polygon edges and the seams of the slanted walls' textures, and no 32 x 32 block's mean
moves by more than 1.1 levels. The tolerance keeps room for that and fails on what a real fault
does: a missing or misplaced texture, other lighting, swapped colour channels, a shifted view or
another projection change thousands of pixels and block means by tens of levels.
"""

import numpy

from harness.platforms import START

SCREEN = "640x480x16"
MOST_DIFFERING = 3072        # 1 % of the picture
WORST_BLOCK_MEAN = 4.0       # levels, per channel, 32 x 32 blocks


def full_screen_start_view(platform, source):
    program = platform.start(source)
    platform.answer(program, START, "yes")
    window = platform.wait_window(program)
    view = platform.settle(window, program)
    assert platform.quit_with_escape(program, window) == 27, "exit code after Escape"
    platform.stop_programs()
    return view


def test_wine_shows_the_linux_builds_start_view(platform_pool, source, pictures):
    linux = full_screen_start_view(platform_pool("linux", SCREEN), source)
    windows = full_screen_start_view(platform_pool("wine", SCREEN), source)
    pictures("linux", linux)
    pictures("wine", windows)
    assert (windows.width, windows.height) == (640, 480)
    differing = int((linux.rgb != windows.rgb).any(axis=2).sum())
    blocks = numpy.abs(linux.downscaled(20, 15).rgb.astype(float)
                       - windows.downscaled(20, 15).rgb.astype(float)).max()
    print(f"start view, Linux against Wine: {differing} of {640 * 480} pixels differ; "
          f"worst 32 x 32 block mean {blocks:.1f} levels")
    assert differing <= MOST_DIFFERING, f"{differing} pixels differ (at most {MOST_DIFFERING})"
    assert blocks <= WORST_BLOCK_MEAN, f"a block's mean differs by {blocks:.1f} levels"
