"""One run of a program under test, and where the helper programs are.

Program starts a binary in its own process group with its output in files, the preloaded
helpers (box_logger logs every SDL message box, frame_counter counts the frames shown,
keep_modules keeps Mesa's driver loaded for a sanitizer build's leak check) and the environment
of a private display; it is killed with its group when the run is stopped, whatever the test did.
"""

import os
import re
import signal
import subprocess

from .xdisplay import WINDOW_TIMEOUT, Failure, die_with_parent, wait_until

EXIT_TIMEOUT = 20.0
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "LeakSanitizer has encountered a fatal error",
                   "threads still running at the leak check",
                   "SUMMARY: UndefinedBehaviorSanitizer")
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

# Environment variable -> path of the built file below a build directory.
HELPERS = {
    "NIGHTWALK_BINARY": "nightwalk",
    "NIGHTWALK_BOX_LOGGER": "tests/e2e/libbox_logger.so",
    "NIGHTWALK_FRAME_COUNTER": "tests/e2e/libframe_counter.so",
    "NIGHTWALK_KEEP_MODULES": "tests/e2e/libkeep_modules.so",
    "NIGHTWALK_BENCH_PROGRAM": "bench/nightwalk_bench",
    "NIGHTWALK_BENCH_RECORD": "bench/nightwalk_record",
    "NIGHTWALK_BENCH_BARE": "bench/bench_bare_loop",
    "NIGHTWALK_BENCH_LAYER": "bench/bench_layer_empty",
    "NIGHTWALK_SOAK_SHIM": "bench/libsoak_shim.so",
    "NIGHTWALK_SOAK_BARE": "bench/bare_sdl_recreate",
    "NIGHTWALK_MESSAGE_LOG": "tests/conformance/message_log",
}


def helpers_from_build(build):
    """Sets the helper variables for a build directory (scripts; CTest sets them itself)."""
    os.environ["NIGHTWALK_BUILD"] = os.path.abspath(build)
    for name, path in HELPERS.items():
        os.environ.setdefault(name, os.path.join(os.path.abspath(build), path))


def helper(name):
    """Path of a helper named by its variable, e.g. helper("NIGHTWALK_BOX_LOGGER")."""
    path = os.environ.get(name)
    if not path and os.environ.get("NIGHTWALK_BUILD") and name in HELPERS:
        path = os.path.join(os.environ["NIGHTWALK_BUILD"], HELPERS[name])
    if not path:
        raise Failure(f"{name} is not set: run the tests through ctest, or set NIGHTWALK_BUILD "
                      "to a build directory")
    if not os.path.exists(path):
        raise Failure(f"{name}={path} does not exist: build the tests first")
    return os.path.abspath(path)


def watchers():
    """The helpers preloaded last into a run of the Linux build that a test looks at."""
    return [helper("NIGHTWALK_FRAME_COUNTER"), helper("NIGHTWALK_BOX_LOGGER")]


def source_dir():
    return os.environ.get("NIGHTWALK_SOURCE") or SOURCE


def display_environment(display):
    """The environment of a program on a private display: X11, software GL, two render threads
    (ctest runs many tests at once), no shader cache written into the home directory."""
    env = dict(os.environ)
    for name in ("WAYLAND_DISPLAY", "XAUTHORITY", "SDL_VIDEODRIVER"):
        env.pop(name, None)
    env.update(DISPLAY=display, SDL_VIDEODRIVER="x11", LIBGL_ALWAYS_SOFTWARE="1",
               LP_NUM_THREADS="2", MESA_SHADER_CACHE_DISABLE="true")
    return env


