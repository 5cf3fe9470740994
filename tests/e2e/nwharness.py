"""Harness for running the real nightwalk binary on a private Xvfb with real X input.

Each session starts its own X server (no window manager), starts the program with that
display, finds its windows with xdotool, answers message boxes, sends keys through XTest,
sends close requests the way a window manager does, and captures the client area as RGB.
Everything started here is stopped in the session's cleanup, whatever the test did.
Python standard library only; X tools: Xvfb, xdotool, xwininfo, xprop, xwd, ImageMagick.
"""

import ctypes
import os
import random
import re
import shutil
import signal
import subprocess
import tempfile
import time

# Generous waits: a sanitizer build starts slowly and ctest runs many tests at once.
WINDOW_TIMEOUT = 20.0
EXIT_TIMEOUT = 20.0
# Long enough for several frame steps to see a held key, well below the autorepeat delay.
KEY_HOLD = 0.25

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "SUMMARY: UndefinedBehaviorSanitizer")

# SDL message box flags, as the layer passes them to SDL_ShowMessageBox.
BOX_ERROR, BOX_WARNING, BOX_INFORMATION = 0x10, 0x20, 0x40
BUTTON_RETURN_DEFAULT, BUTTON_ESCAPE_DEFAULT = 0x1, 0x2


class Failure(Exception):
    """A checked behaviour did not hold."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(probe, timeout, what, interval=0.05):
    """Polls probe() until it returns a true value, which is returned; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def die_with_parent():
    """Run in a child before exec: the kernel ends it (SIGKILL) if this script dies without
    its cleanup, so no X server or program outlives a test."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGKILL, 0, 0, 0)          # PR_SET_PDEATHSIG


def image_converter():
    # /usr/local/bin/convert may be a wrapper on some machines: take Debian's own first.
    if os.access("/usr/bin/convert", os.X_OK):
        return "/usr/bin/convert"
    found = shutil.which("convert")
    check(found is not None, "ImageMagick's convert is not installed")
    return found


class Image:
    """An RGB picture: rows top to bottom, 3 bytes per pixel."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def row(self, y):
        return self.data[y * self.width * 3:(y + 1) * self.width * 3]

    def row_lit_count(self, y, threshold=8):
        """Number of pixels of row y with any channel above threshold."""
        r = self.row(y)
        return sum(1 for i in range(0, len(r), 3) if max(r[i], r[i + 1], r[i + 2]) > threshold)

    def mean_abs_difference(self, other):
        check((self.width, self.height) == (other.width, other.height), "image sizes differ")
        total = sum(abs(a - b) for a, b in zip(self.data, other.data))
        return total / len(self.data)

    def downscaled(self, cols, rows):
        """Block averages: a small picture that Mesa's rasterisation differences barely move."""
        bw, bh = self.width // cols, self.height // rows
        out = bytearray()
        for by in range(rows):
            for bx in range(cols):
                sums = [0, 0, 0]
                for y in range(by * bh, (by + 1) * bh):
                    base = (y * self.width + bx * bw) * 3
                    block = self.data[base:base + bw * 3]
                    for c in range(3):
                        sums[c] += sum(block[c::3])
                out.extend(round(s / (bw * bh)) for s in sums)
        return Image(cols, rows, bytes(out))

    def to_ppm(self):
        return b"P6\n%d %d\n255\n" % (self.width, self.height) + self.data

    def save_png(self, path):
        # -strip: no time stamps, so the same picture gives the same file.
        subprocess.run([image_converter(), "ppm:-", "-strip", "png24:" + path],
                       input=self.to_ppm(), check=True, timeout=30)

    @staticmethod
    def load(path):
        check(os.path.exists(path), f"{path} is missing")
        ppm = subprocess.run([image_converter(), path, "-depth", "8", "ppm:-"],
                             capture_output=True, timeout=30)
        check(ppm.returncode == 0, f"convert could not read {path}: {ppm.stderr.decode()}")
        return Image.from_ppm(ppm.stdout)

    @staticmethod
    def from_ppm(blob):
        # P6 with maxval 255, which is what convert writes for 8-bit channels.
        fields, pos = [], 0
        while len(fields) < 4:
            while blob[pos:pos + 1].isspace():
                pos += 1
            if blob[pos:pos + 1] == b"#":
                pos = blob.index(b"\n", pos) + 1
                continue
            end = pos
            while not blob[end:end + 1].isspace():
                end += 1
            fields.append(blob[pos:end])
            pos = end
        check(fields[0] == b"P6" and fields[3] == b"255", f"unexpected PPM header {fields}")
        width, height = int(fields[1]), int(fields[2])
        data = blob[pos + 1:pos + 1 + width * height * 3]
        check(len(data) == width * height * 3, "short PPM data")
        return Image(width, height, data)


