#!/usr/bin/env python3
"""The soak: nightwalk under many display-mode switches, beside a bare SDL2 baseline, plus a
valgrind memcheck run of a short session.

1. Baseline: bare_sdl_recreate destroys and re-creates its window and GL context (alternately
   windowed and full screen) as often as the soak switches, and reports its memory.
2. Soak: one run of the real binary on a private 640x480x16 Xvfb (so F1 really changes between
   the full-screen mode and a window), answered No at the start, with T and D held for the whole
   run. It switches with F1 the asked number of times and draws the asked number of frames with
   both keys held in the program's own key table, then quits with Esc. After every switch: exactly
   one window named like ours on the screen and one live GL context; every 10th: no other
   viewable top-level window, no leftover window of ours even unmapped, and the new window's
   frame matches its mode. Memory (VmRSS, VmHWM) is sampled every 10th switch; from the middle
   switch to the last it may grow by at most --max-growth-kb.
3. Memcheck: a debug build under valgrind, start, three switches, Esc; no definitely lost block
   allocated by our code. Definite leaks allocated inside system libraries are listed as
   theirs, with the call of ours they came through, if any.

Frames are counted by soak_shim (preloaded), which also counts contexts and windows made and
destroyed through SDL and reads the program's key table at every swap. Exit status 0 when every
check holds. Everything started is stopped on the way out, whatever happened.
"""

import argparse
import math
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import nwharness as h  # noqa: E402  (the end-to-end harness, used as it is)

SCREEN = "640x480x16"
COUNTER_FIELDS = ("swaps", "swaps_with_keys_held", "contexts_created", "contexts_deleted",
                  "windows_created", "windows_destroyed", "last_window_id")
CFLAGS = ["-std=c11", "-O2", "-g", "-Wall", "-Wextra", "-Wpedantic", "-Werror"]


class Timeout(Exception):
    pass


def log(text):
    print(text, flush=True)


def sdl_flags(kind):
    out = subprocess.run(["sdl2-config", kind], capture_output=True, text=True, check=True)
    return out.stdout.split()


def build_helpers(work):
    """Compiles the counter shim and the baseline program into work."""
    shim = os.path.join(work, "soak_shim.so")
    bare = os.path.join(work, "bare_sdl_recreate")
    subprocess.run(["cc", *CFLAGS, "-fPIC", "-shared", os.path.join(HERE, "soak_shim.c"),
                    *sdl_flags("--cflags"), *sdl_flags("--libs"), "-ldl", "-o", shim], check=True, timeout=120)
    subprocess.run(["cc", *CFLAGS, os.path.join(HERE, "bare_sdl_recreate.c"),
                    *sdl_flags("--cflags"), *sdl_flags("--libs"), "-lGL", "-o", bare],
                   check=True, timeout=120)
    return shim, bare


def key_table_offset(binary):
    """Offset of the program's key_down table in its executable, from the symbol table."""
    out = subprocess.run(["nm", binary], capture_output=True, text=True, timeout=60)
    m = re.search(r"^([0-9a-fA-F]+) [bBdD] key_down$", out.stdout, re.MULTILINE)
    h.check(m is not None, f"{binary} has no key_down symbol (stripped?); the soak needs it to "
            "see the held keys")
    return m.group(1)


class Counters:
    def __init__(self, path):
        self.path = path
        if os.path.exists(path):
            os.remove(path)

    def read(self):
        if not os.path.exists(self.path):
            return dict.fromkeys(COUNTER_FIELDS, 0)
        with open(self.path, "rb") as f:
            data = f.read(8 * len(COUNTER_FIELDS))
        if len(data) < 8 * len(COUNTER_FIELDS):
            return dict.fromkeys(COUNTER_FIELDS, 0)
        return dict(zip(COUNTER_FIELDS, struct.unpack("<%dQ" % len(COUNTER_FIELDS), data)))

    def __getitem__(self, name):
        return self.read()[name]


