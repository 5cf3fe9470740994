"""Displays beyond the plain Xvfb of xdisplay.XServer, for the tests that need them:

  XorgDummy       Xorg with its dummy video driver: a 16-bit screen of 1024 x 768 that really
                  changes mode (640 x 480 is offered), read back through RandR (crtc_mode()).
  Weston          weston (its X11 backend) nested in a private Xvfb, which gives it a keyboard:
                  programs on it are native Wayland clients; keys go through XTest to weston's
                  window, pictures are captures of that window.

Platforms on them (not registered: tests ask for them through the fixtures of
tests/e2e/conftest.py):
  LinuxOnXorgDummy  the Linux build on XorgDummy, otherwise as platforms.LinuxPlatform.
  LinuxOnTwoOutputs the same with two outputs side by side, the right one primary.
  LinuxOnSecondScreen the Linux build on screen 1 of an Xvfb with two screens (DISPLAY=:N.1).
  LinuxOnWeston     the Linux build as a Wayland client of Weston (DISPLAY unset).
"""

import os
import shutil
import subprocess
import tempfile
import time

import numpy
from Xlib import display as xlib_display
from Xlib.ext import randr

from .platforms import LinuxPlatform, Platform
from .program import Program, display_environment, helper, watchers
from .xdisplay import (AUTOREPEAT_ARGS, KEY_HOLD, Desktop, Failure, XServer, die_with_parent,
                       start_display_server, wait_until)

XORG_CONFIG = """\
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 16384
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
    Modeline "640x480" 25.18 640 656 752 800 480 490 492 525 -hsync -vsync
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 16
    SubSection "Display"
        Depth 16
        Modes "1024x768" "640x480"
        Virtual {virtual}
    EndSubSection
EndSection
"""


def _stop(process, timeout=5):
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout)


class XorgDummy:
    """Xorg on its dummy video driver, config and log in a private folder; same interface as
    xdisplay.XServer (display, process, stop())."""

    # The server itself: Debian's /usr/bin/Xorg is a wrapper that starts it only for root or a
    # console user, while the server needs no privileges on the dummy driver.
    SERVER = "/usr/lib/xorg/Xorg"

    @staticmethod
    def server():
        return XorgDummy.SERVER if os.access(XorgDummy.SERVER, os.X_OK) else shutil.which("Xorg")

    @staticmethod
    def unavailable():
        if XorgDummy.server() is None:
            return "Xorg is not installed (xserver-xorg-core)"
        modules = ("/usr/lib/xorg/modules/drivers/dummy_drv.so",)
        if not any(os.path.exists(m) for m in modules):
            return "the dummy video driver is not installed (xserver-xorg-video-dummy)"
        if XorgDummy.server() != XorgDummy.SERVER and os.geteuid() != 0:
            return "Debian's Xorg wrapper starts Xorg only for root or a console user"
        return None

    def __init__(self, folder, virtual=(1024, 768)):
        """virtual: the largest screen the outputs may span together."""
        self.folder = tempfile.mkdtemp(prefix="xorg-dummy-", dir=folder)
        config = os.path.join(self.folder, "xorg.conf")
        with open(config, "w") as f:
            f.write(XORG_CONFIG.replace("{virtual}", "%d %d" % virtual))
        os.makedirs(os.path.join(self.folder, "xorg.conf.d"))
        self.log_path = os.path.join(self.folder, "Xorg.log")
        self.process, number = start_display_server(
            [XorgDummy.server(), "-config", config, "-configdir", os.path.join(self.folder, "xorg.conf.d"),
             "-logfile", self.log_path, "-nolisten", "tcp", "-noreset", "-novtswitch", "-keeptty",
             *AUTOREPEAT_ARGS],
            os.path.join(self.folder, "output"), 20)
        if number is None:
            self.stop()
            log = open(self.log_path, errors="replace").read()[-2000:] \
                if os.path.exists(self.log_path) else ""
            raise Failure(f"Xorg with the dummy driver did not start: {log}")
        self.display = ":" + number

    def stop(self):
        _stop(self.process)


def crtc_mode(display_name):
    """(width, height) of the mode on the first active CRTC, read through RandR."""
    x = xlib_display.Display(display_name)
    try:
        root = x.screen().root
        resources = randr.get_screen_resources(root)
        for crtc in resources.crtcs:
            info = randr.get_crtc_info(x, crtc, resources.config_timestamp)
            if info.mode:
                return info.width, info.height
        raise Failure("no active CRTC")
    finally:
        x.close()


