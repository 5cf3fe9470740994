"""One private Xvfb and a python-xlib connection to it: what the tests ask of an X server.

XServer starts Xvfb with -displayfd (the server takes a free display number and reports it
when it is ready) and stops it. Desktop is the harness's own client on that server: it finds
top-level windows by name, reads geometry, frame hints and the focus, gives the focus, sends
keys through XTest, sends the close request and the pings a window manager sends, and captures
a window's client area with GetImage. No external X tool is spawned.
"""

import ctypes
import os
import select
import signal
import subprocess
import tempfile
import time

import numpy
from Xlib import X, XK, Xatom, error, display as xlib_display
from Xlib.ext import xtest
from Xlib.protocol import event as xevent

from .pictures import Picture

# Generous waits: a sanitizer build starts slowly and ctest runs many tests at once.
WINDOW_TIMEOUT = 20.0
# Long enough for several frame steps to see a held key, well below the autorepeat delay.
KEY_HOLD = 0.25
# The server's autorepeat delay (-ardelay): a held key gives one key-down, so a brief hold of
# F1 switches once even on a loaded machine, and a key held through a slow F1 switch (the
# Windows build under Wine on a loaded machine takes 10 s) is never pressed again. No test
# wants a real repeat; the X server takes up to 65 s.
AUTOREPEAT_DELAY = 30.0
AUTOREPEAT_ARGS = ("-ardelay", str(int(AUTOREPEAT_DELAY * 1000)), "-arinterval", "1000")


class Failure(AssertionError):
    """A checked behaviour did not hold (or what it needed never came)."""