class Program:
    """A program run: command, working folder cwd, environment env, files in tmp."""

    def __init__(self, command, cwd, env, tmp, preload=(), box_log=True):
        os.makedirs(tmp, exist_ok=True)
        self.out_path = os.path.join(tmp, "stdout")
        self.err_path = os.path.join(tmp, "stderr")
        self.box_log = os.path.join(tmp, "boxes") if box_log else None
        # Written only where frame_counter is preloaded, from the program's start.
        self.frame_count = os.path.join(tmp, "frames")
        env = dict(env)
        env["NIGHTWALK_FRAME_COUNT"] = self.frame_count
        if self.box_log:
            env["NIGHTWALK_BOX_LOG"] = self.box_log
        if preload:
            env["LD_PRELOAD"] = ":".join(preload)
        # A sanitizer build wants its runtime first in the library list; the preloaded ones
        # only wrap two calls, so let them go first. No tracking of dynamic TLS: see
        # scripts/test, where ASAN_OPTIONS says why.
        env["ASAN_OPTIONS"] = ":".join(
            filter(None, [env.get("ASAN_OPTIONS"), "verify_asan_link_order=0", "intercept_tls_get_addr=0"]))
        env["LSAN_OPTIONS"] = with_system_suppressions(env.get("LSAN_OPTIONS", ""), tmp)
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.proc = subprocess.Popen(list(command), cwd=cwd, env=env,
                                         stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                         start_new_session=True, preexec_fn=die_with_parent)
        self.returncode = None

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def check_running(self, waiting_for):
        if not self.running():
            raise Failure(f"the program ended with {self.proc.returncode} while waiting for "
                          f"{waiting_for}\nstdout: {self.stdout()!r}\nstderr: {self.stderr()}")

    def wait_exit(self, timeout=EXIT_TIMEOUT):
        """The exit status; fails on a signal or a sanitizer report."""
        try:
            self.returncode = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {timeout:.0f} s") from None
        if self.returncode < 0:
            raise Failure(f"the program was killed by signal {-self.returncode}\n"
                          f"stderr: {self.stderr()}")
        err = self.stderr()
        for mark in SANITIZER_MARKS:
            if mark in err:
                raise Failure(f"sanitizer report on stderr:\n{err}")
        return self.returncode

    def kill(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)   # the program and its box child
            except ProcessLookupError:
                pass
            self.proc.wait(10)

    def stdout(self):
        with open(self.out_path, "rb") as f:
            return f.read().decode(errors="replace")

    def stderr(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode(errors="replace")

    def frames(self):
        """How many frames the program has shown so far; None where they are not counted."""
        try:
            with open(self.frame_count, "rb") as f:
                return int.from_bytes(f.read(8), "little")
        except FileNotFoundError:
            return None

    def wait_frames(self, after, what, or_end=False):
        """Waits until two frames more than after have been shown (or, with or_end, the
        program has ended); a program that ends otherwise fails the wait."""
        def probe():
            if or_end and not self.running():
                return True
            self.check_running(what)
            return self.frames() >= after + 2
        wait_until(probe, WINDOW_TIMEOUT, what)

    def boxes(self):
        """Logged message boxes: dicts with title, message, flags, buttons (text, id, flags)
        and answer ((result, button id) or None while the box is open)."""
        if not self.box_log or not os.path.exists(self.box_log):
            return []
        records = []
        with open(self.box_log, encoding="utf-8", errors="replace") as f:
            for line in f.read().splitlines():
                fields = [unescape(v) for v in line.split("\t")]
                if fields[0] == "show":
                    buttons = []
                    for b in fields[4].split(" ") if fields[4] else []:
                        text, ident, flags = b.rsplit(":", 2)
                        buttons.append((text, int(ident), int(flags)))
                    records.append(dict(title=fields[1], message=fields[2],
                                        flags=int(fields[3]), buttons=buttons, answer=None))
                elif fields[0] == "answer" and records:
                    records[-1]["answer"] = (int(fields[1]), int(fields[2]))
        return records

    def wait_box(self, timeout):
        """Index of the newest box that is shown and not answered yet."""
        return wait_until(lambda: [i for i, b in enumerate(self.boxes()) if b["answer"] is None],
                          timeout, "a message box to be logged")[-1]


def with_system_suppressions(options, tmp):
    """LSAN_OPTIONS with its suppressions file extended by lsan-system.supp (one file only)."""
    parts = [p for p in options.split(":") if p]
    lines = []
    for part in parts:
        if part.startswith("suppressions="):
            with open(part.split("=", 1)[1]) as f:
                lines.append(f.read())
    with open(os.path.join(HERE, "lsan-system.supp")) as f:
        lines.append(f.read())
    path = os.path.join(tmp, "lsan.supp")
    with open(path, "w") as f:
        f.write("\n".join(lines))
    parts = [p for p in parts if not p.startswith("suppressions=")]
    return ":".join(parts + [f"suppressions={path}"])


def unescape(text):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), text)
