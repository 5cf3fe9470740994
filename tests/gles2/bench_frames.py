#!/usr/bin/env python3
"""Frame rate of the program's frame drawn through the GLES 2 library beside Mesa's own GL 1.1,
both on surfaceless Mesa (llvmpipe) at 640 x 480: a benchmark, not a test.

Each run is one frame driver process: start-up, 50 frame steps to warm up, then N timed frame
steps with T held (each finished with glFinish, as a buffer swap would wait). Runs alternate
between the two GLs so that the machine's load falls on both alike; the figures are medians.

Usage: tests/gles2/bench_frames.py [--build build/release] [--runs 5] [--steps 500]
"""

import argparse
import os
import statistics
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def fps(driver, lit, steps):
    actions = (["lighting:on"] if lit else []) + ["hold:T", "steps:50", f"time:{steps}"]
    with tempfile.TemporaryDirectory() as out:
        run = subprocess.run([driver, out] + actions, cwd=ROOT, capture_output=True, text=True,
                             check=True, env=dict(os.environ, LP_NUM_THREADS="2"))
    return float(run.stdout.split("fps")[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--steps", type=int, default=500)
    args = parser.parse_args()
    drivers = {kind: os.path.join(args.build, "tests", "gles2", f"frame_driver_{kind}")
               for kind in ("gles2", "mesa")}
    for lit in (False, True):
        rates = {kind: [] for kind in drivers}
        for _ in range(args.runs):
            for kind, driver in drivers.items():
                rates[kind].append(fps(driver, lit, args.steps))
        medians = {kind: statistics.median(values) for kind, values in rates.items()}
        ratio = statistics.median(g / m for g, m in zip(rates["gles2"], rates["mesa"]))
        print(f"lighting {'on ' if lit else 'off'}: GLES 2 library {medians['gles2']:.1f} fps "
              f"(min {min(rates['gles2']):.1f}, max {max(rates['gles2']):.1f}), Mesa GL 1.1 "
              f"{medians['mesa']:.1f} fps (min {min(rates['mesa']):.1f}, max {max(rates['mesa']):.1f}); "
              f"library / Mesa, median of run pairs: {ratio:.2f}")


if __name__ == "__main__":
    main()