def wait_until(probe, timeout, what, interval=0.02):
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
    """Run in a child before exec: the kernel ends it (SIGKILL) if the harness dies without
    its cleanup, so no X server or program outlives a test."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGKILL, 0, 0, 0)          # PR_SET_PDEATHSIG


def start_display_server(command, output_path, timeout):
    """Starts the X server command with -displayfd (the server takes a free display number and
    writes it to the pipe once it is ready), its output to output_path. Returns the process and
    the number as text, None when none comes within timeout seconds."""
    read_end, write_end = os.pipe()
    try:
        with open(output_path, "wb") as output:
            process = subprocess.Popen(
                [*command, "-displayfd", str(write_end)], pass_fds=(write_end,),
                stdin=subprocess.DEVNULL, stdout=output, stderr=output, preexec_fn=die_with_parent)
    finally:
        os.close(write_end)
    got = b""
    deadline = time.monotonic() + timeout
    try:
        while not got.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], 0.5)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                got += chunk
    finally:
        os.close(read_end)
    return process, (got.strip().decode() if got.strip().isdigit() else None)


def write_xauthority(path, cookie):
    """An authority file (as xauth writes it) with one MIT-MAGIC-COOKIE-1 for every display:
    an X server started with -auth path takes only clients that present cookie."""
    def counted(data):
        return len(data).to_bytes(2, "big") + data
    family_wild = 0xFFFF
    with open(path, "wb") as f:
        f.write(family_wild.to_bytes(2, "big") + counted(b"") + counted(b"")
                + counted(b"MIT-MAGIC-COOKIE-1") + counted(cookie))
    os.chmod(path, 0o600)


class XServer:
    """A private Xvfb. screen is WIDTHxHEIGHTxDEPTH, e.g. "640x480x16"."""

    def __init__(self, screen="1024x768x24", extra_args=(), log_dir=None):
        self.screen = screen
        log_dir = log_dir or tempfile.gettempdir()
        self.log_path = os.path.join(log_dir, f"xvfb-{os.getpid()}-{time.monotonic_ns()}.log")
        # -noreset keeps atoms when the last client goes.
        self.process, number = start_display_server(
            ["Xvfb", "-nolisten", "tcp", "-screen", "0", screen, "-noreset", *AUTOREPEAT_ARGS, *extra_args],
            self.log_path, 15)
        if number is None:
            # The log is read before stop() removes it.
            with open(self.log_path, errors="replace") as log:
                said = log.read()[-2000:]
            self.stop()
            raise Failure(f"Xvfb did not start on a screen {screen}: {said}")
        self.display = ":" + number

    def stop(self):
        if self.process.poll() is None:
            # Also ends any message box child left behind: it loses its X connection.
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)
        try:
            os.remove(self.log_path)
        except OSError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False


def _ignore_error(*_args):
    # Asynchronous errors (a request about a window that just went) mean nothing here: every
    # query that matters is answered or fails synchronously.
    return None


class Desktop:
    """The harness's client on a display: queries, input, captures."""

    def __init__(self, display_name):
        self.name = display_name
        self.x = xlib_display.Display(display_name)
        self.x.set_error_handler(_ignore_error)
        if not self.x.has_extension("XTEST"):
            raise Failure(f"{display_name} has no XTEST extension")
        self.root = self.x.screen().root
        self._atoms = {}
        # Pings are answered to the root window with the substructure masks.
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self._stamp = 0
        # Created as a window manager's start does: SDL writes its border request into
        # _MOTIF_WM_HINTS only when the atom exists.
        self.atom("_MOTIF_WM_HINTS")
        self.x.sync()

    def close(self):
        try:
            self.x.close()
        except Exception:   # the server may be gone already
            pass

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self.x.intern_atom(name)
        return self._atoms[name]

    def _window(self, window):
        return self.x.create_resource_object("window", window)

    # --- windows -------------------------------------------------------------------------

    def top_level(self):
        """(id, name or None) of every top-level window, bottom to top."""
        found = []
        for child in self.root.query_tree().children:
            found.append((child.id, self.window_name(child.id)))
        return found

    def window_name(self, window):
        w = self._window(window)
        try:
            prop = w.get_full_property(self.atom("_NET_WM_NAME"), self.atom("UTF8_STRING"))
            if prop is None:
                prop = w.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
        except error.XError:
            return None
        if prop is None:
            return None
        value = prop.value
        return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)

    def viewable(self, window):
        try:
            return self._window(window).get_attributes().map_state == X.IsViewable
        except error.XError:
            return False

    def find_windows(self, name):
        """Ids of the viewable top-level windows named exactly name."""
        return [w for w, n in self.top_level() if n == name and self.viewable(w)]

    def wait_window(self, name, timeout=WINDOW_TIMEOUT, exclude=(), alive=None):
        """The newest viewable top-level window named name (not in exclude). alive(), if given,
        is called on every poll and should raise when waiting makes no sense any more."""
        def probe():
            if alive is not None:
                alive(f"a window named {name!r}")
            found = [w for w in self.find_windows(name) if w not in exclude]
            return found[-1] if found else None
        return wait_until(probe, timeout, f"a window named {name!r}")

    def wait_gone(self, window, timeout=WINDOW_TIMEOUT):
        wait_until(lambda: not self.viewable(window), timeout, f"window {window:#x} to go")

    def geometry(self, window):
        """(x, y, width, height, viewable) of the window, x and y relative to the root."""
        w = self._window(window)
        g = w.get_geometry()
        origin = self.root.translate_coords(w, 0, 0)
        return origin.x, origin.y, g.width, g.height, self.viewable(window)

    def depth(self, window):
        return self._window(window).get_geometry().depth

    def root_size(self):
        g = self.root.get_geometry()
        return g.width, g.height

    def decorated(self, window):
        """Whether the window asks the window manager for a frame (_MOTIF_WM_HINTS)."""
        prop = self._window(window).get_full_property(self.atom("_MOTIF_WM_HINTS"),
                                                      X.AnyPropertyType)
        if prop is None:
            raise Failure(f"window {window:#x} has no _MOTIF_WM_HINTS")
        fields = list(prop.value)
        if not fields[0] & 0x2:         # MWM_HINTS_DECORATIONS not set: the default frame
            return True
        return fields[2] != 0

    def focus_window(self):
        focus = self.x.get_input_focus().focus
        return focus.id if hasattr(focus, "id") else None

    def focus(self, window, timeout=WINDOW_TIMEOUT):
        """Gives the window the keyboard focus (as no window manager does here) and waits
        until it has it."""
        def probe():
            self._window(window).set_input_focus(X.RevertToParent, X.CurrentTime)
            self.x.sync()
            return self.focus_window() == window
        wait_until(probe, timeout, f"the focus on window {window:#x}", interval=0.05)

    def wait_for_focus(self, window, timeout=WINDOW_TIMEOUT):
        """Waits until the window has the keyboard focus by itself."""
        def probe():
            return self.focus_window() == window
        try:
            wait_until(probe, timeout, f"the keyboard focus on window {window:#x}")
        except Failure as failure:
            focus = self.focus_window()
            raise Failure(f"{failure} (it is on {focus:#x})" if focus else str(failure)) from None

    # --- input ---------------------------------------------------------------------------

    def keycode(self, key):
        keysym = XK.string_to_keysym(key)
        code = self.x.keysym_to_keycode(keysym) if keysym else 0
        if not code:
            raise Failure(f"no key code for {key!r}")
        return code

    def keydown(self, key):
        xtest.fake_input(self.x, X.KeyPress, self.keycode(key))
        self.x.sync()

    def keyup(self, key):
        xtest.fake_input(self.x, X.KeyRelease, self.keycode(key))
        self.x.sync()

    def key(self, *keys):
        """Presses and releases each key at the focused window."""
        for key in keys:
            self.keydown(key)
            self.keyup(key)

    def move_pointer(self, x, y):
        """The pointer to (x, y) of the root window."""
        xtest.fake_input(self.x, X.MotionNotify, x=x, y=y)
        self.x.sync()

    def click(self, x, y):
        """A left click at (x, y) of the root window."""
        self.move_pointer(x, y)
        xtest.fake_input(self.x, X.ButtonPress, 1)
        self.x.sync()
        xtest.fake_input(self.x, X.ButtonRelease, 1)
        self.x.sync()

    def hold(self, key, seconds=KEY_HOLD):
        """Holds a key long enough for frame steps to see it (a press whose down and up are
        both taken before one frame step is never seen by the program)."""
        self.keydown(key)
        try:
            time.sleep(seconds)
        finally:
            self.keyup(key)

    # --- what a window manager sends -------------------------------------------------------

    def close_request(self, window):
        """WM_PROTOCOLS/WM_DELETE_WINDOW, as a window manager's close button sends it; fails
        when the window does not take it (a window manager would kill the client instead)."""
        w = self._window(window)
        protocols = w.get_wm_protocols() or []
        delete = self.atom("WM_DELETE_WINDOW")
        if delete not in protocols:
            raise Failure(f"window {window:#x} does not list WM_DELETE_WINDOW")
        message = xevent.ClientMessage(window=w, client_type=self.atom("WM_PROTOCOLS"),
                                       data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        w.send_event(message, event_mask=X.NoEventMask)
        self.x.sync()

    def kill_client(self, window):
        """XKillClient: the server closes the connection of the client that made the window,
        as xkill and a window manager's kill do; the server and its other clients stay."""
        self._window(window).kill_client()
        self.x.sync()

    def sync(self, window, rounds=6, timeout=20.0):
        """Returns once the program has answered rounds _NET_WM_PING in a row, each sent after
        the previous answer. It answers while it takes its events, once per pass of its loop,
        and draws a frame in every pass that finds no message; so afterwards the window holds
        a frame drawn after everything sent before."""
        w = self._window(window)
        ping, protocols = self.atom("_NET_WM_PING"), self.atom("WM_PROTOCOLS")
        for round_number in range(rounds):
            self._stamp += 1
            stamp = self._stamp
            message = xevent.ClientMessage(window=w, client_type=protocols,
                                           data=(32, [ping, stamp, window, 0, 0]))
            w.send_event(message, event_mask=X.NoEventMask)
            self.x.flush()
            deadline = time.monotonic() + timeout
            while not self._pong(protocols, ping, stamp):
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Failure(f"no answer to ping {round_number + 1} of {rounds} "
                                  f"from window {window:#x}")
                select.select([self.x.fileno()], [], [], min(left, 0.05))

    def _pong(self, protocols, ping, stamp):
        while self.x.pending_events():
            e = self.x.next_event()
            if (e.type == X.ClientMessage and e.client_type == protocols
                    and e.data[1][0] == ping and e.data[1][1] == stamp):
                return True
        return False

    # --- pictures ------------------------------------------------------------------------

    def capture(self, window):
        """The window's client area as a Picture (GetImage, converted by the visual's masks)."""
        w = self._window(window)
        g = w.get_geometry()
        visual_id = w.get_attributes().visual
        image = w.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF)
        return Picture(self._to_rgb(image.data, image.depth, visual_id, g.width, g.height))

    def _to_rgb(self, data, depth, visual_id, width, height):
        masks = None
        for d in self.x.screen().allowed_depths:
            for v in d.visuals:
                if v.visual_id == visual_id:
                    masks = (v.red_mask, v.green_mask, v.blue_mask)
        if masks is None:
            raise Failure(f"visual {visual_id:#x} not found")
        formats = {f.depth: f for f in self.x.display.info.pixmap_formats}
        bpp, pad = formats[depth].bits_per_pixel, formats[depth].scanline_pad
        stride = (width * bpp + pad - 1) // pad * pad // 8
        order = "<" if self.x.display.info.image_byte_order == X.LSBFirst else ">"
        kinds = {16: "u2", 32: "u4"}
        if bpp not in kinds:
            raise Failure(f"{bpp} bits per pixel are not handled")
        rows = numpy.frombuffer(data, dtype=numpy.uint8)[:stride * height].reshape(height, stride)
        pixels = rows[:, :width * bpp // 8].copy().view(order + kinds[bpp]).astype(numpy.uint32)
        channels = []
        for mask in masks:
            shift = (mask & -mask).bit_length() - 1
            top = mask >> shift
            value = (pixels & mask) >> shift
            channels.append(((value * 255 + top // 2) // top).astype(numpy.uint8))
        return numpy.stack(channels, axis=-1)