class Session:
    """One private X server and the programs started on it. Use as a context manager."""

    def __init__(self, screen, helpers):
        self.screen = screen            # e.g. "640x480x16"
        # paths: wm_standin, box_logger, keep_modules
        self.helpers = {name: os.path.abspath(path) for name, path in helpers.items()}
        self.xvfb = None
        self.display = None
        self.apps = []
        self.tmp = tempfile.mkdtemp(prefix="nightwalk-e2e-")

    def __enter__(self):
        try:
            self._start_xvfb()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        try:
            for app in self.apps:
                app.kill()
        finally:
            if self.xvfb is not None:
                # Also ends any message box child left behind: it loses its X connection.
                self.xvfb.terminate()
                try:
                    self.xvfb.wait(5)
                except subprocess.TimeoutExpired:
                    self.xvfb.kill()
                    self.xvfb.wait(5)
            shutil.rmtree(self.tmp, ignore_errors=True)
        return False

    def _start_xvfb(self):
        # Try display numbers from a random point above 100: Xvfb takes the lock file itself
        # (atomically), refuses a number in use, and reports readiness through -displayfd.
        first = 100 + random.randrange(800)
        for number in range(first, first + 60):
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            read_end, write_end = os.pipe()
            log = open(os.path.join(self.tmp, f"xvfb-{number}.log"), "wb")
            # -noreset keeps atoms (see wm_standin) when the last client goes. A long autorepeat
            # delay: a held key gives one key-down, so a brief hold of F1 switches once even on
            # a loaded machine.
            proc = subprocess.Popen(
                ["Xvfb", f":{number}", "-displayfd", str(write_end), "-nolisten", "tcp",
                 "-screen", "0", self.screen, "-noreset", "-ardelay", "10000", "-arinterval", "1000"],
                pass_fds=(write_end,), stdout=log, stderr=log, preexec_fn=die_with_parent)
            os.close(write_end)
            got = b""
            deadline = time.monotonic() + 15
            while not got.endswith(b"\n") and time.monotonic() < deadline:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                got += chunk
            os.close(read_end)
            log.close()
            if got.strip() == str(number).encode():
                self.xvfb, self.display = proc, f":{number}"
                self._wm_standin("intern-hints")
                return
            proc.kill()
            proc.wait()
        raise Failure("could not start Xvfb on any display number")

    def env(self):
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "XAUTHORITY", "SDL_VIDEODRIVER"):
            env.pop(name, None)
        env.update(DISPLAY=self.display, SDL_VIDEODRIVER="x11",
                   # Software GL, two render threads per test (ctest runs many at once), and no
                   # shader cache written into the home directory.
                   LIBGL_ALWAYS_SOFTWARE="1", LP_NUM_THREADS="2",
                   MESA_SHADER_CACHE_DISABLE="true")
        return env

    def x(self, *args, timeout=10, check_rc=True):
        """Runs an X client tool on this display and returns its stdout."""
        result = subprocess.run(list(args), env=self.env(), capture_output=True, text=True,
                                timeout=timeout)
        if check_rc and result.returncode != 0:
            raise Failure(f"{' '.join(args)} failed ({result.returncode}): {result.stderr.strip()}")
        return result.stdout

    def start(self, binary, cwd, log_boxes=True):
        app = App(self, binary, cwd, log_boxes)
        self.apps.append(app)
        return app

    # --- windows -------------------------------------------------------------------------

    def find_windows(self, name):
        """Ids of the viewable top-level windows named exactly name. (xdotool's name search
        misses windows whose WM_NAME is UTF8_STRING, as SDL's message boxes set it.)"""
        out = self.x("xwininfo", "-root", "-children", check_rc=False)
        found = []
        for m in re.finditer(r'^\s*(0x[0-9a-fA-F]+) "(.*)": \(', out, re.MULTILINE):
            if m.group(2) == name and self.window_exists(int(m.group(1), 16)):
                found.append(int(m.group(1), 16))
        return found

    def wait_window(self, name, timeout=WINDOW_TIMEOUT, app=None, exclude=()):
        def probe():
            if app is not None:
                app.check_running(f"a window named {name!r}")
            found = [w for w in self.find_windows(name) if w not in exclude]
            return found[-1] if found else None
        return wait_until(probe, timeout, f"a window named {name!r}")

    def window_exists(self, window):
        out = self.x("xwininfo", "-id", str(window), check_rc=False, timeout=10)
        return "Map State: IsViewable" in out

    def wait_gone(self, window, timeout=WINDOW_TIMEOUT):
        wait_until(lambda: not self.window_exists(window), timeout, f"window {window} to go")

    def geometry(self, window):
        """(x, y, width, height, map state) of the window, x and y relative to the root."""
        out = self.x("xwininfo", "-id", str(window))
        def field(label):
            m = re.search(label + r":\s+(-?\d+)", out)
            check(m is not None, f"xwininfo shows no {label!r}")
            return int(m.group(1))
        state = re.search(r"Map State:\s+(\w+)", out).group(1)
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"), state)

    def root_size(self):
        out = self.x("xwininfo", "-root")
        return (int(re.search(r"Width:\s+(\d+)", out).group(1)),
                int(re.search(r"Height:\s+(\d+)", out).group(1)))

    def decorated(self, window):
        """Whether the window asks the window manager for a frame (_MOTIF_WM_HINTS)."""
        out = self.x("xprop", "-id", str(window), "_MOTIF_WM_HINTS")
        m = re.search(r"=\s*(.*)", out)
        check(m is not None, f"window {window} has no _MOTIF_WM_HINTS")
        fields = [int(v, 0) for v in m.group(1).split(",")]
        if not fields[0] & 0x2:         # MWM_HINTS_DECORATIONS not set: the default frame
            return True
        return fields[2] != 0

    def focus_window(self):
        out = self.x("xdotool", "getwindowfocus", "-f", check_rc=False)
        return int(out) if out.strip().isdigit() else None

    def focus(self, window):
        self.x("xdotool", "windowfocus", "--sync", str(window), timeout=WINDOW_TIMEOUT + 5)

    # --- input ---------------------------------------------------------------------------

    def key(self, *keys):
        """Press and release each key (XTest) at the focused window."""
        self.x("xdotool", "key", *keys)

    def keydown(self, key):
        self.x("xdotool", "keydown", key)

    def keyup(self, key):
        self.x("xdotool", "keyup", key)

    def hold(self, key, seconds=KEY_HOLD):
        """Holds a key long enough for frame steps to see it (a press whose down and up are
        both taken before one frame step is never seen by the program)."""
        self.keydown(key)
        try:
            time.sleep(seconds)
        finally:
            self.keyup(key)

    def close_request(self, window):
        """Sends WM_PROTOCOLS/WM_DELETE_WINDOW, as a window manager's close button does."""
        self._wm_standin("close", str(window))

    def sync(self, window, rounds=6):
        """Returns once the program has answered rounds pings in a row (see wm_standin): it has
        taken everything sent before and drawn frames since, unless messages kept it busy."""
        self._wm_standin("sync", str(window), str(rounds), timeout=30)

    def _wm_standin(self, *args, timeout=10):
        result = subprocess.run([self.helpers["wm_standin"], *args], env=self.env(),
                                capture_output=True, text=True, timeout=timeout)
        check(result.returncode == 0, f"wm_standin {' '.join(args)}: {result.stderr.strip()}")

    # --- pictures ------------------------------------------------------------------------

    def capture(self, window):
        """The window's client area as an Image (xwd, converted by ImageMagick)."""
        xwd = subprocess.run(["xwd", "-silent", "-id", str(window)], env=self.env(),
                             capture_output=True, timeout=20)
        check(xwd.returncode == 0 and xwd.stdout, f"xwd failed: {xwd.stderr.decode().strip()}")
        ppm = subprocess.run([image_converter(), "xwd:-", "-depth", "8", "ppm:-"],
                             input=xwd.stdout, capture_output=True, timeout=30)
        check(ppm.returncode == 0, f"convert failed: {ppm.stderr.decode().strip()}")
        return Image.from_ppm(ppm.stdout)