class SoakSession(h.Session):
    """A harness session whose programs also get the shim's settings and a chosen number of
    llvmpipe threads (the soak runs alone, so it may use more than a test does)."""

    def __init__(self, helpers, extra_env):
        super().__init__(SCREEN, helpers)
        self.extra_env = extra_env

    def env(self):
        env = super().env()
        env.update(self.extra_env)
        return env


def memory(pid):
    """(VmRSS, VmHWM) of the process in kB."""
    with open(f"/proc/{pid}/status") as f:
        status = f.read()
    return tuple(int(re.search(rf"^{name}:\s+(\d+) kB", status, re.MULTILINE).group(1))
                 for name in ("VmRSS", "VmHWM"))


def root_children(session):
    """(id, name) of every top-level window on the screen."""
    out = session.x("xwininfo", "-root", "-children", check_rc=False)
    return [(int(m.group(1), 16), m.group(2) if m.group(2) is not None else None)
            for m in re.finditer(r'^\s*(0x[0-9a-fA-F]+) (?:"(.*)"|\(has no name\)):', out,
                                 re.MULTILINE)]


def keys_still_held(counters, app, frames=10, timeout=30):
    """Whether the program's key table held T and D in any of the next few frames."""
    start = counters.read()
    h.wait_until(lambda: app.check_running("frames") or counters["swaps"] >= start["swaps"] + frames,
                 timeout, f"{frames} frames")
    return counters["swaps_with_keys_held"] > start["swaps_with_keys_held"]


def wait_keys_held(counters, app, frames=3, timeout=30):
    """Waits until the program has drawn a few frames with T and D held in its key table."""
    start = counters["swaps_with_keys_held"]
    h.wait_until(lambda: app.check_running("frames") or
                 counters["swaps_with_keys_held"] >= start + frames,
                 timeout, "frames drawn with T and D held in the program's key table")


def press_navigation_keys(session):
    # A release first: the X server must see a new press to report one.
    for key in ("t", "d"):
        session.keyup(key)
    for key in ("t", "d"):
        session.keydown(key)


def switch_once(session, counters, app, window, number, timeout):
    """Presses F1 until the new context exists, then returns the new window once it has the focus."""
    created = counters["contexts_created"]
    session.keydown("F1")
    try:
        h.wait_until(lambda: app.check_running("a switch") or counters["contexts_created"] > created,
                     timeout, f"the GL context of switch {number}")
    finally:
        session.keyup("F1")
    new = session.wait_window(h.TITLE, timeout=timeout, app=app, exclude=(window,))
    h.wait_until(lambda: session.focus_window() == new, timeout,
                 f"the focus on the window of switch {number}")
    return new


def check_after_switch(session, counters, window, number, thorough):
    c = counters.read()
    live_contexts = c["contexts_created"] - c["contexts_deleted"]
    live_windows = c["windows_created"] - c["windows_destroyed"]
    h.check(c["contexts_created"] == number + 1,
            f"switch {number}: {c['contexts_created']} contexts made, expected {number + 1} "
            "(one switch per F1 press)")
    h.check(live_contexts == 1, f"switch {number}: {live_contexts} live GL contexts")
    h.check(live_windows == 1, f"switch {number}: {live_windows} live SDL windows")
    ours = session.find_windows(h.TITLE)
    h.check(ours == [window], f"switch {number}: viewable windows named {h.TITLE!r}: "
            f"{[hex(w) for w in ours]}, expected only {window:#x}")
    if not thorough:
        return
    children = root_children(session)
    named = [w for w, name in children if name == h.TITLE]
    h.check(named == [window], f"switch {number}: windows named {h.TITLE!r} on the screen, "
            f"mapped or not: {[hex(w) for w in named]}")
    viewable = [w for w, _ in children if session.window_exists(w)]
    h.check(viewable == [window], f"switch {number}: viewable top-level windows "
            f"{[hex(w) for w in viewable]}, expected only ours")
    full_screen = number % 2 == 1  # the run starts windowed
    h.check(session.decorated(window) != full_screen,
            f"switch {number}: the window's frame does not match its mode (full screen: {full_screen})")


