#!/usr/bin/env python3
"""Runs nightwalk's frame-rate benchmark on private Xvfb servers and prints the table.

Every figure comes from separate processes, interleaved round by round so that a noisy machine
slows all of them alike: nightwalk's own frame step (bench/program_hooks.cpp drives the real
binary), the same frame's GL calls replayed by a bare loop and from a display list
(bench/bare_loop.cpp, from a list recorded by bench/record_shim.cpp), an empty frame through
platform/ and through bare SDL2, start-up and F1 times, peak memory, three window sizes, and the
CPU instructions per frame of our own code under callgrind (exact, so it repeats); start-up and
the F1 switches beside a bare SDL2 program doing the same work (bench_bare_loop startup: window
and context with the layer's flags, the recorded calls up to the first swap), timed, also under
openbox and with an empty Mesa shader cache (a machine's first run), and counted by callgrind on
exactly those spans. The last table printed is the README's Speed table, with the run's date,
machine and load: its rows are those of ROWS marked for it, with their labels and units.
The X servers come from the end-to-end harness (tests/harness); the binaries from the
environment variables CTest sets (NIGHTWALK_BENCH_*), or from --build.
"""

import argparse
import dataclasses
import datetime
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))
from harness import program, xdisplay  # noqa: E402

# The benchmark's binaries, by the variables that name them.
BINARIES = {"program": "NIGHTWALK_BENCH_PROGRAM", "record": "NIGHTWALK_BENCH_RECORD",
            "bare": "NIGHTWALK_BENCH_BARE", "layer": "NIGHTWALK_BENCH_LAYER"}
SIZES = [(640, 480), (1280, 960), (1920, 1080)]


class BenchError(Exception):
    pass


def xvfb(width, height, depth=16):
    """A private X server from the harness (Xvfb with -displayfd)."""
    try:
        return xdisplay.XServer(f"{width}x{height}x{depth}")
    except xdisplay.Failure as failure:
        raise BenchError(str(failure)) from None


