#!/usr/bin/env python3
"""Runs the real program with each file of one bmpsuite folder as data/wall.bmp.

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

usage: bmpsuite_test.py --binary B --data D --suite S [--workers N] --helper NAME=PATH ...
(the end-to-end harness's helpers, built in tests/e2e: wm_standin, box_logger, ...)
"""

import argparse
import concurrent.futures
import glob
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import nwharness as h  # noqa: E402

WALL = "data/wall.bmp"
OTHER_IMAGES = ("boden", "wand", "light3")
# The program's exit status when an image cannot be loaded.
LOAD_FAILURE = 1


def header_byte(data, offset):
    # A read past the end of the file gives the stream's end-of-file value.
    return data[offset] if offset < len(data) else -1


def u32le(data, offset):
    total = sum(header_byte(data, offset + i) << (8 * i) for i in range(4))
    return total & 0xFFFFFFFF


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


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run_file(session, binary, data_dir, bmp):
    """Runs the program on one file; returns 'accepted' or 'refused', raises h.Failure."""
    wall_lines, accepted = expected_load(read(bmp), WALL)
    with tempfile.TemporaryDirectory(prefix="nightwalk-bmpsuite-") as cwd:
        os.mkdir(os.path.join(cwd, "data"))
        os.symlink(os.path.abspath(bmp), os.path.join(cwd, WALL))
        expected = wall_lines
        for name in OTHER_IMAGES:
            source = os.path.join(data_dir, name + ".bmp")
            os.symlink(source, os.path.join(cwd, "data", name + ".bmp"))
            if accepted:
                expected += expected_load(read(source), f"data/{name}.bmp")[0]
        app = session.start(binary, cwd)
        try:
            app.answer_box(h.START_CAPTION, h.START_TEXT, "Escape")
            if accepted:
                window = session.wait_window(h.TITLE, app=app)
                # Standard output goes to a file, so its lines are checked after the exit.
                session.focus(window)
                session.keydown("Escape")      # held until the program ends
            try:
                code = app.wait_exit()
            finally:
                if accepted:
                    session.keyup("Escape")
            out = app.stdout()
            h.check(out == expected, f"stdout {out!r}, expected {expected!r}")
            if accepted:
                h.check(not session.window_exists(window), "the window is still there after Esc")
            else:
                h.check(code == LOAD_FAILURE, f"exit status {code}, expected {LOAD_FAILURE}")
        finally:
            app.kill()
    return "accepted" if accepted else "refused"


def worker(files, binary, data_dir, helpers, results):
    with h.Session("1024x768x24", helpers) as session:
        for bmp in files:
            try:
                results[bmp] = run_file(session, binary, data_dir, bmp)
            except h.Failure as failure:
                results[bmp] = failure


def main():
    parser = argparse.ArgumentParser()
    for option in ("--binary", "--data", "--suite"):
        parser.add_argument(option, required=True)
    parser.add_argument("--workers", type=int, default=3)
    parser.add_argument("--helper", action="append", default=[], metavar="NAME=PATH")
    args = parser.parse_args()
    binary, data_dir, suite_dir = args.binary, os.path.abspath(args.data), args.suite
    helpers = dict(helper.split("=", 1) for helper in args.helper)
    workers = args.workers
    files = sorted(glob.glob(os.path.join(suite_dir, "*.bmp")))
    if not files:
        print(f"FAILED: no BMP files in {suite_dir} (the bmpsuite corpus is expected in "
              "../shared/bmpsuite beside the repository)", file=sys.stderr)
        return 1
    results = {}
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        jobs = [pool.submit(worker, files[i::workers], binary, data_dir, helpers, results)
                for i in range(workers)]
        for job in jobs:
            job.result()
    failures = {f: r for f, r in results.items() if isinstance(r, h.Failure)}
    for bmp, failure in sorted(failures.items()):
        print(f"FAILED {os.path.basename(bmp)}: {failure}", file=sys.stderr)
    accepted = sum(1 for r in results.values() if r == "accepted")
    refused = sum(1 for r in results.values() if r == "refused")
    print(f"{suite_dir}: {len(files)} files tried: {accepted} accepted and run to Esc, "
          f"{refused} refused as expected, {len(failures)} failed")
    return 1 if failures or len(results) != len(files) else 0


if __name__ == "__main__":
    sys.exit(main())