def run_soak(args, helpers, shim_env, counters):
    """The long run. Returns a dict of figures; raises h.Failure when a check fails."""
    per_switch = math.ceil(args.frames / (args.switches + 1))
    figures = dict(memory={}, keys_lost_at_switch=0, switch_seconds=[])
    with SoakSession(helpers, shim_env) as s:
        app, window = h.start_windowed(s, args.binary, args.root)
        h.wait_for_focus(s, window)
        press_navigation_keys(s)
        wait_keys_held(counters, app)
        started = time.monotonic()
        for number in range(0, args.switches + 1):
            if number > 0:
                t0 = time.monotonic()
                window = switch_once(s, counters, app, window, number, args.step_timeout)
                figures["switch_seconds"].append(time.monotonic() - t0)
                check_after_switch(s, counters, window, number, thorough=number % 10 == 0)
                # SDL lets go of every key when its focused window is destroyed, and the layer
                # passes those releases on; the keyboard still holds them, so press them again,
                # as auto-repeat would on a desktop.
                if not keys_still_held(counters, app):
                    figures["keys_lost_at_switch"] += 1
                press_navigation_keys(s)
                wait_keys_held(counters, app)
            target = (number + 1) * per_switch
            h.wait_until(lambda: app.check_running("frames") or
                         counters["swaps_with_keys_held"] >= target,
                         args.step_timeout + per_switch / 10, f"{target} frames with T and D held")
            if number % 10 == 0 or number in (args.switches // 2, args.switches):
                figures["memory"][number] = memory(app.proc.pid)
            if number % 20 == 0:
                c = counters.read()
                rss, hwm = figures["memory"].get(number, memory(app.proc.pid))
                log(f"  switch {number:4d}: {c['swaps']:7d} frames ({c['swaps_with_keys_held']} with "
                    f"T and D held), VmRSS {rss} kB, VmHWM {hwm} kB, "
                    f"{time.monotonic() - started:.0f} s")
        figures["run_seconds"] = time.monotonic() - started
        s.keydown("Escape")
        t0 = time.monotonic()
        try:
            figures["exit_code"] = app.wait_exit(timeout=args.step_timeout)
        finally:
            s.keyup("Escape")
            for key in ("t", "d"):
                s.keyup(key)
        figures["exit_seconds"] = time.monotonic() - t0
        h.check(s.find_windows(h.TITLE) == [], "a window of ours is still on the screen after the exit")
        figures["counters"] = counters.read()
        c = figures["counters"]
        h.check(c["contexts_created"] == c["contexts_deleted"] == args.switches + 1,
                f"contexts made {c['contexts_created']}, deleted {c['contexts_deleted']}, "
                f"expected {args.switches + 1} each")
        h.check(c["windows_created"] == c["windows_destroyed"] == args.switches + 1,
                f"SDL windows made {c['windows_created']}, destroyed {c['windows_destroyed']}")
        lines = app.stdout().splitlines()
        h.check(len(lines) == 8 * (args.switches + 1) and lines == lines[:8] * (args.switches + 1),
                f"expected the eight image lines once per context, got {len(lines)} lines")
    return figures


def run_baseline(args, helpers, shim_env, bare):
    """Runs the bare SDL2 program; returns {recreations: (VmRSS, VmHWM)}."""
    with SoakSession(helpers, shim_env) as s:
        env = s.env()
        env["LD_PRELOAD"] = shim_env["SOAK_SHIM"]
        env.pop("NIGHTWALK_SOAK_KEY_DOWN_OFFSET")  # the baseline has no key table
        result = subprocess.run([bare, str(args.switches), "50"], env=env, capture_output=True,
                                text=True, timeout=args.step_timeout * 10)
    h.check(result.returncode == 0 and "done" in result.stdout,
            f"the baseline failed ({result.returncode}): {result.stderr.strip()}")
    return {int(m.group(1)): (int(m.group(2)), int(m.group(3)))
            for m in re.finditer(r"^memory (\d+) (\d+) (\d+)$", result.stdout, re.MULTILINE)}


# --- memcheck ----------------------------------------------------------------------------------

def loss_records(text, kind="definitely"):
    """(header, frames) of each loss record of this kind in a valgrind log."""
    records = []
    lines = [re.sub(r"^==\d+== ?", "", line) for line in text.splitlines()]
    for i, line in enumerate(lines):
        if re.search(rf"are {kind} lost in loss record", line):
            frames = []
            for follow in lines[i + 1:]:
                if not re.match(r"\s+(at|by) 0x", follow):
                    break
                frames.append(follow.strip())
            records.append((line.strip(), frames))
    return records


def is_our_frame(frame, binary, root):
    return f"(in {binary})" in frame or (root + "/") in frame


def run_memcheck(args, helpers, shim_env, counters, work):
    """Start, three switches, Esc under valgrind. Returns a dict of findings."""
    log_pattern = os.path.join(work, "memcheck.%p.log")
    for old in os.listdir(work):
        if old.startswith("memcheck.") and old.endswith(".log"):
            os.remove(os.path.join(work, old))
    wrapper = os.path.join(work, "nightwalk-under-memcheck")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\n"
                "exec valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite "
                "--errors-for-leak-kinds=definite --num-callers=40 --fullpath-after= "
                f"--child-silent-after-fork=yes --log-file={log_pattern} {args.valgrind_binary}\n")
    os.chmod(wrapper, 0o755)
    patient = args.step_timeout * 10
    env = dict(shim_env, LP_NUM_THREADS="0",
               NIGHTWALK_SOAK_KEY_DOWN_OFFSET=key_table_offset(args.valgrind_binary))
    # Mesa's driver stays loaded (keep_modules), so its frames in a leak stack keep their names.
    memcheck_helpers = dict(helpers, keep_modules=helpers["keep_modules_real"] + ":" + shim_env["SOAK_SHIM"])
    with SoakSession(memcheck_helpers, env) as s:
        app = s.start(wrapper, args.root)
        s.wait_window(h.START_CAPTION, timeout=patient, app=app)
        app.answer_box(h.START_CAPTION, h.START_TEXT, "Escape")
        window = s.wait_window(h.TITLE, timeout=patient, app=app)
        h.wait_until(lambda: s.focus_window() == window, patient, "the focus on the first window")
        h.wait_until(lambda: app.check_running("frames") or counters["swaps"] >= 2, patient, "frames")
        for number in (1, 2, 3):
            window = switch_once(s, counters, app, window, number, patient)
            check_after_switch(s, counters, window, number, thorough=True)
            frames = counters["swaps"]
            h.wait_until(lambda: app.check_running("frames") or counters["swaps"] >= frames + 2,
                         patient, "frames after the switch")
        s.keydown("Escape")
        try:
            exit_code = app.wait_exit(timeout=patient)
        finally:
            s.keyup("Escape")
        pid = app.proc.pid
    path = log_pattern.replace("%p", str(pid))
    h.check(os.path.exists(path), f"no valgrind log {path}")
    with open(path, errors="replace") as f:
        text = f.read()
    found = classify_memcheck_log(text, os.path.realpath(args.valgrind_binary), args.root)
    return dict(found, exit_code=exit_code, log=path, contexts=counters.read())


