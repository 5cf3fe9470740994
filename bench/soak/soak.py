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
3. Memcheck: a debug build under valgrind, start, three switches, Esc, read from valgrind's
   XML. No definitely lost block may be left: what system libraries keep for good is expressed
   by system-leaks.supp (each entry with its reason), and every other definite leak fails the
   soak, whether allocated by our code or reached through it.

Frames are counted by soak_shim (preloaded), which also counts contexts and windows made and
destroyed through SDL and reads the program's key table at every swap. soak_shim and
bare_sdl_recreate are built by CMake (target soak_programs); the programs and helpers come from
the harness's variables (tests/harness), filled in from --build. The X server, window queries
and keys are the end-to-end harness's (python-xlib). Exit status 0 when every check holds.
Everything started is stopped on the way out, whatever happened.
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
import tempfile
import time
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests"))
from harness import platforms, program  # noqa: E402
from harness.platforms import START, TITLE  # noqa: E402
from harness.xdisplay import Failure, wait_until  # noqa: E402

SCREEN = "640x480x16"
COUNTER_FIELDS = ("swaps", "swaps_with_keys_held", "contexts_created", "contexts_deleted",
                  "windows_created", "windows_destroyed", "last_window_id")
SUPPRESSIONS = os.path.join(HERE, "system-leaks.supp")


class Timeout(Exception):
    pass


def log(text):
    print(text, flush=True)


def check(condition, message):
    if not condition:
        raise Failure(message)