def output_modes(display_name):
    """{output name: (x, y, width, height)} of every output that shows a mode, through RandR."""
    x = xlib_display.Display(display_name)
    try:
        root = x.screen().root
        resources = randr.get_screen_resources(root)
        found = {}
        for output in resources.outputs:
            info = randr.get_output_info(x, output, resources.config_timestamp)
            if not info.crtc:
                continue
            crtc = randr.get_crtc_info(x, info.crtc, resources.config_timestamp)
            if crtc.mode:
                found[info.name] = (crtc.x, crtc.y, crtc.width, crtc.height)
        return found
    finally:
        x.close()


def set_output(display_name, name, x, y, size, primary=False):
    """Shows the mode of the given size (width, height) on output name at (x, y), as
    `xrandr --addmode NAME WxH --output NAME --mode WxH --pos XxY [--primary]` does; the screen
    grows to hold every output (within the server's virtual size)."""
    connection = xlib_display.Display(display_name)
    try:
        root = connection.screen().root
        resources = randr.get_screen_resources(root)
        mode = next(m.id for m in resources.modes if (m.width, m.height) == tuple(size))
        outputs = {randr.get_output_info(connection, o, resources.config_timestamp).name: o
                   for o in resources.outputs}
        output = outputs[name]
        info = randr.get_output_info(connection, output, resources.config_timestamp)
        if mode not in info.modes:
            randr.add_output_mode(connection, output, mode)
        crtc = info.crtc or info.crtcs[0]
        shown = output_modes(display_name)
        shown[name] = (x, y, *size)
        width = max(left + w for left, _, w, _ in shown.values())
        height = max(top + h for _, top, _, h in shown.values())
        geometry = root.get_geometry()
        if (width, height) != (geometry.width, geometry.height):
            randr.set_screen_size(root, width, height, width * 254 // 960, height * 254 // 960)
        reply = randr.set_crtc_config(connection, crtc, resources.config_timestamp, x, y, mode,
                                      randr.Rotate_0, [output])
        if reply.status != 0:
            raise Failure(f"RandR refused {size} at {(x, y)} on {name}: status {reply.status}")
        if primary:
            randr.set_output_primary(root, output)
        connection.sync()
    finally:
        connection.close()


class LinuxOnXorgDummy(LinuxPlatform):
    """The Linux build on Xorg's dummy driver: 1024x768 at 16 bits, 640x480 offered."""

    name = "linux-xorg-dummy"

    @classmethod
    def unavailable(cls):
        return XorgDummy.unavailable()

    # The largest screen its outputs may span together.
    virtual = (1024, 768)

    def __init__(self, tmp):
        Platform.__init__(self, "1024x768x16", tmp)
        self.server = XorgDummy(self.tmp, self.virtual)
        try:
            self.desktop = Desktop(self.server.display)
        except BaseException:
            self.server.stop()
            raise

    def mode(self):
        return crtc_mode(self.server.display)


class LinuxOnTwoOutputs(LinuxOnXorgDummy):
    """LinuxOnXorgDummy with two outputs side by side, 1024x768 each, the right one (DUMMY1)
    primary: the full-screen window goes to the left one (DUMMY0), at the screen's corner."""

    name = "linux-xorg-dummy-two-outputs"
    virtual = (2048, 768)
    LEFT, RIGHT = "DUMMY0", "DUMMY1"

    def __init__(self, tmp):
        super().__init__(tmp)
        try:
            set_output(self.server.display, self.RIGHT, 1024, 0, (1024, 768), primary=True)
            self.desktop.x.sync()
        except BaseException:
            self.close()
            raise

    def modes(self):
        """{output: (width, height)} of the two outputs."""
        return {name: (w, h) for name, (_, _, w, h) in output_modes(self.server.display).items()}

    def set_mode(self, name, size):
        """The user's own mode change of one output (its place stays)."""
        x, y, _, _ = output_modes(self.server.display)[name]
        set_output(self.server.display, name, x, y, size)


class LinuxOnSecondScreen(LinuxPlatform):
    """The Linux build on screen 1 of an Xvfb with two screens (DISPLAY=:N.1): screen 0 is
    1024x768 at 24 bits, screen 1 640x480 at 16 bits, which offers the program's full-screen mode.
    Its desktop is screen 1's; first_screen is a client on screen 0."""

    name = "linux-second-screen"

    def __init__(self, tmp):
        Platform.__init__(self, "640x480x16", tmp)
        self.server = XServer("1024x768x24", ("-screen", "1", "640x480x16"), log_dir=self.tmp)
        try:
            self.desktop = Desktop(self.server.display + ".1")
            self.first_screen = Desktop(self.server.display + ".0")
        except BaseException:
            self.server.stop()
            raise

    def close(self):
        try:
            super().close()
        finally:
            self.first_screen.close()

    def environment(self, env=None):
        result = display_environment(self.server.display + ".1")
        result.update(env or {})
        return result


WESTON_CONFIG = """\
[core]
idle-time=0
[shell]
background-color=0xff202020
panel-position=none
locking=false
animation=none
startup-animation=none
close-animation=none
focus-animation=none
"""


class Weston:
    """weston --backend=x11-backend.so on a private Xvfb, its socket in a private runtime
    folder. xserver: the Xvfb; window: weston's output window there; socket, runtime_dir."""

    SIZE = (1024, 768)

    @staticmethod
    def unavailable():
        if shutil.which("weston") is None:
            return "weston is not installed"
        if shutil.which("zenity") is None:
            return "zenity (SDL's message boxes on Wayland) is not installed"
        return None

    def __init__(self, folder):
        self.xserver = XServer("1280x1024x24", log_dir=folder)
        self.process = None
        self.runtime_dir = None
        try:
            self.desktop = Desktop(self.xserver.display)
            # The socket's path must fit a socket address (107 bytes): a runtime folder in the
            # test's own folder (/tmp/pytest-of-<user>/pytest-<n>/popen-gw<n>/<test>/...) grows
            # past that with the user's name and the run's number. Its config and log stay there.
            self.runtime_dir = tempfile.mkdtemp(prefix="nightwalk-weston-")
            os.chmod(self.runtime_dir, 0o700)
            config = os.path.join(folder, "weston.ini")
            with open(config, "w") as f:
                f.write(WESTON_CONFIG)
            self.socket = "wayland-nightwalk"
            env = display_environment(self.xserver.display)
            env.pop("SDL_VIDEODRIVER", None)
            env["XDG_RUNTIME_DIR"] = self.runtime_dir
            self.log_path = os.path.join(folder, "weston.log")
            width, height = self.SIZE
            self.process = subprocess.Popen(
                ["weston", "--backend=x11-backend.so", f"--socket={self.socket}",
                 f"--config={config}", f"--width={width}", f"--height={height}",
                 f"--log={self.log_path}"],
                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
            wait_until(lambda: self._ready(), 20, "weston's socket and window")
        except BaseException:
            self.stop()
            raise

    def _ready(self):
        if self.process.poll() is not None:
            log = open(self.log_path, errors="replace").read()[-2000:] \
                if os.path.exists(self.log_path) else ""
            raise Failure(f"weston ended with {self.process.returncode}: {log}")
        if not os.path.exists(os.path.join(self.runtime_dir, self.socket)):
            return False
        windows = [w for w, name in self.desktop.top_level()
                   if name and name.startswith("Weston") and self.desktop.viewable(w)]
        if windows:
            self.window = windows[-1]
        return bool(windows)

    def environment(self, env=None):
        """A native Wayland client's environment: no DISPLAY, no SDL_VIDEODRIVER."""
        result = display_environment(self.xserver.display)
        for name in ("DISPLAY", "SDL_VIDEODRIVER"):
            result.pop(name, None)
        result.update(WAYLAND_DISPLAY=self.socket, XDG_RUNTIME_DIR=self.runtime_dir)
        result.update(env or {})
        return result

    def stop(self):
        _stop(self.process)
        if getattr(self, "desktop", None) is not None:
            self.desktop.close()
        self.xserver.stop()
        if self.runtime_dir is not None:
            shutil.rmtree(self.runtime_dir, ignore_errors=True)


class LinuxOnWeston(Platform):
    """The Linux build as a native Wayland client of a nested weston. Its message boxes are
    zenity's; keys reach whatever weston has focused (the newest window)."""

    name = "linux-weston"
    keys = {"yes": "Return", "no": "Escape", "ok": "Return"}

    @classmethod
    def unavailable(cls):
        return Weston.unavailable()

    def __init__(self, tmp):
        super().__init__("1024x768x24", tmp)
        self.weston = Weston(self.tmp)
        self.desktop = self.weston.desktop

    def close(self):
        try:
            super().close()
        finally:
            self.weston.stop()

    def start(self, cwd, env=None):
        preload = [helper("NIGHTWALK_KEEP_MODULES"), *watchers()]
        environment = self.weston.environment(env)
        # SDL 2.26's Wayland driver keeps what it allocates for the outputs announced during
        # SDL_Init past SDL_Quit. The sanitizer's fast unwinder stops inside SDL (full stacks make
        # the program too slow to draw), so here leaks from inside SDL are not reported; the
        # X11 runs of every other test still report them.
        suppressions = os.path.join(self.tmp, "lsan-wayland.supp")
        with open(suppressions, "w") as f:
            f.write("leak:libSDL2-2.0.so.0\n")
        environment["LSAN_OPTIONS"] = ":".join(
            filter(None, [environment.get("LSAN_OPTIONS"), f"suppressions={suppressions}"]))
        program = Program([helper("NIGHTWALK_BINARY")], cwd, environment, self.run_folder(),
                          preload=preload)
        self.programs.append(program)
        return program

    def boxes(self, program):
        return program.boxes()

    def key(self, key, program=None):
        """A key at weston's window, which hands it to its focused client. For the program's
        window (program given), the key stays down until two more frames have been shown (or
        the program has ended): a key that goes down and up between two frame steps is never
        seen, and on a loaded machine a frame step here can take longer than a brief hold."""
        self.desktop.focus(self.weston.window)
        shown = program.frames() if program is not None else None
        if shown is None:
            self.desktop.hold(key)
            return
        self.desktop.keydown(key)
        try:
            time.sleep(KEY_HOLD)
            program.wait_frames(shown, f"two frames shown with {key} held", or_end=True)
        finally:
            self.desktop.keyup(key)

    def answer(self, program, box, reply):
        index = program.wait_box(20)
        shown = program.boxes()[index]
        if (shown["title"], shown["message"]) != (box.caption, box.text):
            raise Failure(f"box {shown['title']!r} {shown['message']!r}, expected "
                          f"{box.caption!r} {box.text!r}")
        # A key goes only to a box on the output (zenity takes a moment to show it; one that
        # is going has taken its key), so a late answer never lets a second key reach the
        # program. A box still up after its key is clicked before the next one: a loaded
        # weston now and then leaves a new box without the keyboard focus.
        deadline = time.monotonic() + 30
        tries = 0
        while program.boxes()[index]["answer"] is None:
            program.check_running(f"the answer to {box.caption!r}")
            if time.monotonic() > deadline:
                raise Failure(f"no answer to {box.caption!r} after {self.keys[reply]} "
                              f"({tries} tries)")
            corner = self.box_corner()
            if corner is None:
                time.sleep(0.2)
                continue
            if tries:
                self.desktop.click(*corner)
            tries += 1
            self.key(self.keys[reply])
            # The answer, or the box going (its answer follows), or 5 s for a box left up.
            settled = time.monotonic() + 5
            while (time.monotonic() < settled and program.boxes()[index]["answer"] is None
                   and self.box_corner() is not None):
                time.sleep(0.1)
        return program.boxes()[index]

    def box_corner(self):
        """A point of the root window in the empty lower left corner of a box on weston's
        output, away from its title and buttons; None while no box shows."""
        x0, y0, width, height, _ = self.desktop.geometry(self.weston.window)
        # weston draws its pointer over the output: out of the way first.
        self.desktop.move_pointer(x0 + width - 4, y0 + height - 4)
        light = numpy.all(self.screenshot().rgb > 0xc0, axis=2)    # a box's light grey face
        rows = numpy.nonzero(light.sum(axis=1) > 100)[0]
        cols = numpy.nonzero(light.sum(axis=0) > 50)[0]
        if not len(rows) or not len(cols):
            return None
        return x0 + int(cols[0]) + 8, y0 + int(rows[-1]) - 8

    def screenshot(self):
        """weston's whole output as a Picture."""
        return self.desktop.capture(self.weston.window)