class WindowManager:
    """openbox on a display, until stop(): the window manager F1 is timed under too."""

    def __init__(self, display):
        from Xlib import display as xlib_display
        self.process = subprocess.Popen(["openbox", "--sm-disable"], env=dict(os.environ, DISPLAY=display),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        connection = xlib_display.Display(display)
        check = connection.intern_atom("_NET_SUPPORTING_WM_CHECK")
        deadline = time.monotonic() + 20
        while connection.screen().root.get_full_property(check, 0) is None:
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise BenchError("openbox did not start")
            time.sleep(0.05)
        connection.close()

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(10)


def run(command, display, root, env_extra, timeout=120):
    """Runs one benchmark process; returns its result lines (bench/result_line.h) as dicts."""
    env = dict(os.environ, DISPLAY=display)
    env.update({key: str(value) for key, value in env_extra.items()})
    result = subprocess.run(command, cwd=root, env=env, capture_output=True, text=True, timeout=timeout)
    lines = [json.loads(line[len("NWBENCH "):]) for line in result.stdout.splitlines() if line.startswith("NWBENCH ")]
    if result.returncode != 0 or not lines:
        raise BenchError(f"{' '.join(command)} failed ({result.returncode}):\n{result.stderr[-2000:]}")
    for line in result.stderr.splitlines():
        if line.startswith("bench:"):
            raise BenchError(f"{' '.join(command)}: {line}")
    return lines


def fps_of(lines, label):
    """A segment's figures: mean fps, fps of the median frame, main-thread and process CPU ms per frame."""
    for line in results_of(lines, "fps"):
        if line["segment"] == label:
            return {"mean": line["mean_fps"], "fps": line["median_fps"], "thread": line["thread_ms"],
                    "process": line["process_ms"]}
    raise BenchError(f"no fps {label} in {lines}")


def results_of(lines, figure):
    """The result lines of one figure, in the order written."""
    return [line for line in lines if line["figure"] == figure]


def result_of(lines, figure, field):
    """One field of a figure written once."""
    found = results_of(lines, figure)
    if not found:
        raise BenchError(f"no {figure} in {lines}")
    return found[0][field]


def f1_of(lines):
    return [line["ms"] for line in results_of(lines, "f1_ms")]


class Figures:
    """Each figure's samples (one a round) and the figures measured once (info), by key. Every key
    is written out whole where its figure is filed and in ROWS, where it is read."""

    def __init__(self):
        self.samples = {}
        self.info = {}

    def add(self, key, value):
        self.samples.setdefault(key, []).append(value)

    def add_segment(self, fps_key, cpu_key, segment):
        """A segment's fps of its median frame, and its main thread's CPU ms per frame."""
        self.add(fps_key, segment["fps"])
        self.add(cpu_key, segment["thread"])

    def add_neighbour_ratios(self, ratio_key, cpu_key, segments, measured_side):
        """Frame time of each segment over that of each neighbour of the other kind: alternating
        A B A B ... gives 2n - 1 ratios in which slow drift cancels. By frame time and CPU time."""
        for first, second in zip(segments, segments[1:]):
            measured, baseline = (first, second) if first[0] == measured_side else (second, first)
            if measured[0] != measured_side or baseline[0] == measured_side:
                raise BenchError(f"segments of {ratio_key} do not alternate")
            self.add(ratio_key, baseline[1] / measured[1])
            self.add(cpu_key, measured[2] / baseline[2])


def check_recorder_covers_every_call(binary):
    """A GL entry the shim does not define would bypass the recording: the binary must import none."""
    if shutil.which("nm") is None:
        return "not checked (no nm)"
    symbols = subprocess.run(["nm", "-D", "--undefined-only", binary], capture_output=True, text=True).stdout
    imported = [line.split()[-1] for line in symbols.splitlines()
                if line.split() and line.split()[-1].startswith("gl")]
    if imported:
        raise BenchError(f"the recording shim misses {', '.join(imported)}: the replay would lack them")
    return "every GL/GLU call of the program is recorded"


def program_round(figures, bins, root, display, calls, env, reverse):
    """One round; every other round runs the baselines first, so drift favours neither side."""
    if reverse:
        replay_round(figures, bins, root, display, calls, env)
    lines = run([bins["program"]], display, root, dict(env, NWBENCH_PLAN="off,on,f1,f1"))
    step_off, step_on = fps_of(lines, "off"), fps_of(lines, "on")
    figures.add_segment("step_off", "step_off_cpu", step_off)
    figures.add("step_off_mean", step_off["mean"])
    figures.add_segment("step_on", "step_on_cpu", step_on)
    figures.add("step_on_mean", step_on["mean"])
    startup = result_of(lines, "startup_ms", "ms")
    figures.add("startup_ms", startup)
    f1 = f1_of(lines)
    if len(f1) != 2:
        raise BenchError("F1 did not switch twice")
    figures.add("f1_full_ms", f1[0])
    figures.add("f1_window_ms", f1[1])
    figures.add("vmhwm_mib", result_of(lines, "vmhwm_kb", "kb") / 1024)
    startup_round(figures, bins, root, display, calls, env, startup, f1)
    figures.info["renderer"] = result_of(lines, "renderer", "name")
    visual = results_of(lines, "visual")[0]
    figures.info["visual"] = "r{r} g{g} b{b} depth{depth} swap_interval {swap_interval}".format(**visual)
    if not reverse:
        replay_round(figures, bins, root, display, calls, env)
    # (command, the segment the program writes: its fps key too, its CPU key)
    empty = [([bins["layer"]], "empty_layer", "empty_layer_cpu"), ([bins["bare"], "empty"], "empty_sdl", "empty_sdl_cpu")]
    for command, fps_key, cpu_key in (reversed(empty) if reverse else empty):
        lines = run(command, display, root, env)
        figures.add_segment(fps_key, cpu_key, fps_of(lines, fps_key))
        if fps_key == "empty_layer":
            figures.add("polls_per_peek", result_of(lines, "event_calls_per_empty_peek", "calls"))
    pair_round(figures, bins, root, display, calls, env)


def startup_round(figures, bins, root, display, calls, env, program_startup, program_f1):
    """The bare SDL2 program's start-up and switches right after the program's, as ratios."""
    lines = run([bins["bare"], "startup", calls], display, root, env)
    bare_startup = result_of(lines, "startup_ms", "ms")
    bare_f1 = f1_of(lines)
    if len(bare_f1) != 2:
        raise BenchError(f"the bare start-up run switched {len(bare_f1)} times, not 2")
    figures.add("bare_startup_ms", bare_startup)
    figures.add("bare_f1_full_ms", bare_f1[0])
    figures.add("bare_f1_window_ms", bare_f1[1])
    figures.add("ratio_startup", program_startup / bare_startup)
    figures.add("ratio_f1_full", program_f1[0] / bare_f1[0])
    figures.add("ratio_f1_window", program_f1[1] / bare_f1[1])


def switch_round(bins, root, display, calls, env, cold, reverse):
    """Start-up and both F1 switches of the program and of the bare program: ((start-up, [full,
    window]) of the program, the same of the bare program), on another display (openbox's) or
    with an empty shader cache for each process (cold)."""
    def env_of():
        if not cold:
            return env
        return dict(env, MESA_SHADER_CACHE_DIR=tempfile.mkdtemp(prefix="cold-cache.", dir=env["NWBENCH_WORKDIR"]))

    def program_run():
        lines = run([bins["program"]], display, root, dict(env_of(), NWBENCH_PLAN="off,f1,f1", NWBENCH_SECONDS=0.1))
        return result_of(lines, "startup_ms", "ms"), f1_of(lines)

    def bare_run():
        lines = run([bins["bare"], "startup", calls], display, root, env_of())
        return result_of(lines, "startup_ms", "ms"), f1_of(lines)

    runs = [bare_run(), program_run()] if reverse else [program_run(), bare_run()]
    mine, bare = runs[::-1] if reverse else runs
    if len(mine[1]) != 2 or len(bare[1]) != 2:
        raise BenchError(f"F1 did not switch twice ({'empty shader cache' if cold else 'openbox'}): {mine}, {bare}")
    return mine, bare


def openbox_round(figures, bins, root, display, calls, env, reverse):
    (_, (full, window)), (_, (bare_full, bare_window)) = switch_round(bins, root, display, calls, env, False, reverse)
    figures.add("wm_f1_full_ms", full)
    figures.add("wm_f1_window_ms", window)
    figures.add("wm_bare_f1_full_ms", bare_full)
    figures.add("wm_bare_f1_window_ms", bare_window)
    figures.add("wm_ratio_f1_full", full / bare_full)
    figures.add("wm_ratio_f1_window", window / bare_window)


def cold_round(figures, bins, root, display, calls, env, reverse):
    (startup, _), (bare_startup, _) = switch_round(bins, root, display, calls, env, True, reverse)
    figures.add("cold_startup_ms", startup)
    figures.add("cold_bare_startup_ms", bare_startup)
    figures.add("cold_ratio_startup", startup / bare_startup)


def segments_of(lines, series):
    return [(line["side"], line["median_fps"], line["thread_ms"]) for line in results_of(lines, "segment")
            if line["series"] == series]


def pair_round(figures, bins, root, display, calls, env):
    """Frame step next to its replay, and the layer's empty frame next to bare SDL2's, each pair
    alternating inside one process on one window and context."""
    pair_env = dict(env, NWBENCH_SECONDS=env["NWBENCH_SECONDS"] / 2)
    pairs = 1 if env.get("NWBENCH_SMOKE") else 3
    lines = run([bins["program"]], display, root,
                dict(pair_env, NWBENCH_CALLS=calls, NWBENCH_PLAN=f"pairs_off{pairs},pairs_on{pairs}"))
    figures.add_neighbour_ratios("ratio_step_off", "ratio_step_off_cpu", segments_of(lines, "step_off"), "step")
    figures.add_neighbour_ratios("ratio_step_on", "ratio_step_on_cpu", segments_of(lines, "step_on"), "step")
    lines = run([bins["layer"]], display, root, dict(pair_env, NWBENCH_PAIRS=pairs))
    figures.add_neighbour_ratios("ratio_empty", "ratio_empty_cpu", segments_of(lines, "empty"), "layer")


def check_pictures(figures, bins, root, display, calls, env):
    """The replay must draw the frame step's picture; the display list is shown for comparison."""
    sums = {}
    for name, command in (("step", [bins["program"]]), ("replay", [bins["bare"], "replay", calls]),
                          ("dlist", [bins["bare"], "dlist", calls])):
        lines = run(command, display, root, dict(env, NWBENCH_CHECKSUM=1, NWBENCH_SECONDS=0.1))
        sums[name] = result_of(lines, "checksum", "sum")
    if sums["replay"] != sums["step"]:
        raise BenchError(f"the replay draws another picture than the frame step: {sums}")
    figures.info["pictures"] = ("replay draws the frame step's picture exactly; display list "
                                + ("too" if sums["dlist"] == sums["step"] else "differs (Mesa's display-list path)"))


def replay_round(figures, bins, root, display, calls, env):
    # (mode, lighting, the segment the program writes: its fps key too, its CPU key)
    for mode, lit, fps_key, cpu_key in (("replay", 0, "replay_off", "replay_off_cpu"),
                                        ("dlist", 0, "dlist_off", "dlist_off_cpu"),
                                        ("replay", 1, "replay_on", "replay_on_cpu"),
                                        ("dlist", 1, "dlist_on", "dlist_on_cpu")):
        lines = run([bins["bare"], mode, calls], display, root, dict(env, NWBENCH_LIGHTING=lit))
        figures.add_segment(fps_key, cpu_key, fps_of(lines, fps_key))


# The larger window sizes: (lighting, fps key, CPU key) of each.
SIZE_KEYS = {(1280, 960): (("off", "size_1280x960_off", "size_1280x960_off_cpu"),
                           ("on", "size_1280x960_on", "size_1280x960_on_cpu")),
             (1920, 1080): (("off", "size_1920x1080_off", "size_1920x1080_off_cpu"),
                            ("on", "size_1920x1080_on", "size_1920x1080_on_cpu"))}


def size_round(figures, bins, root, display, size, env):
    lines = run([bins["program"]], display, root,
                dict(env, NWBENCH_PLAN="off,on", NWBENCH_SIZE=f"{size[0]}x{size[1]}"))
    for light, fps_key, cpu_key in SIZE_KEYS[size]:
        got = [f"{line['width']}x{line['height']}" for line in results_of(lines, "size") if line["segment"] == light]
        if got != [f"{size[0]}x{size[1]}"]:
            raise BenchError(f"window did not reach {size}: {got}")
        figures.add_segment(fps_key, cpu_key, fps_of(lines, light))


WEB_BACKENDS = (("swiftshader", "SwiftShader"), ("llvmpipe", "ANGLE on llvmpipe (EGL)"))
# A web segment's keys by backend and segment: mean fps, ms per frame in the closing readPixels,
# ms per frame outside it.
WEB_SEGMENT_KEYS = {
    ("swiftshader", "page_off"): ("web_swiftshader_page_off", "web_swiftshader_page_off_wait_ms",
                                  "web_swiftshader_page_off_own_ms"),
    ("swiftshader", "page_on"): ("web_swiftshader_page_on", "web_swiftshader_page_on_wait_ms",
                                 "web_swiftshader_page_on_own_ms"),
    ("swiftshader", "page_paced_off"): ("web_swiftshader_page_paced_off", "web_swiftshader_page_paced_off_wait_ms",
                                        "web_swiftshader_page_paced_off_own_ms"),
    ("swiftshader", "bare_off"): ("web_swiftshader_bare_off", "web_swiftshader_bare_off_wait_ms",
                                  "web_swiftshader_bare_off_own_ms"),
    ("swiftshader", "bare_on"): ("web_swiftshader_bare_on", "web_swiftshader_bare_on_wait_ms",
                                 "web_swiftshader_bare_on_own_ms"),
    ("llvmpipe", "page_off"): ("web_llvmpipe_page_off", "web_llvmpipe_page_off_wait_ms",
                               "web_llvmpipe_page_off_own_ms"),
    ("llvmpipe", "page_on"): ("web_llvmpipe_page_on", "web_llvmpipe_page_on_wait_ms", "web_llvmpipe_page_on_own_ms"),
    ("llvmpipe", "page_paced_off"): ("web_llvmpipe_page_paced_off", "web_llvmpipe_page_paced_off_wait_ms",
                                     "web_llvmpipe_page_paced_off_own_ms"),
    ("llvmpipe", "bare_off"): ("web_llvmpipe_bare_off", "web_llvmpipe_bare_off_wait_ms",
                               "web_llvmpipe_bare_off_own_ms"),
    ("llvmpipe", "bare_on"): ("web_llvmpipe_bare_on", "web_llvmpipe_bare_on_wait_ms", "web_llvmpipe_bare_on_own_ms"),
}
# By backend and lighting: page / bare-best, page / native frame step, and the native frame
# step's mean fps it is read from.
WEB_RATIO_KEYS = {
    ("swiftshader", "off"): ("ratio_web_swiftshader_bare_off", "ratio_web_swiftshader_native_off", "step_off_mean"),
    ("swiftshader", "on"): ("ratio_web_swiftshader_bare_on", "ratio_web_swiftshader_native_on", "step_on_mean"),
    ("llvmpipe", "off"): ("ratio_web_llvmpipe_bare_off", "ratio_web_llvmpipe_native_off", "step_off_mean"),
    ("llvmpipe", "on"): ("ratio_web_llvmpipe_bare_on", "ratio_web_llvmpipe_native_on", "step_on_mean"),
}
# By backend: the frames the other tab drew during a segment; the bare picture's lowest share of
# pixels within 8 levels of the page's; and by lighting, the page's recorded frame.
WEB_BACKEND_KEYS = {"swiftshader": ("web_swiftshader_other_frames", "bare_share_swiftshader",
                                    {"off": "webgl_swiftshader_off", "on": "webgl_swiftshader_on"}),
                    "llvmpipe": ("web_llvmpipe_other_frames", "bare_share_llvmpipe",
                                 {"off": "webgl_llvmpipe_off", "on": "webgl_llvmpipe_on"})}


def web_round(figures, web, root, display, env):
    """The web build in headless Chromium on two WebGL backends (bench/web_fps.py): the page by turns
    with a bare WebGL page drawing the same recorded frame, by mean fps, beside this round's native
    frame step. Page / bare: each page segment against each neighbouring bare segment. Each
    segment's tab is the only one drawing: the frames the other tab drew meanwhile are counted."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web_fps.py")
    lines = run([sys.executable, script, "--build", os.path.abspath(web), "--seconds", str(env["NWBENCH_SECONDS"]),
                 "--warmup", str(env["NWBENCH_WARMUP"]), "--pairs", "1" if env.get("NWBENCH_SMOKE") else "2"],
                display, root, {}, timeout=900)
    turns = {}
    for line in lines:
        if line["figure"] not in ("webgl_frame", "webgl_bare", "web"):
            continue
        other_key, share_key, frame_keys = WEB_BACKEND_KEYS[line["backend"]]
        if line["figure"] == "webgl_frame":
            figures.info[frame_keys[line["light"]]] = line
        elif line["figure"] == "webgl_bare":
            share = line["picture_share"]
            if share < 0.999:
                raise BenchError(f"the bare page draws another picture than the page ({line['backend']}, lighting "
                                 f"{line['light']}: {share:.4%} of the pixels within 8 levels)")
            figures.info[share_key] = min(share, figures.info.get(share_key, 1.0))
        else:
            fps_key, wait_key, own_key = WEB_SEGMENT_KEYS[(line["backend"], line["segment"])]
            fps, wait = line["mean_fps"], line["readpixels_ms"]
            figures.add(fps_key, fps)
            figures.add(wait_key, wait)
            # The frame's time outside its closing readPixels: the page's own work (or the bare one's).
            figures.add(own_key, 1000 / fps - wait)
            figures.add(other_key, line["other_frames"])
            if line["other_frames"] != 0:
                raise BenchError(f"another tab drew {line['other_frames']} frames during the {line['backend']} "
                                 f"{line['segment']} segment: its figure would not be the segment's alone")
            who, light = line["segment"].split("_", 1)
            turns.setdefault((line["backend"], light), []).append((who, fps))
    for (backend, light), sequence in turns.items():
        if light == "paced_off":
            continue
        bare_key, native_key, step_key = WEB_RATIO_KEYS[(backend, light)]
        for (first, a), (second, b) in zip(sequence, sequence[1:]):
            if {first, second} != {"page", "bare"}:
                raise BenchError(f"web segments of {backend} {light} do not alternate: {sequence}")
            page, bare = (a, b) if first == "page" else (b, a)
            figures.add(bare_key, page / bare)
        pages = [fps for who, fps in sequence if who == "page"]
        figures.add(native_key, statistics.mean(pages) / figures.samples[step_key][-1])


def print_web_table(figures):
    s, info = figures.samples, figures.info
    print()
    print("The web build in headless Chromium, by mean fps over each segment (every frame ends with a 1-pixel "
          "readPixels; frames unpaced unless said), by turns with the bare-best WebGL page drawing the same "
          "recorded frame (bench/bare_webgl.html: objects made once, buffers static, draws merged, only the "
          "frame's draws and state per frame), each tab the only one drawing in its segments (the other "
          "tab's frames are counted), and beside the native frame step of the same round; "
          "page / bare-best from each page segment and its neighbouring bare ones:")
    for backend, name in WEB_BACKENDS:
        other_key, share_key, frame_keys = WEB_BACKEND_KEYS[backend]
        if other_key not in s:
            continue
        frame = [info.get(frame_keys[light], {}) for light in ("off", "on")]
        print(f"{name}: the page's frame sends {frame[0].get('calls', '?')} / {frame[1].get('calls', '?')} WebGL "
              f"calls, {frame[0].get('draws', '?')} / {frame[1].get('draws', '?')} draws and uploads "
              f"{frame[0].get('upload_bytes', '?')} / {frame[1].get('upload_bytes', '?')} bytes (lighting off / on); "
              f"the bare page's picture: at least {info.get(share_key, 0):.3%} of the pixels within 8 "
              f"levels of the page's; frames the other tab drew during a segment: {sum(s[other_key])} in all")
        print("| figure | min | median | max |")
        print("|---|---|---|---|")
        print_rounds("web_" + backend, s)
    for light, key in (("off", "step_off_mean"), ("on", "step_on_mean")):
        if key in s:
            print(f"native frame step fps, lighting {light} (mean): {triple(s[key], 1)}")


# A cost line of callgrind_annotate: "1,234 (12.34%)  file:function [object]" ("." for none).
ANNOTATE_LINE = re.compile(r"^\s*([\d,]+|\.)(?: \(\s*[\d.]+%\))?\s+(\S.*?)(?: \[([^][]+)\])?$")


def callgrind_total(path):
    """The instructions of one output file: callgrind_annotate's program totals."""
    result = subprocess.run(["callgrind_annotate", "--auto=no", "--threshold=100", path],
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise BenchError(f"callgrind_annotate {path} failed:\n{result.stderr[-2000:]}")
    for line in result.stdout.splitlines():
        match = ANNOTATE_LINE.match(line)
        if match and match.group(2).startswith("PROGRAM TOTALS"):
            return 0 if match.group(1) == "." else int(match.group(1).replace(",", ""))
    raise BenchError(f"callgrind_annotate gives no totals for {path}")


def callgrind_costs(path):
    """Self instructions by object, and what our object spends in each object it calls. Read here
    rather than by callgrind_annotate, which merges functions of one name across objects (the
    bench's own SDL_GL_SwapWindow with SDL's) and so cannot split the cost by object."""
    self_cost, called = {}, {}
    ob = "?"
    target = None
    after_calls = False
    with open(path) as data:
        for line in data:
            line = line.rstrip("\n")
            if not line or line[0] == "#":
                continue
            if line.startswith("ob="):
                ob = line[3:]
            elif line.startswith("fn="):
                target = None
            elif line.startswith("cob="):
                target = line[4:]
            elif line.startswith("calls="):
                after_calls = True
            elif line[0].isdigit() or line[0] in "+-*":
                words = line.split()
                cost = int(words[1]) if len(words) > 1 else 0
                if after_calls:
                    callee = target or ob
                    if callee != ob:
                        called.setdefault(ob, {}).setdefault(callee, 0)
                        called[ob][callee] += cost
                    after_calls = False
                    target = None
                else:
                    self_cost[ob] = self_cost.get(ob, 0) + cost
    return self_cost, called


def callgrind_figures(figures, bins, root, display, calls, frames, workdir):
    if shutil.which("valgrind") is None:
        figures.info["callgrind"] = "valgrind not installed"
        return
    base = ["valgrind", "--tool=callgrind", "--instr-atstart=no", "--collect-atstart=no",
            "--dump-instr=no", "--compress-strings=no", "--compress-pos=no"]
    env = {"NWBENCH_WARMUP": 3, "LP_NUM_THREADS": 0}
    # name: (command, environment, the keys of its own, libm and whole-process instructions per frame)
    jobs = {"program": ([bins["program"]], dict(env, NWBENCH_PLAN=f"cg{frames}"),
                        ("ir_program_own", "ir_program_libm", "ir_program_total")),
            "replay": ([bins["bare"], "replay", calls], dict(env, NWBENCH_CALLGRIND=frames),
                       ("ir_replay_own", "ir_replay_libm", "ir_replay_total")),
            "empty_layer": ([bins["layer"]], dict(env, NWBENCH_CALLGRIND=frames * 20),
                            ("ir_empty_layer_own", "ir_empty_layer_libm", "ir_empty_layer_total")),
            "empty_sdl": ([bins["bare"], "empty"], dict(env, NWBENCH_CALLGRIND=frames * 20),
                          ("ir_empty_sdl_own", "ir_empty_sdl_libm", "ir_empty_sdl_total"))}
    for name, (command, job_env, (own_key, libm_key, total_key)) in jobs.items():
        out = os.path.join(workdir, f"callgrind.{name}")
        # %p: the program's message box forks a child, which writes a (near empty) file of its own.
        run(base + [f"--callgrind-out-file={out}.%p"] + command, display, root, job_env, timeout=300)
        files = [os.path.join(workdir, f) for f in os.listdir(workdir) if f.startswith(f"callgrind.{name}.")]
        self_cost, called = callgrind_costs(max(files, key=os.path.getsize))
        own = os.path.realpath(command[0])
        total = callgrind_total(max(files, key=os.path.getsize))
        mine = self_cost.get(own, 0)
        libm = sum(cost for callee, cost in called.get(own, {}).items() if "libm.so" in callee)
        span = int(job_env.get("NWBENCH_CALLGRIND", frames))
        figures.info[own_key] = mine / span
        figures.info[libm_key] = libm / span
        figures.info[total_key] = total / span


def callgrind_totals(path_prefix):
    """The instructions of each dumped part, in order, from the process that dumped parts."""
    parts = {}
    folder, stem = os.path.split(path_prefix)
    for name in os.listdir(folder):
        if not name.startswith(stem + "."):
            continue
        suffix = name[len(stem) + 1:].split(".")
        if len(suffix) == 2 and suffix[1].isdigit():
            parts.setdefault(suffix[0], {})[int(suffix[1])] = callgrind_total(os.path.join(folder, name))
    dumped = [by_number for by_number in parts.values() if by_number]
    if len(dumped) != 1:
        raise BenchError(f"callgrind parts of {path_prefix}: {parts}")
    return [dumped[0][number] for number in sorted(dumped[0])]


def callgrind_span_figures(figures, bins, root, display, calls, workdir, cache):
    """Start-up and both F1 switches by exact instruction count, the program's (from the answer
    to the first swap; from the old window's last swap to the new one's first) and the bare
    program's, each span a callgrind part of its own. Warm: a shader cache the runs before
    filled (one run under valgrind first, whose CPU Mesa's cache keys apart); cold: each process
    with an empty one."""
    if shutil.which("valgrind") is None:
        return
    base = ["valgrind", "--tool=callgrind", "--instr-atstart=no", "--collect-atstart=no", "--dump-instr=no"]
    env = {"NWBENCH_WARMUP": 3, "NWBENCH_SECONDS": 0.1, "LP_NUM_THREADS": 0, "NWBENCH_CG_SPANS": 1,
           "NWBENCH_PLAN": "off,f1,f1"}
    bare = [bins["bare"], "startup", calls]
    # (name, command, shader cache, the keys of its start-up, F1 to full screen and back; none: a warm-up)
    jobs = [("warmup", bare, cache, None),
            ("bare", bare, cache, ("ir_span_bare_startup", "ir_span_bare_f1_full", "ir_span_bare_f1_window")),
            ("program", [bins["program"]], cache,
             ("ir_span_program_startup", "ir_span_program_f1_full", "ir_span_program_f1_window")),
            ("cold_bare", bare, tempfile.mkdtemp(prefix="cold-cache.", dir=workdir),
             ("ir_span_cold_bare_startup", "ir_span_cold_bare_f1_full", "ir_span_cold_bare_f1_window")),
            ("cold_program", [bins["program"]], tempfile.mkdtemp(prefix="cold-cache.", dir=workdir),
             ("ir_span_cold_program_startup", "ir_span_cold_program_f1_full", "ir_span_cold_program_f1_window"))]
    for name, command, cache_dir, keys in jobs:
        out = os.path.join(workdir, f"spans.{name}")
        # %p: the program's message box forks a child, which writes a file of its own.
        run(base + [f"--callgrind-out-file={out}.%p"] + command, display, root,
            dict(env, MESA_SHADER_CACHE_DIR=cache_dir), timeout=600)
        totals = callgrind_totals(out)
        if len(totals) != 3:
            raise BenchError(f"callgrind spans of {name}: {totals}")
        for key, total in zip(keys or (), totals):
            figures.info[key] = total


def triple(values, digits=1):
    return " | ".join(f"{value:.{digits}f}" for value in (min(values), statistics.median(values), max(values)))


def machine():
    model, cores = platform.processor() or "?", os.cpu_count()
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{model}, {cores} cores"


@dataclasses.dataclass(frozen=True)
class Row:
    """One row of the printed tables, declared once: the table it belongs to, its label, the
    figure(s) it shows (Figures keys), their unit, the program and result line that produce them,
    how the rounds are summarised, and whether the README's Speed table has it."""
    table: str
    label: str
    name: object  # a key, or a tuple of keys shown side by side ("a / b")
    unit: str
    producer: str
    summary: str  # "rounds": min | median | max over the rounds; "exact": one callgrind count
    digits: int = 1
    cpu: str = None  # the key of the main thread's CPU figure shown beside it
    readme: bool = False


def frame_row(label, name, cpu, producer):
    """A frame rate row: fps from each run's median frame, and the main thread's CPU ms per frame."""
    return Row("frame", label, name, "fps", producer + ' result "fps"', "rounds", cpu=cpu, readme=True)


def time_row(label, name, unit, producer, readme=False):
    return Row("time", label, name, unit, producer, "rounds", readme=readme)


def ratio_row(label, name, producer):
    return Row("ratio", label, name, "ratio", producer, "rounds", 2, readme=True)


def span_row(label, program_key, bare_key, span):
    return Row("span", label, (program_key, bare_key), "instructions",
               f"callgrind parts of nightwalk_bench / bench_bare_loop startup (callgrind_span.h: {span})", "exact",
               3, readme=True)


def neighbour_row(label, name, cpu, producer):
    return Row("neighbours", label, name, "ratio", producer, "rounds", 3, cpu=cpu, readme=True)


def web_row(backend, label, name, unit, digits, readme=False):
    """A row of one WebGL backend's table."""
    return Row("web_" + backend, label, name, unit, 'web_fps.py result "web"', "rounds", digits, readme=readme)


def web_rows(backend, label):
    """One WebGL backend's table, its results named web_<backend>_..."""
    key = "web_" + backend

    def off_on(page, part):
        return (f"{key}_{page}_off_{part}", f"{key}_{page}_on_{part}")

    return [
        web_row(backend, f"{label}: web page fps, lighting off", f"{key}_page_off", "fps", 1),
        web_row(backend, f"{label}: web page fps, lighting on", f"{key}_page_on", "fps", 1),
        web_row(backend, f"{label}: web page fps, paced by the browser's frame callback",
                f"{key}_page_paced_off", "fps", 1),
        web_row(backend, f"{label}: bare-best WebGL page fps, lighting off", f"{key}_bare_off", "fps", 1),
        web_row(backend, f"{label}: bare-best WebGL page fps, lighting on", f"{key}_bare_on", "fps", 1),
        web_row(backend, f"{label}: web page ms per frame in its closing readPixels, off / on",
                off_on("page", "wait_ms"), "ms per frame", 2),
        web_row(backend, f"{label}: web page ms per frame outside it, off / on", off_on("page", "own_ms"),
                "ms per frame", 2),
        web_row(backend, f"{label}: bare-best page ms per frame in its readPixels, off / on",
                off_on("bare", "wait_ms"), "ms per frame", 2),
        web_row(backend, f"{label}: bare-best page ms per frame outside it, off / on", off_on("bare", "own_ms"),
                "ms per frame", 2),
        web_row(backend, f"{label}: frames the other tab drew during a segment", f"{key}_other_frames", "frames",
                0, True),
        web_row(backend, f"{label}: ratio web page / bare-best page, lighting off", f"ratio_{key}_bare_off",
                "ratio", 3, True),
        web_row(backend, f"{label}: ratio web page / bare-best page, lighting on", f"ratio_{key}_bare_on",
                "ratio", 3, True),
        web_row(backend, f"{label}: ratio web page / native frame step, lighting off", f"ratio_{key}_native_off",
                "ratio", 3, True),
        web_row(backend, f"{label}: ratio web page / native frame step, lighting on", f"ratio_{key}_native_on",
                "ratio", 3, True),
    ]


PROGRAM, BARE, LAYER = "nightwalk_bench", "bench_bare_loop", "bench_layer_empty"
ROWS = [
    frame_row("frame step, lighting off", "step_off", "step_off_cpu", f'{PROGRAM} plan "off":'),
    frame_row("bare replay of its calls, off", "replay_off", "replay_off_cpu", f"{BARE} replay:"),
    frame_row("display list of its calls, off", "dlist_off", "dlist_off_cpu", f"{BARE} dlist:"),
    frame_row("frame step, lighting on", "step_on", "step_on_cpu", f'{PROGRAM} plan "on":'),
    frame_row("bare replay, on", "replay_on", "replay_on_cpu", f"{BARE} replay, NWBENCH_LIGHTING=1:"),
    frame_row("display list, on", "dlist_on", "dlist_on_cpu", f"{BARE} dlist, NWBENCH_LIGHTING=1:"),
    frame_row("empty frame through platform/", "empty_layer", "empty_layer_cpu", f"{LAYER}:"),
    frame_row("empty frame, bare SDL2", "empty_sdl", "empty_sdl_cpu", f"{BARE} empty:"),
    frame_row("frame step 1280x960, lighting off", "size_1280x960_off", "size_1280x960_off_cpu",
              f'{PROGRAM} plan "off" on a 1280x960 screen:'),
    frame_row("frame step 1280x960, lighting on", "size_1280x960_on", "size_1280x960_on_cpu",
              f'{PROGRAM} plan "on" on a 1280x960 screen:'),
    frame_row("frame step 1920x1080, lighting off", "size_1920x1080_off", "size_1920x1080_off_cpu",
              f'{PROGRAM} plan "off" on a 1920x1080 screen:'),
    frame_row("frame step 1920x1080, lighting on", "size_1920x1080_on", "size_1920x1080_on_cpu",
              f'{PROGRAM} plan "on" on a 1920x1080 screen:'),
    time_row("start: answer to first frame", "startup_ms", "ms", f'{PROGRAM} result "startup_ms"', True),
    time_row("bare SDL2: window, context, the four images read, first frame's recorded calls, swap",
             "bare_startup_ms", "ms", f'{BARE} startup result "startup_ms"'),
    time_row("F1 to full screen", "f1_full_ms", "ms", f'{PROGRAM} first result "f1_ms"', True),
    time_row("bare SDL2: the same after a destroy, full screen", "bare_f1_full_ms", "ms",
             f'{BARE} startup first result "f1_ms"'),
    time_row("F1 back to window", "f1_window_ms", "ms", f'{PROGRAM} second result "f1_ms"', True),
    time_row("bare SDL2: the same after a destroy, window", "bare_f1_window_ms", "ms",
             f'{BARE} startup second result "f1_ms"'),
    time_row("under openbox: F1 to full screen", "wm_f1_full_ms", "ms", f'{PROGRAM} under openbox: first "f1_ms"',
             True),
    time_row("under openbox: bare SDL2, full screen", "wm_bare_f1_full_ms", "ms",
             f'{BARE} startup under openbox: first "f1_ms"'),
    time_row("under openbox: F1 back to window", "wm_f1_window_ms", "ms", f'{PROGRAM} under openbox: second "f1_ms"',
             True),
    time_row("under openbox: bare SDL2, window", "wm_bare_f1_window_ms", "ms",
             f'{BARE} startup under openbox: second "f1_ms"'),
    time_row("first run, empty shader cache: start-up", "cold_startup_ms", "ms",
             f'{PROGRAM}, empty shader cache: "startup_ms"', True),
    time_row("first run, empty shader cache: bare SDL2 start-up", "cold_bare_startup_ms", "ms",
             f'{BARE} startup, empty shader cache: "startup_ms"'),
    time_row("peak memory VmHWM", "vmhwm_mib", "MiB", f'{PROGRAM} result "vmhwm_kb"', True),
    ratio_row("start-up: nightwalk / bare SDL2", "ratio_startup", "startup_ms over bare_startup_ms"),
    ratio_row("F1 to full screen: nightwalk / bare SDL2", "ratio_f1_full", "f1_full_ms over bare_f1_full_ms"),
    ratio_row("F1 back to window: nightwalk / bare SDL2", "ratio_f1_window", "f1_window_ms over bare_f1_window_ms"),
    ratio_row("under openbox: F1 to full screen, nightwalk / bare SDL2", "wm_ratio_f1_full",
              "wm_f1_full_ms over wm_bare_f1_full_ms"),
    ratio_row("under openbox: F1 back to window, nightwalk / bare SDL2", "wm_ratio_f1_window",
              "wm_f1_window_ms over wm_bare_f1_window_ms"),
    ratio_row("first run, empty shader cache: start-up, nightwalk / bare SDL2", "cold_ratio_startup",
              "cold_startup_ms over cold_bare_startup_ms"),
    span_row("start-up: answer to first frame", "ir_span_program_startup", "ir_span_bare_startup", "startup"),
    span_row("F1 to full screen", "ir_span_program_f1_full", "ir_span_bare_f1_full", "f1_full"),
    span_row("F1 back to window", "ir_span_program_f1_window", "ir_span_bare_f1_window", "f1_window"),
    span_row("first run, empty shader cache: start-up", "ir_span_cold_program_startup", "ir_span_cold_bare_startup",
             "startup"),
    neighbour_row("frame step / bare replay, lighting off", "ratio_step_off", "ratio_step_off_cpu",
                  f'{PROGRAM} plan "pairs_off": result "segment"'),
    neighbour_row("frame step / bare replay, lighting on", "ratio_step_on", "ratio_step_on_cpu",
                  f'{PROGRAM} plan "pairs_on": result "segment"'),
    neighbour_row("platform/ empty frame / bare SDL2 empty frame", "ratio_empty", "ratio_empty_cpu",
                  f'{LAYER} NWBENCH_PAIRS: result "segment"'),
    Row("neighbours", "frame step / bare replay, CPU instructions per frame (exact)",
        ("ir_program_total", "ir_replay_total"), "ratio", "callgrind, whole process", "exact", 4, readme=True),
    Row("neighbours", "platform/ empty frame / bare SDL2, CPU instructions per frame (exact)",
        ("ir_empty_layer_total", "ir_empty_sdl_total"), "ratio", "callgrind, whole process", "exact", 4, readme=True),
    Row("instructions", "own binary (nightwalk: app/, render/, scene/, platform/; replay: the player)",
        ("ir_program_own", "ir_replay_own"), "instructions per frame", "callgrind, the binary's own code", "exact", 0),
    Row("instructions", "libm called from it", ("ir_program_libm", "ir_replay_libm"), "instructions per frame",
        "callgrind, the binary's calls into libm", "exact", 0),
    Row("instructions", "whole process (GL, GLU, driver, SDL included)", ("ir_program_total", "ir_replay_total"),
        "instructions per frame", "callgrind, whole process", "exact", 0),
    Row("empty_instructions", "own binary", ("ir_empty_layer_own", "ir_empty_sdl_own"), "instructions per frame",
        "callgrind, the binary's own code", "exact", 0),
    Row("empty_instructions", "whole process", ("ir_empty_layer_total", "ir_empty_sdl_total"),
        "instructions per frame", "callgrind, whole process", "exact", 0),
    *web_rows("swiftshader", "SwiftShader"),
    *web_rows("llvmpipe", "ANGLE on llvmpipe (EGL)"),
]


def rows_of(table):
    return [row for row in ROWS if row.table == table]


def keys_of(row):
    return row.name if isinstance(row.name, tuple) else (row.name,)


def print_rounds(table, samples, with_cpu=False):
    """The rows of one table whose figures were measured: min | median | max over the rounds."""
    for row in rows_of(table):
        keys = keys_of(row)
        if not all(key in samples for key in keys):
            continue
        if len(keys) > 1:
            pairs = [triple(samples[key], row.digits).split(" | ") for key in keys]
            print(f"| {row.label} | " + " | ".join(" / ".join(values) for values in zip(*pairs)) + " |")
        elif with_cpu:
            print(f"| {row.label} | {triple(samples[row.name], row.digits)} | {triple(samples[row.cpu], 3)} |")
        else:
            print(f"| {row.label} | {triple(samples[row.name], row.digits)} |")


def readme_line(row, samples, info):
    """A row of the README's Speed table, or None where its figures were not measured."""
    keys = keys_of(row)
    if row.summary == "exact":
        if not all(key in info for key in keys):
            return None
        if row.table == "span":
            mine, bare = (info[key] for key in keys)
            return (f"| {row.label}: nightwalk / bare SDL2, instructions ({mine / 1e6:.1f} M / {bare / 1e6:.1f} M) "
                    f"| | {mine / bare:.{row.digits}f} | |")
        return f"| {row.label} | | {info[keys[0]] / info[keys[1]]:.{row.digits}f} | |"
    if not all(key in samples for key in keys):
        return None
    columns = zip(*[triple(samples[key], row.digits).split(" | ") for key in keys])
    return f"| {row.label} ({row.unit}) | " + " | ".join(" / ".join(values) for values in columns) + " |"


def print_readme_table(figures, args, loads):
    """The README's Speed table: its rows of ROWS with their labels and units, and the run's date,
    machine and load, ready to paste."""
    print()
    print(f"README Speed table: `{' '.join(args.command_line)}`, {datetime.date.today().isoformat()}, "
          f"{args.runs} rounds; {machine()}; GL renderer \"{figures.info.get('renderer', '?')}\"; load average "
          f"(1 min) {loads[0]:.1f} at the start, {loads[1]:.1f} at the end")
    print()
    print("| figure | min | median | max |")
    print("|---|---|---|---|")
    for row in ROWS:
        if row.readme:
            line = readme_line(row, figures.samples, figures.info)
            if line is not None:
                print(line)


def print_table(figures, args, calls_per_frame, recorder_note):
    s = figures.samples
    info = figures.info
    print()
    print(f"nightwalk frame benchmark, {datetime.date.today().isoformat()}")
    print(f"machine: {machine()}; GL: {info.get('renderer', '?')} ({info.get('visual', '?')})")
    print(f"Xvfb 640x480x16 (sizes on their own screens), {args.runs} runs of {args.seconds:g} s per figure; "
          f"{calls_per_frame} GL calls per frame; {recorder_note}; {info.get('pictures', '')}")
    print(f"command: {' '.join(args.command_line)}")
    print()
    print("fps: from each run's median frame time; CPU: main thread, ms per frame (where our code runs)")
    print()
    print("| figure | fps min | median | max | CPU ms min | median | max |")
    print("|---|---|---|---|---|---|---|")
    print_rounds("frame", s, with_cpu=True)
    print()
    print("| figure | min | median | max |")
    print("|---|---|---|---|")
    for row in rows_of("time"):
        if row.name in s:
            print(f"| {row.label} ({row.unit}) | {triple(s[row.name], row.digits)} |")
    print()
    print("| ratio to bare SDL2 doing the same work, per round | min | median | max |")
    print("|---|---|---|---|")
    print_rounds("ratio", s)
    if "ir_span_program_startup" in info:
        print()
        print("Instructions per span (callgrind on exactly the timed span, llvmpipe single-threaded; exact):")
        print("| span | nightwalk | bare SDL2 doing the same work | ratio |")
        print("|---|---|---|---|")
        for row in rows_of("span"):
            mine, bare = (info[key] for key in row.name)
            print(f"| {row.label} | {mine / 1e6:.1f} M | {bare / 1e6:.1f} M | {mine / bare:.3f} |")
    print()
    print("| ratio of neighbouring segments in one process (target <= 1.03) | by frame time: min | median | max "
          "| by main-thread CPU: min | median | max |")
    print("|---|---|---|---|---|---|---|")
    for row in rows_of("neighbours"):
        if row.summary == "rounds" and row.name in s:
            print(f"| {row.label} | {triple(s[row.name], row.digits)} | {triple(s[row.cpu], 3)} |")
        elif row.summary == "exact" and all(key in info for key in row.name):
            print(f"| {row.label} | | {info[row.name[0]] / info[row.name[1]]:.{row.digits}f} | | | | |")
    print()
    if "ir_program_own" in info:
        frames = args.callgrind_frames
        print(f"CPU instructions per frame (callgrind, {frames} frames, llvmpipe single-threaded; exact):")
        for header, table in (("| code | nightwalk frame step | bare replay loop |", "instructions"),
                              ("| empty frame | through platform/ | bare SDL2 |", "empty_instructions")):
            if table == "empty_instructions":
                print()
            print(header)
            print("|---|---|---|")
            for row in rows_of(table):
                print(f"| {row.label} | " + " | ".join(f"{info[key]:.{row.digits}f}" for key in row.name) + " |")
    elif "callgrind" in info:
        print(f"CPU instructions: {info['callgrind']}")
    if any(key.startswith("web_") for key in s):
        print_web_table(figures)
    if "polls_per_peek" in s:
        print(f"SDL event calls per empty PeekMessageA: {statistics.median(s['polls_per_peek']):.3f}; "
              f"swap interval as the driver left it: {info.get('visual', '?').split()[-1]}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", help="build directory with the bench/ binaries (default: the "
                        "NIGHTWALK_BENCH_* variables, as CTest sets them)")
    parser.add_argument("--root", default=ROOT)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=1.0, help="measured time per figure and run")
    parser.add_argument("--callgrind-frames", type=int, default=5)
    parser.add_argument("--no-callgrind", action="store_true")
    parser.add_argument("--no-sizes", action="store_true")
    parser.add_argument("--smoke", action="store_true", help="one short run of everything but callgrind")
    parser.add_argument("--web", help="a web build directory (emcmake): its page's frame rate beside the native one")
    parser.add_argument("--command-line", nargs="*", default=None, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.smoke:
        args.runs, args.seconds, args.no_callgrind = 1, 0.2, True
    if args.command_line is None:
        args.command_line = sys.argv
    if args.build:
        program.helpers_from_build(args.build)
    try:
        bins = {name: program.helper(variable) for name, variable in BINARIES.items()}
    except xdisplay.Failure as failure:
        raise BenchError(f"{failure} (the bench_programs target)") from None
    env = {"NWBENCH_SECONDS": args.seconds, "NWBENCH_WARMUP": 10 if args.smoke else 20}
    if args.smoke:
        env["NWBENCH_SMOKE"] = 1
    servers = {}
    manager = None
    figures = Figures()
    load_at_start = os.getloadavg()[0]
    with tempfile.TemporaryDirectory(prefix="nwbench.") as workdir:
        # The bench's own shader cache, filled by the first runs: the figures do not depend on
        # what the user's cache holds. The first-run rows get an empty one per process.
        env["MESA_SHADER_CACHE_DIR"] = os.path.join(workdir, "shader-cache")
        env["NWBENCH_WORKDIR"] = workdir
        try:
            for size in (SIZES[:1] if args.no_sizes else SIZES):
                servers[size] = xvfb(*size)
            main_display = servers[SIZES[0]].display
            servers["openbox"] = xvfb(*SIZES[0])
            manager = WindowManager(servers["openbox"].display)
            calls = os.path.join(workdir, "frame.calls")
            recorder_note = check_recorder_covers_every_call(bins["record"])
            recorded = run([bins["record"]], main_display, args.root,
                           dict(env, NWBENCH_RECORD=calls, NWBENCH_PLAN="off", NWBENCH_SECONDS=0.1))
            calls_per_frame = result_of(recorded, "recorded", "calls_per_frame")
            check_pictures(figures, bins, args.root, main_display, calls, env)
            for number in range(args.runs):
                print(f"round {number + 1}/{args.runs}", file=sys.stderr, flush=True)
                program_round(figures, bins, args.root, main_display, calls, env, number % 2 == 1)
                openbox_round(figures, bins, args.root, servers["openbox"].display, calls, env, number % 2 == 1)
                cold_round(figures, bins, args.root, main_display, calls, env, number % 2 == 1)
                if args.web:
                    web_round(figures, args.web, args.root, main_display, env)
                for size in SIZES[1:]:
                    if size in servers:
                        size_round(figures, bins, args.root, servers[size].display, size, env)
            if not args.no_callgrind:
                print("callgrind", file=sys.stderr, flush=True)
                callgrind_figures(figures, bins, args.root, main_display, calls, args.callgrind_frames, workdir)
                callgrind_span_figures(figures, bins, args.root, main_display, calls, workdir,
                                       env["MESA_SHADER_CACHE_DIR"])
        finally:
            if manager is not None:
                manager.stop()
            for server in servers.values():
                server.stop()
    print_table(figures, args, calls_per_frame, recorder_note)
    print_readme_table(figures, args, (load_at_start, os.getloadavg()[0]))


if __name__ == "__main__":
    try:
        main()
    except BenchError as error:
        print(f"bench: {error}", file=sys.stderr)
        sys.exit(1)
