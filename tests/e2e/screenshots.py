#!/usr/bin/python3
"""Writes the README's pictures of the start view, unlit and lit, to docs/screenshots/.

They are taken the way the end-to-end tests take theirs (the Linux build on a private Xvfb,
windowed 640 x 480, L pressed for the lit one), and the tests compare the program's picture
with them, so rerun this after any change to what the scene looks like:

    tests/e2e/screenshots.py --build build/release

or `cmake --build <build dir> --target screenshots`.
"""

import argparse
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests"))
from harness import platforms, program  # noqa: E402

SCREEN = "1024x768x24"
NAMES = ("start-unlit.png", "start-lit.png")
# The program and the helpers preloaded into it, by CMake target and helper variable.
NEEDED = {"nightwalk": "NIGHTWALK_BINARY", "box_logger": "NIGHTWALK_BOX_LOGGER",
          "frame_counter": "NIGHTWALK_FRAME_COUNTER", "keep_modules": "NIGHTWALK_KEEP_MODULES"}


def build_what_is_missing(build):
    """Builds the program and its helpers in build when one is missing; returns an error or None."""
    missing = [target for target, variable in NEEDED.items()
               if not os.path.exists(os.path.join(build, program.HELPERS[variable]))]
    if not missing:
        return None
    configure = (f"cmake -S {os.path.relpath(ROOT)} -B {build} -DCMAKE_BUILD_TYPE=Release "
                 "-DBUILD_TESTING=ON")
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            with_tests = "BUILD_TESTING:BOOL=ON\n" in f.read()
    except OSError:
        return f"{build} is no build directory; make one first: {configure}"
    if not with_tests:
        return f"{build} is configured without the tests' helpers; first: {configure}"
    print(f"building {', '.join(missing)} in {build}", flush=True)
    if subprocess.run(["cmake", "--build", build, "--target", *missing]).returncode != 0:
        return f"building {', '.join(missing)} in {build} failed"
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="a build directory of nightwalk with its tests")
    parser.add_argument("--root", default=ROOT)
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "screenshots"))
    args = parser.parse_args()
    error = build_what_is_missing(args.build)
    if error:
        print(f"screenshots.py: {error}", file=sys.stderr)
        return 2
    program.helpers_from_build(args.build)
    os.makedirs(args.out, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="nightwalk-screenshots-") as tmp:
        linux = platforms.LinuxPlatform(SCREEN, tmp)
        try:
            run, window, unlit, lit = linux.start_views(args.root)
            linux.close_request(window)
            linux.wait_exit(run)
        finally:
            linux.close()
    for name, picture in zip(NAMES, (unlit, lit)):
        path = os.path.join(args.out, name)
        picture.save_png(path)
        print(f"wrote {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
