#!/usr/bin/env python3
"""Writes the README's pictures of the start view, unlit and lit, to docs/screenshots/.

They are taken the way the end-to-end tests take theirs (the real binary on a private Xvfb,
windowed 640 x 480, L pressed for the lit one), and the tests compare the program's picture
with them, so rerun this after any change to what the scene looks like:

    tests/e2e/screenshots.py --build build/release

or `cmake --build <build dir> --target screenshots`.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nwharness as h  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCREEN = "1024x768x24"
NAMES = ("start-unlit.png", "start-lit.png")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", help="a build directory of nightwalk with its tests")
    parser.add_argument("--binary")
    parser.add_argument("--wm-standin")
    parser.add_argument("--box-logger")
    parser.add_argument("--keep-modules")
    parser.add_argument("--root", default=ROOT)
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "screenshots"))
    args = parser.parse_args()
    built = {"binary": "nightwalk", "wm_standin": "tests/e2e/wm_standin",
             "box_logger": "tests/e2e/libbox_logger.so",
             "keep_modules": "tests/e2e/libkeep_modules.so"}
    for name, path in built.items():
        if getattr(args, name) is None:
            if args.build is None:
                parser.error(f"give --build or --{name.replace('_', '-')}")
            setattr(args, name, os.path.join(args.build, path))
    helpers = {name: getattr(args, name) for name in built if name != "binary"}
    os.makedirs(args.out, exist_ok=True)
    with h.Session(SCREEN, helpers) as s:
        app, window, unlit, lit = h.capture_start_views(s, args.binary, args.root)
        s.close_request(window)
        app.wait_exit()
    for name, image in zip(NAMES, (unlit, lit)):
        path = os.path.join(args.out, name)
        image.save_png(path)
        print(f"wrote {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