class App:
    """The program under test: its own process group, output in files, boxes logged."""

    def __init__(self, session, binary, cwd, log_boxes):
        self.session = session
        self.out_path = os.path.join(session.tmp, f"stdout-{len(session.apps)}")
        self.err_path = os.path.join(session.tmp, f"stderr-{len(session.apps)}")
        self.box_log = os.path.join(session.tmp, f"boxes-{len(session.apps)}")
        env = session.env()
        preload = [session.helpers["keep_modules"]]
        if log_boxes:
            env["NIGHTWALK_BOX_LOG"] = self.box_log
            preload.append(session.helpers["box_logger"])
        env["LD_PRELOAD"] = ":".join(preload)
        # A sanitizer build wants its runtime first in the library list; the preloaded ones
        # only wrap two calls, so let them go first.
        env["ASAN_OPTIONS"] = ":".join(
            filter(None, [env.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
        env["LSAN_OPTIONS"] = with_system_suppressions(env.get("LSAN_OPTIONS", ""),
                                                       session.tmp)
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.proc = subprocess.Popen([os.path.abspath(binary)], cwd=cwd, env=env,
                                         stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                         start_new_session=True, preexec_fn=die_with_parent)
        self.returncode = None

    def running(self):
        return self.proc.poll() is None

    def check_running(self, waiting_for):
        if not self.running():
            raise Failure(f"the program ended with {self.proc.returncode} while waiting for "
                          f"{waiting_for}\nstdout: {self.stdout()!r}\nstderr: {self.stderr()}")

    def wait_exit(self, timeout=EXIT_TIMEOUT):
        try:
            self.returncode = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {timeout:.0f} s") from None
        check(self.returncode >= 0, f"the program was killed by signal {-self.returncode}\n"
              f"stderr: {self.stderr()}")
        err = self.stderr()
        for mark in SANITIZER_MARKS:
            check(mark not in err, f"sanitizer report on stderr:\n{err}")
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

    def boxes(self):
        """Logged message boxes: dicts with title, message, flags, buttons, answer (or None)."""
        if not os.path.exists(self.box_log):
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

    def answer_box(self, title, message, key, icon=None):
        """Waits for the box with this caption, checks its text, focuses it (no window manager
        gives it the focus) and presses key; returns the logged record."""
        box = self.session.wait_window(title, app=self)
        index = wait_until(
            lambda: [i for i, b in enumerate(self.boxes()) if b["answer"] is None],
            WINDOW_TIMEOUT, "the box to be logged")[-1]
        shown = self.boxes()[index]
        check(shown["title"] == title, f"box caption {shown['title']!r}, expected {title!r}")
        check(shown["message"] == message,
              f"box text {shown['message']!r}, expected {message!r}")
        if icon is not None:
            check(shown["flags"] & 0x70 == icon,
                  f"box {title!r} has icon flags {shown['flags'] & 0x70:#x}, expected {icon:#x}")
        self.session.focus(box)
        self.session.key(key)
        # The answer is logged once SDL's box process has ended. (Waiting for the box window to
        # go would not do: the next box's process may get the same window id.)
        try:
            wait_until(lambda: self.boxes()[index]["answer"] is not None, WINDOW_TIMEOUT,
                       f"the answer to {title!r} after {key}")
        except Failure as failure:
            raise Failure(f"{failure}; focus on {self.session.focus_window()}; "
                          f"boxes {self.boxes()}") from None
        return self.boxes()[index]


def with_system_suppressions(options, tmp):
    """LSAN_OPTIONS with its suppressions file extended by lsan-system.supp (one file only)."""
    parts = [p for p in options.split(":") if p]
    lines = []
    for part in parts:
        if part.startswith("suppressions="):
            with open(part.split("=", 1)[1]) as f:
                lines.append(f.read())
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness", "lsan-system.supp")) as f:
        lines.append(f.read())
    path = os.path.join(tmp, "lsan.supp")
    with open(path, "w") as f:
        f.write("\n".join(lines))
    parts = [p for p in parts if not p.startswith("suppressions=")]
    return ":".join(parts + [f"suppressions={path}"])


def unescape(text):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), text)


# --- shared program steps ----------------------------------------------------------------

TITLE = "Varnick's OpenGL Framework"
START_CAPTION = "Start FullScreen?"
START_TEXT = "Would You Like To Run In Fullscreen Mode?"
FALLBACK_CAPTION = "Orvo GL"
FALLBACK_TEXT = ("The Requested Fullscreen Mode Is Not Supported By\n"
                 "Your Video Card. Use Windowed Mode Instead?")


def start_windowed(session, binary, cwd):
    """Starts the program, answers No (Escape) to the start question, returns (app, window)."""
    app = session.start(binary, cwd)
    app.answer_box(START_CAPTION, START_TEXT, "Escape")
    window = session.wait_window(TITLE, app=app)
    return app, window


def wait_for_focus(session, window):
    """Waits until the window has the keyboard focus. The program focuses its window itself
    (SetForegroundWindow, SetFocus); keys are then sent to whatever has the focus, as a
    user's keyboard would send them."""
    wait_until(lambda: session.focus_window() == window, WINDOW_TIMEOUT,
               f"the keyboard focus on window {window} (it is on {session.focus_window()})")


def settle(session, window, app, timeout=WINDOW_TIMEOUT):
    """A capture of a frame drawn after everything sent so far, once two such captures agree
    (the very first frame of a context differs from the later ones)."""
    deadline = time.monotonic() + timeout
    previous = None
    while True:
        app.check_running("a steady picture")
        session.sync(window)
        current = session.capture(window)
        if previous is not None and current.mean_abs_difference(previous) < 0.5:
            return current
        check(time.monotonic() < deadline, "the picture did not settle")
        previous = current


def capture_start_views(session, binary, cwd):
    """The start view unlit, then lit (L): the pictures the README shows and the tests check.
    Returns (app, window, unlit, lit); the program is still running."""
    app, window = start_windowed(session, binary, cwd)
    unlit = settle(session, window, app)
    wait_for_focus(session, window)
    session.hold("l")
    lit = settle(session, window, app)
    return app, window, unlit, lit