def classify_memcheck_log(text, binary, root):
    """The leak summary, the definite leaks split into ours and the libraries', other errors."""
    summary = {}
    for kind in ("definitely lost", "indirectly lost", "possibly lost", "still reachable"):
        m = re.search(rf"{kind}: ([\d,]+) bytes in ([\d,]+) blocks", text)
        summary[kind] = (m.group(1), m.group(2)) if m else ("0", "0")
    m = re.search(r"ERROR SUMMARY: ([\d,]+) errors from ([\d,]+) contexts", text)
    # Ours: the block was allocated by our code itself. Theirs: every frame between the
    # allocator and our code (if any) lies in a system library; the call of ours it came
    # through is noted, to be judged by name (SDL_Init's D-Bus buffer is SDL's to free).
    ours, theirs = [], []
    for header, frames in loss_records(text):
        inner = [f for f in frames if "vgpreload" not in f]
        mine = [i for i, f in enumerate(inner) if is_our_frame(f, binary, root)]
        if mine and mine[0] == 0:
            ours.append((header, frames))
        else:
            theirs.append((header, frames, inner[mine[0]] if mine else None))
    other_errors = re.findall(r"^==\d+== ((?:Invalid \w+ of size \d+|Conditional jump|"
                              r"Use of uninitialised|Syscall param|Mismatched free|Invalid free)"
                              r"[^\n]*\n==\d+==\s+at [^\n]*)", text, re.MULTILINE)
    return dict(summary=summary, errors=m.group(0) if m else "no error summary", ours=ours,
                theirs=theirs, other_errors=other_errors)


