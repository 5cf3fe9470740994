#!/usr/bin/env python3
"""Installs the build into a temporary prefix and runs the installed launcher on a private Xvfb.

Checks the installed layout and desktop entry, then starts the program twice from an unrelated
folder: once through the desktop entry's command, once through the launcher after the whole
prefix has been moved, which only works if the launcher finds everything relative to itself.
Each run must load the four images from prefix/share/nightwalk/data, reach the main loop and end
cleanly on Esc.

usage: install_test.py --build B --source S --helper NAME=PATH ...
(the end-to-end harness's helpers, built in tests/e2e: wm_standin, box_logger, ...)
"""

import argparse
import os
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import nwharness as h  # noqa: E402

IMAGES = ("wall", "boden", "wand", "light3")


def image_lines(data_dir):
    """The eight lines the program prints for four good images: width, then height, of each."""
    lines = []
    for name in IMAGES:
        with open(os.path.join(data_dir, name + ".bmp"), "rb") as f:
            header = f.read(26)
        width = int.from_bytes(header[18:22], "little")
        height = int.from_bytes(header[22:26], "little")
        lines += [f"Width of data/{name}.bmp: {width}\n", f"Height of data/{name}.bmp: {height}\n"]
    return "".join(lines)


def desktop_entry(path):
    entry = {}
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    h.check(lines and lines[0] == "[Desktop Entry]", "the desktop entry has no [Desktop Entry] group")
    for line in lines[1:]:
        if line and not line.startswith("#"):
            key, _, value = line.partition("=")
            entry[key] = value
    return entry


def check_layout(prefix, source_dir):
    for program in ("bin/nightwalk", "lib/nightwalk/nightwalk"):
        path = os.path.join(prefix, program)
        h.check(os.path.isfile(path) and os.access(path, os.X_OK), f"{program} is not installed")
    for name in IMAGES:
        installed = os.path.join(prefix, "share/nightwalk/data", name + ".bmp")
        h.check(os.path.isfile(installed), f"{name}.bmp is not installed")
        with open(installed, "rb") as a, open(os.path.join(source_dir, "data", name + ".bmp"), "rb") as b:
            h.check(a.read() == b.read(), f"the installed {name}.bmp differs from data/")
    entry = desktop_entry(os.path.join(prefix, "share/applications/nightwalk.desktop"))
    h.check(entry.get("Type") == "Application", "the desktop entry is not an application")
    h.check(entry.get("Name") == "nightwalk", f"desktop entry name {entry.get('Name')!r}")
    h.check(entry.get("Terminal") == "false", "the desktop entry asks for a terminal")
    return shlex.split(entry.get("Exec", ""))


def run_once(session, command, elsewhere, prefix, expected_stdout):
    """Starts command from the folder elsewhere, answers No, checks where the program runs and
    what it printed, quits with Esc."""
    app, window = h.start_windowed(session, command, elsewhere)
    # The launcher execs the program: same process, now the installed binary in the images' folder.
    pid = app.proc.pid
    h.check(os.path.realpath(f"/proc/{pid}/exe") == os.path.realpath(
        os.path.join(prefix, "lib/nightwalk/nightwalk")), "the running program is not the installed one")
    h.check(os.path.realpath(f"/proc/{pid}/cwd") == os.path.realpath(
        os.path.join(prefix, "share/nightwalk")), "the program does not run in share/nightwalk")
    session.focus(window)
    session.keydown("Escape")      # held until the program ends, so a frame step sees it
    try:
        code = app.wait_exit()
    finally:
        session.keyup("Escape")
    h.check(not session.window_exists(window), "the window is still there after Esc")
    h.check(app.stdout() == expected_stdout, f"stdout {app.stdout()!r}, expected {expected_stdout!r}")
    return code


def main():
    parser = argparse.ArgumentParser()
    for option in ("--build", "--source"):
        parser.add_argument(option, required=True)
    parser.add_argument("--helper", action="append", default=[], metavar="NAME=PATH")
    args = parser.parse_args()
    build_dir, source_dir = args.build, args.source
    helpers = dict(helper.split("=", 1) for helper in args.helper)
    expected_stdout = image_lines(os.path.join(source_dir, "data"))
    with tempfile.TemporaryDirectory(prefix="nightwalk-install-") as tmp:
        prefix = os.path.join(tmp, "first prefix")   # a space, as in many users' folders
        subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix], check=True,
                       stdout=subprocess.DEVNULL)
        command = check_layout(prefix, source_dir)
        h.check(command == [os.path.join(prefix, "bin/nightwalk")],
                f"the desktop entry runs {command}, not the installed launcher")
        elsewhere = os.path.join(tmp, "elsewhere")
        os.mkdir(elsewhere)
        with h.Session("1024x768x24", helpers) as session:
            code = run_once(session, command[0], elsewhere, prefix, expected_stdout)
            moved = os.path.join(tmp, "moved")
            os.rename(prefix, moved)
            moved_code = run_once(session, os.path.join(moved, "bin/nightwalk"), elsewhere, moved,
                                  expected_stdout)
    print(f"installed, started twice from another folder; exit codes after Esc {code}, {moved_code}")


if __name__ == "__main__":
    try:
        main()
    except h.Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
