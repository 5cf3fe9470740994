"""The real program with one BMP file as data/wall.bmp: our generated corpus (make_bmps.py)
and, where present, every file of the bmpsuite corpus (NIGHTWALK_BMPSUITE, set by CTest from
the cache variable NIGHTWALK_BMPSUITE_DIR; by default ../shared/bmpsuite beside the checkout).

For every file the expected standard output and exit status are worked out here from the file's
header bytes, by the reader's rules (fields at fixed offsets, a missing byte read as -1, pixel data
from offset 54, width x height x 3 bytes without row fill):
  - the width and height lines always come first;
  - planes (offset 26) other than 1, then bits per pixel (offset 28) other than 24, are refused;
  - a block above 4294967295 bytes is refused as too large;
  - an empty block, or fewer than width x height x 3 bytes after offset 54, is a failed read;
and each refusal ends the program with status 1 after its line. An accepted file is followed by
the other three images' lines, and the program must then reach its main loop and end on Esc.
The program must never crash, hang or report a sanitizer error.
"""

import glob
import os

import pytest

from harness.platforms import IMAGES, START, size_lines, working_folder
from harness.program import source_dir
import make_bmps

WALL = "data/wall.bmp"
# The program's exit status when an image cannot be loaded.
LOAD_FAILURE = 1


def bmpsuite_dir():
    return os.environ.get("NIGHTWALK_BMPSUITE") or os.path.join(
        os.path.dirname(source_dir()), "shared", "bmpsuite")


def cases():
    generated = [pytest.param(("generated", name), id=f"generated/{name}")
                 for name in sorted(make_bmps.corpus())]
    suite = bmpsuite_dir()
    files = sorted(glob.glob(os.path.join(suite, "*", "*.bmp")))
    if files:
        found = [pytest.param(("bmpsuite", path), marks=pytest.mark.bmpsuite,
                              id="bmpsuite/" + os.path.relpath(path, suite)) for path in files]
    else:
        found = [pytest.param(None, marks=[pytest.mark.bmpsuite, pytest.mark.skip(
            reason=f"the bmpsuite corpus is not at {suite} (set NIGHTWALK_BMPSUITE_DIR)")],
            id="bmpsuite-absent")]
    return generated + found


def header_byte(data, offset):
    # A read past the end of the file gives the stream's end-of-file value.
    return data[offset] if offset < len(data) else -1


def u32le(data, offset):
    return sum(header_byte(data, offset + i) << (8 * i) for i in range(4)) & 0xFFFFFFFF


def u16le(data, offset):
    return (header_byte(data, offset) + header_byte(data, offset + 1) * 256) & 0xFFFF


def expected_load(data, path):
    """(lines printed, accepted) for a file of these bytes read from path."""
    width, height = u32le(data, 18), u32le(data, 22)
    lines = f"Width of {path}: {width}\nHeight of {path}: {height}\n"
    planes, bits = u16le(data, 26), u16le(data, 28)
    if planes != 1:
        return lines + f"Planes from {path} is not 1: {planes}\n", False
    if bits != 24:
        return lines + f"Bpp from {path} is not 24: {bits}\n", False
    block = width * height * 3
    if block > 0xFFFFFFFF:
        return lines + f"Image in {path} is too large: {width} x {height} pixels\n", False
    if block == 0 or len(data) - 54 < block:
        return lines + f"Error reading image data from {path}.\n", False
    return lines, True


@pytest.mark.platforms("linux")
@pytest.mark.parametrize("case", cases())
def test_bmp_file_as_wall_gives_the_readers_result(shared_platform, tmp_path, case):
    platform = shared_platform
    kind, name = case
    if kind == "generated":
        bmp = str(tmp_path / os.path.basename(name))
        with open(bmp, "wb") as f:
            f.write(make_bmps.corpus()[name])
    else:
        bmp = name
    with open(bmp, "rb") as f:
        expected, accepted = expected_load(f.read(), WALL)
    source = source_dir()
    folder = working_folder(str(tmp_path / "work"), replace={WALL: bmp}, root=source)
    if accepted:
        expected += "".join(size_lines(source, p) for p in IMAGES if p != WALL)
    program = platform.start(folder)
    platform.answer(program, START, "no")
    if accepted:
        window = platform.wait_window(program)
        # Standard output goes to a file, so its lines are checked after the exit.
        platform.desktop.focus(window)
        code = platform.quit_with_escape(program, window)
        assert platform.window_gone(window), "the window is still there after Esc"
    else:
        code = platform.wait_exit(program)
    assert program.stdout() == expected
    if not accepted:
        assert code == LOAD_FAILURE, f"exit status {code}, expected {LOAD_FAILURE}"