def library_of(frames):
    libs = []
    for frame in frames:
        m = re.search(r"\(in ([^)]+)\)", frame) or re.search(r"\(([^:()]+):\d+\)", frame)
        name = os.path.basename(m.group(1)) if m else "?"
        if "vgpreload" not in name and name not in libs:
            libs.append(name)
    return libs


# --- report ------------------------------------------------------------------------------------

def kb(value):
    return f"{value / 1024:.2f} MB"


def report_memory(name, samples, middle, last):
    first = samples[0]
    lines = [f"{name}: VmRSS at switch 0 / {middle} / {last}: {first[0]} / {samples[middle][0]} / "
             f"{samples[last][0]} kB; VmHWM {first[1]} / {samples[middle][1]} / {samples[last][1]} kB",
             f"{name}: growth 0->{last} {kb(samples[last][0] - first[0])}, "
             f"{middle}->{last} {kb(samples[last][0] - samples[middle][0])}"]
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--binary", required=True, help="Release nightwalk")
    parser.add_argument("--valgrind-binary", help="debug nightwalk for the memcheck run")
    parser.add_argument("--root", default=ROOT, help="folder holding data/")
    parser.add_argument("--wm-standin", required=True)
    parser.add_argument("--box-logger", required=True)
    parser.add_argument("--keep-modules", required=True)
    parser.add_argument("--work", required=True, help="folder for the helpers, counters and logs")
    parser.add_argument("--switches", type=int, default=200)
    parser.add_argument("--frames", type=int, default=100000)
    parser.add_argument("--max-growth-kb", type=int, default=2048,
                        help="allowed VmRSS growth from the middle switch to the last")
    parser.add_argument("--render-threads", default="8", help="LP_NUM_THREADS for llvmpipe")
    parser.add_argument("--step-timeout", type=float, default=60.0)
    parser.add_argument("--time-limit", type=float, default=3600.0, help="whole run, seconds")
    parser.add_argument("--skip-baseline", action="store_true")
    parser.add_argument("--skip-soak", action="store_true")
    parser.add_argument("--skip-memcheck", action="store_true")
    args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)
    args.root = os.path.abspath(args.root)
    os.makedirs(args.work, exist_ok=True)

    def give_up(signum, frame):
        raise Timeout(f"the soak ran past its limit of {args.time_limit:.0f} s")
    def terminated(signum, frame):
        raise Timeout("terminated")
    signal.signal(signal.SIGALRM, give_up)
    signal.signal(signal.SIGTERM, terminated)
    signal.alarm(int(args.time_limit))

    results, failures = [], []
    try:
        shim, bare = build_helpers(args.work)
        counters = Counters(os.path.join(args.work, "counters.bin"))
        shim_env = dict(NIGHTWALK_SOAK_COUNTERS=counters.path, SOAK_SHIM=shim,
                        NIGHTWALK_SOAK_KEY_DOWN_OFFSET=key_table_offset(args.binary),
                        LP_NUM_THREADS=args.render_threads)
        # The soak's shim takes the first preload slot: keep_modules would change how the
        # driver's memory is released, which is part of what is measured.
        helpers = dict(wm_standin=args.wm_standin, box_logger=args.box_logger, keep_modules=shim,
                       keep_modules_real=args.keep_modules)
        middle = args.switches // 2
        baseline = None
        if not args.skip_baseline:
            log(f"== baseline: bare SDL2, {args.switches} re-creations of window and context")
            try:
                baseline = run_baseline(args, helpers, shim_env, bare)
                results += report_memory("baseline", baseline, middle, args.switches)
            except (h.Failure, subprocess.TimeoutExpired) as e:
                failures.append(f"baseline: {e}")
        if not args.skip_soak:
            log(f"== soak: {args.switches} switches, {args.frames} frames with T and D held")
            counters = Counters(counters.path)
            try:
                f = run_soak(args, helpers, shim_env, counters)
                c = f["counters"]
                ours = f["memory"]
                results.append(f"soak: {args.switches} switches, {c['swaps']} frames "
                               f"({c['swaps_with_keys_held']} with T and D held in the program), "
                               f"{c['contexts_created']} contexts and {c['windows_created']} windows "
                               f"made and as many destroyed, {f['run_seconds']:.0f} s")
                results.append(f"soak: exit code {f['exit_code']} {f['exit_seconds']:.2f} s after Esc; "
                               f"switch time median {sorted(f['switch_seconds'])[len(f['switch_seconds']) // 2]:.2f} s")
                results.append(f"soak: held keys lost by the program at {f['keys_lost_at_switch']} "
                               f"of {args.switches} switches (pressed again each time)")
                results += report_memory("nightwalk", ours, middle, args.switches)
                growth = ours[args.switches][0] - ours[middle][0]
                if growth > args.max_growth_kb:
                    failures.append(f"soak: VmRSS grew by {growth} kB from switch {middle} to "
                                    f"{args.switches} (limit {args.max_growth_kb} kB)")
            except (h.Failure, Timeout, subprocess.TimeoutExpired) as e:
                failures.append(f"soak: {e}")
        if not args.skip_memcheck:
            h.check(args.valgrind_binary is not None, "--valgrind-binary is needed for memcheck")
            log("== memcheck: start, three switches, Esc under valgrind")
            counters = Counters(counters.path)
            try:
                m = run_memcheck(args, helpers, shim_env, counters, args.work)
                s = m["summary"]
                results.append(f"memcheck: exit code {m['exit_code']}; {m['errors']}; contexts "
                               f"made/deleted {m['contexts']['contexts_created']}/"
                               f"{m['contexts']['contexts_deleted']}; log {m['log']}")
                results.append("memcheck: " + ", ".join(f"{k} {v[0]} bytes in {v[1]} blocks"
                                                        for k, v in s.items()))
                for header, frames, caller in m["theirs"]:
                    results.append(f"memcheck: library leak: {header}, allocated in "
                                   f"{', '.join(library_of(frames[:frames.index(caller)] if caller else frames))}"
                                   + (f", below our call in {re.sub(r'^by 0x[0-9A-F]+: ', '', caller)}" if caller
                                      else ", no frame of ours"))
                for header, frames in m["ours"]:
                    failures.append("memcheck: definite leak through our code: " + header + "\n    " +
                                    "\n    ".join(frames))
                if m["other_errors"]:
                    first_error = " ".join(re.sub(r"==\d+==", "", m["other_errors"][0]).split())
                    results.append(f"memcheck: {len(m['other_errors'])} other errors reported "
                                   f"(first: {first_error}); see the log")
            except (h.Failure, Timeout, subprocess.TimeoutExpired) as e:
                failures.append(f"memcheck: {e}")
    except Timeout as e:
        failures.append(str(e))
    finally:
        signal.alarm(0)

    log("== results")
    for line in results:
        log(line)
    with open(os.path.join(args.work, "result.txt"), "w") as f:
        f.write(time.strftime("%Y-%m-%d %H:%M\n") + "\n".join(results + failures) + "\n")
    for line in failures:
        log("FAIL " + line)
    log("soak: " + ("FAILED" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
