#!/usr/bin/env python3
"""Writes the README's pictures of the start view, unlit and lit, to docs/screenshots/.

They are taken the way the end-to-end tests take theirs (the real binary on a private Xvfb,
windowed 640 x 480, L pressed for the lit one), and the tests compare the program's picture
with them, so rerun this after any change to what the scene looks like:

    tests/e2e/screenshots.py --binary build/nightwalk --wm-standin build/tests/e2e/wm_standin \
        --box-logger build/tests/e2e/libbox_logger.so

(or `cmake --build <build dir> --target screenshots`).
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
    parser.add_argument("--binary", required=True)
    parser.add_argument("--root", default=ROOT)
    parser.add_argument("--wm-standin", required=True)
    parser.add_argument("--box-logger", required=True)
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "screenshots"))
    args = parser.parse_args()
    helpers = {"wm_standin": args.wm_standin, "box_logger": args.box_logger}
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
