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
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests"))
from harness import platforms, program  # noqa: E402

SCREEN = "1024x768x24"
NAMES = ("start-unlit.png", "start-lit.png")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="a build directory of nightwalk with its tests")
    parser.add_argument("--root", default=ROOT)
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "screenshots"))
    args = parser.parse_args()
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