def key_table_offset(binary):
    """Offset of the program's key_down table in its executable, from the symbol table."""
    out = subprocess.run(["nm", binary], capture_output=True, text=True, timeout=60)
    m = re.search(r"^([0-9a-fA-F]+) [bBdD] key_down$", out.stdout, re.MULTILINE)
    check(m is not None, f"{binary} has no key_down symbol (stripped?); the soak needs it to "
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


class SoakPlatform(platforms.LinuxPlatform):
    """The Linux platform on the soak's screen, whose programs also get the shim's settings and a
    chosen number of llvmpipe threads (the soak runs alone, so it may use more than a test does),
    the shim preloaded, and a given command."""

    def __init__(self, tmp, extra_env, preload, command):
        super().__init__(SCREEN, tmp)
        self.extra_env, self.preload, self.command = extra_env, preload, command

    def start(self, cwd, env=None, command=None, preload=None):
        return super().start(cwd, dict(self.extra_env, **(env or {})), command or self.command,
                             self.preload if preload is None else preload)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def memory(pid):
    """(VmRSS, VmHWM) of the process in kB."""
    with open(f"/proc/{pid}/status") as f:
        status = f.read()
    return tuple(int(re.search(rf"^{name}:\s+(\d+) kB", status, re.MULTILINE).group(1))
                 for name in ("VmRSS", "VmHWM"))


def keys_still_held(counters, app, frames=10, timeout=30):
    """Whether the program's key table held T and D in any of the next few frames."""
    start = counters.read()
    wait_until(lambda: app.check_running("frames") or counters["swaps"] >= start["swaps"] + frames,
                 timeout, f"{frames} frames")
    return counters["swaps_with_keys_held"] > start["swaps_with_keys_held"]


def wait_keys_held(counters, app, frames=3, timeout=30):
    """Waits until the program has drawn a few frames with T and D held in its key table."""
    start = counters["swaps_with_keys_held"]
    wait_until(lambda: app.check_running("frames") or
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
        wait_until(lambda: app.check_running("a switch") or counters["contexts_created"] > created,
                     timeout, f"the GL context of switch {number}")
    finally:
        session.keyup("F1")
    new = session.wait_window(app, exclude=(window,), timeout=timeout)
    wait_until(lambda: session.desktop.focus_window() == new, timeout,
                 f"the focus on the window of switch {number}")
    return new


def check_after_switch(session, counters, window, number, thorough):
    c = counters.read()
    live_contexts = c["contexts_created"] - c["contexts_deleted"]
    live_windows = c["windows_created"] - c["windows_destroyed"]
    check(c["contexts_created"] == number + 1,
            f"switch {number}: {c['contexts_created']} contexts made, expected {number + 1} "
            "(one switch per F1 press)")
    check(live_contexts == 1, f"switch {number}: {live_contexts} live GL contexts")
    check(live_windows == 1, f"switch {number}: {live_windows} live SDL windows")
    ours = session.windows()
    check(ours == [window], f"switch {number}: viewable windows named {TITLE!r}: "
            f"{[hex(w) for w in ours]}, expected only {window:#x}")
    if not thorough:
        return
    children = session.desktop.top_level()
    named = [w for w, name in children if name == TITLE]
    check(named == [window], f"switch {number}: windows named {TITLE!r} on the screen, "
            f"mapped or not: {[hex(w) for w in named]}")
    viewable = [w for w, _ in children if session.desktop.viewable(w)]
    check(viewable == [window], f"switch {number}: viewable top-level windows "
            f"{[hex(w) for w in viewable]}, expected only ours")
    full_screen = number % 2 == 1  # the run starts windowed
    check(session.decorated(window) != full_screen,
            f"switch {number}: the window's frame does not match its mode (full screen: {full_screen})")


def run_soak(args, preload, shim_env, counters):
    """The long run. Returns a dict of figures; raises Failure when a check fails."""
    per_switch = math.ceil(args.frames / (args.switches + 1))
    figures = dict(memory={}, keys_lost_at_switch=0, switch_seconds=[])
    with SoakPlatform(args.tmp, shim_env, preload, [args.binary]) as s:
        app, window = s.start_windowed(args.root)
        s.wait_for_focus(window)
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
            wait_until(lambda: app.check_running("frames") or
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
        check(s.windows() == [], "a window of ours is still on the screen after the exit")
        figures["counters"] = counters.read()
        c = figures["counters"]
        check(c["contexts_created"] == c["contexts_deleted"] == args.switches + 1,
                f"contexts made {c['contexts_created']}, deleted {c['contexts_deleted']}, "
                f"expected {args.switches + 1} each")
        check(c["windows_created"] == c["windows_destroyed"] == args.switches + 1,
                f"SDL windows made {c['windows_created']}, destroyed {c['windows_destroyed']}")
        lines = app.stdout().splitlines()
        check(len(lines) == 8 * (args.switches + 1) and lines == lines[:8] * (args.switches + 1),
                f"expected the eight image lines once per context, got {len(lines)} lines")
    return figures


def run_baseline(args, shim_env, bare):
    """Runs the bare SDL2 program; returns {recreations: (VmRSS, VmHWM)}."""
    with SoakPlatform(args.tmp, shim_env, [], [bare]) as s:
        env = s.environment(shim_env)
        env["LD_PRELOAD"] = program.helper("NIGHTWALK_SOAK_SHIM")
        env.pop("NIGHTWALK_SOAK_KEY_DOWN_OFFSET")  # the baseline has no key table
        result = subprocess.run([bare, str(args.switches), "50"], env=env, capture_output=True,
                                text=True, timeout=args.step_timeout * 10)
    check(result.returncode == 0 and "done" in result.stdout,
            f"the baseline failed ({result.returncode}): {result.stderr.strip()}")
    return {int(m.group(1)): (int(m.group(2)), int(m.group(3)))
            for m in re.finditer(r"^memory (\d+) (\d+) (\d+)$", result.stdout, re.MULTILINE)}


# --- memcheck ----------------------------------------------------------------------------------

def run_memcheck(args, shim_env, counters, work):
    """Start, three switches, Esc under valgrind. Returns a dict of findings."""
    xml_pattern = os.path.join(work, "memcheck.%p.xml")
    for old in os.listdir(work):
        if old.startswith("memcheck.") and old.endswith(".xml"):
            os.remove(os.path.join(work, old))
    wrapper = os.path.join(work, "nightwalk-under-memcheck")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\n"
                "exec valgrind --tool=memcheck --leak-check=full --show-leak-kinds=all "
                "--errors-for-leak-kinds=definite --num-callers=40 --fullpath-after= "
                f"--suppressions={SUPPRESSIONS} --child-silent-after-fork=yes "
                f"--xml=yes --xml-file={xml_pattern} --log-file={work}/memcheck.%p.log "
                f"{args.valgrind_binary}\n")
    os.chmod(wrapper, 0o755)
    patient = args.step_timeout * 10
    env = dict(shim_env, LP_NUM_THREADS="0",
               NIGHTWALK_SOAK_KEY_DOWN_OFFSET=key_table_offset(args.valgrind_binary))
    # Mesa's driver stays loaded (keep_modules), so its frames in a leak stack keep their names.
    preload = [program.helper("NIGHTWALK_KEEP_MODULES"), program.helper("NIGHTWALK_SOAK_SHIM")]
    with SoakPlatform(args.tmp, env, preload, [wrapper]) as s:
        app = s.start(args.root)
        # Valgrind starts slowly: wait for the question longer than answer() does.
        s.desktop.wait_window(START.caption, timeout=patient, alive=app.check_running)
        s.answer(app, START, "no")
        window = s.wait_window(app, timeout=patient)
        wait_until(lambda: s.desktop.focus_window() == window, patient, "the focus on the first window")
        wait_until(lambda: app.check_running("frames") or counters["swaps"] >= 2, patient, "frames")
        for number in (1, 2, 3):
            window = switch_once(s, counters, app, window, number, patient)
            check_after_switch(s, counters, window, number, thorough=True)
            frames = counters["swaps"]
            wait_until(lambda: app.check_running("frames") or counters["swaps"] >= frames + 2,
                       patient, "frames after the switch")
        s.keydown("Escape")
        try:
            exit_code = app.wait_exit(timeout=patient)
        finally:
            s.keyup("Escape")
        pid = app.pid
    path = xml_pattern.replace("%p", str(pid))
    check(os.path.exists(path), f"no valgrind XML {path}")
    found = read_memcheck_xml(path, os.path.realpath(args.valgrind_binary), args.root)
    return dict(found, exit_code=exit_code, log=path, contexts=counters.read())


def frame_text(frame):
    """A stack frame as one line: function, then file:line or the object."""
    def field(name):
        node = frame.find(name)
        return node.text if node is not None else None
    where = (f"{field('dir')}/{field('file')}:{field('line')}" if field("file")
             else field("obj") or "?")
    return f"{field('fn') or '???'} ({where})", field("obj") or "", field("dir") or ""


def read_memcheck_xml(path, binary, root):
    """Leak totals by kind, the definite leaks not suppressed (ours: allocated by our code;
    others: reached another way), the suppressions used, and the other errors."""
    tree = ElementTree.parse(path)
    totals = {}
    ours, others, other_errors = [], [], []
    for error in tree.getroot().iter("error"):
        kind = error.findtext("kind")
        stack = error.find("stack")
        frames = [frame_text(f) for f in stack.iter("frame")] if stack is not None else []
        if kind.startswith("Leak_"):
            what = error.find("xwhat")
            size = int(what.findtext("leakedbytes")), int(what.findtext("leakedblocks"))
            total = totals.setdefault(kind[5:], [0, 0])
            total[0] += size[0]
            total[1] += size[1]
            if kind != "Leak_DefinitelyLost":
                continue
            record = (what.findtext("text"), [text for text, _, _ in frames])
            inner = [(obj, folder) for _, obj, folder in frames if "vgpreload" not in obj]
            first = inner[0] if inner else ("", "")
            if os.path.realpath(first[0]) == binary or first[1].startswith(root):
                ours.append(record)
            else:
                others.append(record)
        else:
            other_errors.append(f"{kind}: {error.findtext('what') or error.findtext('xwhat/text')}"
                                + (f" at {frames[0][0]}" if frames else ""))
    used = {pair.findtext("name"): int(pair.findtext("count"))
            for pair in tree.getroot().iter("pair") if pair.findtext("name")}
    return dict(totals=totals, ours=ours, others=others, suppressed=used,
                other_errors=other_errors)


def check_suppression_reasons(path):
    """Every entry of the suppressions file carries its reason: a comment just above it."""
    with open(path) as f:
        lines = f.read().splitlines()
    for number, line in enumerate(lines):
        if line.strip() == "{":
            check(number > 0 and lines[number - 1].startswith("#"),
                  f"{path}:{number + 1}: a suppression without a reason comment above it")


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
    parser.add_argument("--build", required=True, help="Release build with the soak_programs target "
                        "and the end-to-end helpers")
    parser.add_argument("--valgrind-binary", help="debug nightwalk for the memcheck run")
    parser.add_argument("--root", default=ROOT, help="folder holding data/")
    parser.add_argument("--work", required=True, help="folder for the counters and logs")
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
    program.helpers_from_build(args.build)
    args.binary = program.helper("NIGHTWALK_BINARY")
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
    args.tmp = tempfile.mkdtemp(prefix="nightwalk-soak-", dir=args.work)
    try:
        check_suppression_reasons(SUPPRESSIONS)
        bare = program.helper("NIGHTWALK_SOAK_BARE")
        counters = Counters(os.path.join(args.work, "counters.bin"))
        shim_env = dict(NIGHTWALK_SOAK_COUNTERS=counters.path,
                        NIGHTWALK_SOAK_KEY_DOWN_OFFSET=key_table_offset(args.binary),
                        LP_NUM_THREADS=args.render_threads)
        # The soak's shim takes keep_modules' preload slot: keeping the modules would change
        # how the driver's memory is released, which is part of what is measured.
        preload = [program.helper("NIGHTWALK_SOAK_SHIM")]
        middle = args.switches // 2
        baseline = None
        if not args.skip_baseline:
            log(f"== baseline: bare SDL2, {args.switches} re-creations of window and context")
            try:
                baseline = run_baseline(args, shim_env, bare)
                results += report_memory("baseline", baseline, middle, args.switches)
            except (Failure, subprocess.TimeoutExpired) as e:
                failures.append(f"baseline: {e}")
        if not args.skip_soak:
            log(f"== soak: {args.switches} switches, {args.frames} frames with T and D held")
            counters = Counters(counters.path)
            try:
                f = run_soak(args, preload, shim_env, counters)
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
            except (Failure, Timeout, subprocess.TimeoutExpired) as e:
                failures.append(f"soak: {e}")
        if not args.skip_memcheck:
            check(args.valgrind_binary is not None, "--valgrind-binary is needed for memcheck")
            log("== memcheck: start, three switches, Esc under valgrind")
            counters = Counters(counters.path)
            try:
                m = run_memcheck(args, shim_env, counters, args.work)
                results.append(f"memcheck: exit code {m['exit_code']}; contexts made/deleted "
                               f"{m['contexts']['contexts_created']}/{m['contexts']['contexts_deleted']}; "
                               f"XML {m['log']}")
                results.append("memcheck, not suppressed: " + ", ".join(
                    f"{kind} {size[0]} bytes in {size[1]} blocks" for kind, size in sorted(m["totals"].items())))
                results.append("memcheck: suppressed by system-leaks.supp: " + (", ".join(
                    f"{name} x{count}" for name, count in sorted(m["suppressed"].items())) or "nothing"))
                for header, frames in m["ours"]:
                    failures.append("memcheck: definite leak allocated by our code: " + header +
                                    "\n    " + "\n    ".join(frames))
                for header, frames in m["others"]:
                    failures.append("memcheck: definite leak not in system-leaks.supp: " + header +
                                    "\n    " + "\n    ".join(frames))
                if m["other_errors"]:
                    results.append(f"memcheck: {len(m['other_errors'])} other errors reported "
                                   f"(first: {m['other_errors'][0]}); see the XML")
            except (Failure, Timeout, subprocess.TimeoutExpired) as e:
                failures.append(f"memcheck: {e}")
    except Timeout as e:
        failures.append(str(e))
    finally:
        signal.alarm(0)
        shutil.rmtree(args.tmp, ignore_errors=True)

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
