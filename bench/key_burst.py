#!/usr/bin/python3
"""bench/key_burst.py - a burst of key input through the real program: how long the frame loop
stalls while it drains the burst, and whether a key is left down afterwards.

  bench/key_burst.py --build build/release [--events 100000] [--binary path/to/nightwalk]

On a private Xvfb, the program starts windowed; then --events XTest events (taps of D) go to it
back to back. Printed: how long sending took, the longest time between two frames from the start
of the burst until the program had taken all of it (its answer to a ping sent behind the burst),
that time itself, and whether the picture comes to rest afterwards (a lost release leaves D down
and the view turning). The frames are counted by tests/e2e/frame_counter, preloaded."""

import argparse
import os
import signal
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))
from Xlib import X  # noqa: E402
from Xlib.ext import xtest  # noqa: E402
from harness import platforms, program  # noqa: E402
from harness.xdisplay import Failure  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="a build directory with the e2e helpers")
    parser.add_argument("--binary", help="another nightwalk than the build's")
    parser.add_argument("--events", type=int, default=100000)
    parser.add_argument("--paused", action="store_true",
                        help="stop the program (SIGSTOP) while the burst is sent and let it go on "
                             "(SIGCONT) once the server has it all: the whole burst is then waiting "
                             "at once, and the times count from SIGCONT")
    args = parser.parse_args()
    program.helpers_from_build(args.build)
    if args.binary:
        os.environ["NIGHTWALK_BINARY"] = os.path.abspath(args.binary)
    with tempfile.TemporaryDirectory() as tmp:
        platform = platforms.LinuxPlatform("1024x768x24", tmp)
        try:
            run(platform, args.events, args.paused)
        finally:
            platform.close()


def run(platform, events, paused):
    running, window = platform.start_windowed(ROOT)
    platform.settle(window, running)
    platform.wait_for_focus(window)
    samples = []            # (time, frames shown)
    sampling = threading.Event()

    def sample():
        while not sampling.is_set():
            samples.append((time.monotonic(), running.frames()))
            time.sleep(0.0005)
    sampler = threading.Thread(target=sample)
    sampler.start()
    desktop = platform.desktop
    code = desktop.keycode("d")
    if paused:
        os.kill(running.pid, signal.SIGSTOP)
    started = send_started = time.monotonic()
    for i in range(events):
        xtest.fake_input(desktop.x, X.KeyPress if i % 2 == 0 else X.KeyRelease, code)
    desktop.x.sync()
    sent = time.monotonic()
    if paused:
        time.sleep(1.0)
        started = time.monotonic()
        os.kill(running.pid, signal.SIGCONT)
        print(f"continued {running.pid}", file=sys.stderr, flush=True)
    print(f"sent in {sent - send_started:.2f} s, frames {running.frames()}", file=sys.stderr, flush=True)
    platform.desktop.sync(window, rounds=1, timeout=600)
    drained = time.monotonic()
    time.sleep(0.2)
    sampling.set()
    sampler.join()
    # The longest time without a new frame, from the start of the burst until it was taken.
    window_samples = [(at, frames) for at, frames in samples if started <= at <= drained]
    longest, last_change = 0.0, started
    last_frames = window_samples[0][1] if window_samples else None
    for at, frames in window_samples:
        if frames != last_frames:
            longest = max(longest, at - last_change)
            last_change, last_frames = at, frames
    longest = max(longest, drained - last_change)
    shown = [f for at, f in window_samples]
    try:
        first = platform.settle(window, running)
        time.sleep(1.0)
        moving = platform.capture_after_sync(window, running).mean_abs_difference(first) >= 0.5
    except Failure:
        moving = True
    print(f"{events} key events sent in {sent - send_started:.2f} s; taken by the program "
          f"{drained - started:.2f} s after the start of the burst"
          f"{' (SIGCONT)' if paused else ''}; "
          f"{(shown[-1] - shown[0]) if shown else 0} frames meanwhile, longest gap between two "
          f"frames {longest * 1000:.0f} ms; afterwards: "
          f"{'the view keeps turning (D left down)' if moving else 'at rest, no key left down'}")
    platform.quit_with_escape(running, window)


if __name__ == "__main__":
    main()
