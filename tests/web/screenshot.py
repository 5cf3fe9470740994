#!/usr/bin/env python3
"""Writes the README's picture of the page in headless Chromium, as the browser tests open it
(tests/harness/browser.py): the start view (No at the start question), with the status line and
the log below it. Needs the npm packages of web/ (scripts/setup test runs npm ci there) and
Chromium.

  tests/web/screenshot.py --build build/web                 writes build/web/web-chromium.png
  tests/web/screenshot.py --build build/web --out docs/screenshots/web-chromium.png
"""

import argparse
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from harness import browser, platforms  # noqa: E402
from harness.xdisplay import Failure  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/web")
    parser.add_argument("--out", help="the picture's file (default: web-chromium.png in the build)")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    # The committed picture is replaced only when asked for with --out.
    out = os.path.abspath(args.out or os.path.join(build, "web-chromium.png"))
    if not os.path.exists(os.path.join(build, "nightwalk.html")):
        raise Failure(f"{build}/nightwalk.html is missing: build the web version first (scripts/web builds it)")
    missing = browser.ChromiumPlatform.engine_missing()
    if missing:
        raise Failure(missing)
    with tempfile.TemporaryDirectory(prefix="nightwalk-screenshot.") as tmp:
        os.environ["NIGHTWALK_WEB_BUILD"] = build
        # The viewport of the README's picture: the page's canvas, status line and log.
        platform = browser.ChromiumPlatform("672x720x24", tmp)
        try:
            program = platform.start(ROOT)
            platform.answer(program, platforms.START, "no")
            program.wait_frames(0, "the page's first frames", count=10)
            with open(out, "wb") as picture:
                picture.write(program.page.screenshot("html"))
        finally:
            platform.close()
    print(f"wrote {out}")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"screenshot.py: {failure}", file=sys.stderr)
        sys.exit(1)
