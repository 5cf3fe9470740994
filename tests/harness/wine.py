"""The Windows build under Wine: nightwalk.exe (cross-built with MinGW-w64) run by Debian's Wine 8
on a private Xvfb with openbox as its window manager.

A window manager, because Wine waits about 2 s at every window teardown on a bare X server, and so
that minimising and close requests are real. Wine's message boxes are its own windows: they are
found by caption and answered with their keys (Y, N, Return); the harness cannot read their text.

Prefixes: initialising a WINEPREFIX takes about 10 s, so one template prefix is made per build
directory (NIGHTWALK_BUILD/wine/template, under a file lock, rebuilt when the Wine version
changes), and every platform object runs in its own clone of it: links to the files Wine only
reads (hard links, or symbolic ones where the clone's folder is on another file system, such as
a tmpfs /tmp), copies of the registry files it rewrites. Each clone has its own wineserver, so tests
on different displays share nothing.

Executables: NIGHTWALK_WINDOWS_EXE, else NIGHTWALK_WINDOWS_BUILD/nightwalk.exe, else
NIGHTWALK_BUILD/windows/nightwalk.exe; start(..., exe=path) runs any other one (an unpacked zip).
"""

import fcntl
import os
import shutil
import subprocess
import time

from . import platforms
from .program import Program
from .xdisplay import Failure, WINDOW_TIMEOUT, die_with_parent, wait_until

# The loader itself, with its wineserver beside it: Debian 12's and 13's place, then unstable's
# (where /usr/bin/wine64 is a script that runs it and no wineserver is on PATH).
WINE_CANDIDATES = ("/usr/lib/wine/wine64", "/usr/lib/x86_64-linux-gnu/wine/wine", "wine64", "wine")
# Registry hives: Wine writes them anew, so a clone needs its own copies.
REGISTRY_FILES = ("system.reg", "user.reg", "userdef.reg")
# The name of the socket folder Wine made for the prefix, which it records in the prefix.
SERVER_FOLDER_FILE = "wineserver"


def wine_program():
    for candidate in WINE_CANDIDATES:
        found = shutil.which(candidate)
        if found:
            return found
    return None


def wineserver_program():
    wine = wine_program()
    if wine is None:
        return None
    beside = os.path.join(os.path.dirname(os.path.realpath(wine)), "wineserver")
    return beside if os.access(beside, os.X_OK) else shutil.which("wineserver")


def windows_build_dir():
    explicit = os.environ.get("NIGHTWALK_WINDOWS_BUILD")
    if explicit:
        return explicit
    build = os.environ.get("NIGHTWALK_BUILD")
    return os.path.join(build, "windows") if build else None


def windows_exe(name="nightwalk.exe"):
    """Path of a cross-built executable (relative to the Windows build), or None."""
    if name == "nightwalk.exe" and os.environ.get("NIGHTWALK_WINDOWS_EXE"):
        return os.environ["NIGHTWALK_WINDOWS_EXE"]
    build = windows_build_dir()
    return os.path.join(build, name) if build else None


def wine_environment(prefix, env):
    """env for a Wine process in prefix: no debug channels, no Mono or Gecko installer, and no
    TMPDIR: Debian's Wine 10 aborts ("free(): invalid pointer") in every process whose
    environment has one, even an empty one. Wine then keeps its wineserver's socket in a
    wine-XXXXXX folder of /tmp, which it records in the prefix (remove_server_folder)."""
    env = dict(env)
    env.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("TMPDIR", None)
    # The program's own GL: Mesa in software, as for the Linux build.
    return env


def remove_server_folder(prefix):
    """Removes the socket folder the prefix's wineserver had, once that server has ended: Wine
    leaves it in /tmp. Only a folder of this user's named as Debian's Wine names them."""
    try:
        with open(os.path.join(prefix, SERVER_FOLDER_FILE)) as f:
            name = f.read().strip()
    except OSError:
        return      # a Wine that records none (upstream's shared /tmp/.wine-UID stays)
    if not name.startswith("wine-") or os.sep in name:
        return
    folder = os.path.join("/tmp", name)
    try:
        if os.lstat(folder).st_uid == os.getuid() and os.path.isdir(folder):
            shutil.rmtree(folder, ignore_errors=True)
    except OSError:
        pass


def wine_version():
    return subprocess.run([wine_program(), "--version"], capture_output=True, text=True,
                          timeout=30).stdout.strip()


def template_prefix():
    """The initialised template prefix of this build directory (made when missing); returns
    (path, seconds spent making it, 0 when it existed)."""
    build = os.environ.get("NIGHTWALK_BUILD")
    if not build:
        raise Failure("NIGHTWALK_BUILD is not set: run the Wine tests through ctest")
    base = os.path.join(build, "wine")
    os.makedirs(base, exist_ok=True)
    template = os.path.join(base, "template")
    stamp = os.path.join(base, "template.version")
    version = wine_version()
    with open(os.path.join(base, "template.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.isdir(template) and os.path.exists(stamp):
            with open(stamp) as f:
                if f.read() == version:
                    return template, 0.0
        started = time.monotonic()
        shutil.rmtree(template, ignore_errors=True)
        making = template + ".new"
        shutil.rmtree(making, ignore_errors=True)
        env = wine_environment(making, os.environ)
        env.pop("DISPLAY", None)   # no window needed, and none may pop up
        try:
            subprocess.run([wine_program(), "wineboot", "--init"], env=env, timeout=300,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True, preexec_fn=die_with_parent)
            subprocess.run([wineserver_program(), "-w"], env=env, timeout=300, check=True)
        finally:
            remove_server_folder(making)
        if not os.path.exists(os.path.join(making, "system.reg")):
            raise Failure(f"wineboot made no prefix in {making}")
        os.rename(making, template)
        with open(stamp, "w") as f:
            f.write(version)
        return template, time.monotonic() - started


def clone_prefix(template, target):
    """A prefix of its own at target: its own folders and symbolic links (dosdevices' c: must
    lead to the clone's drive_c, not the template's), copied registry files, and links to the
    template's other files, which Wine only reads. Hard links where target is on the template's
    file system; symbolic ones where it is not (a tmpfs /tmp), as hard links cannot cross."""
    os.makedirs(os.path.dirname(os.path.abspath(target)), exist_ok=True)
    same_file_system = os.stat(template).st_dev == os.stat(os.path.dirname(os.path.abspath(target))).st_dev
    for folder, dirs, files in os.walk(template):
        relative = os.path.relpath(folder, template)
        made = os.path.normpath(os.path.join(target, relative))
        os.mkdir(made)
        shutil.copystat(folder, made)
        for name in dirs + files:
            source = os.path.join(folder, name)
            destination = os.path.join(made, name)
            if os.path.islink(source):
                os.symlink(os.readlink(source), destination)
                if name in dirs:
                    dirs.remove(name)   # a link to a folder is not walked into
            elif name in dirs:
                continue
            elif relative == "." and name == SERVER_FOLDER_FILE:
                continue   # the clone's wine names a socket folder of its own
            elif relative == "." and name in REGISTRY_FILES:
                shutil.copy2(source, destination)
            elif same_file_system:
                os.link(source, destination)
            else:
                os.symlink(source, destination)


class WineProgram(Program):
    """A run under Wine. The Windows C runtime writes text-mode output with CR LF line ends;
    stdout() gives the lines with LF, as the Linux build writes them."""

    def stdout(self):
        return super().stdout().replace("\r\n", "\n")


class WindowManaged:
    """A mixin for an XPlatform whose display runs openbox: starts it once the display is
    open (after _prepare(), a subclass's own setup) and stops it on close(); finds client
    windows inside the frames, knows the frame widths."""

    wm = None
    # Windows get frames from the window manager, placed by its own rules: a framed window's
    # corner may land a few pixels from where it was asked for.
    origin_slack = 8

    def __init__(self, screen, tmp):
        super().__init__(screen, tmp)
        try:
            self._prepare()
            self._start_window_manager()
        except BaseException:
            # What was made before the failure goes too: the manager if it started, and a
            # subclass's own folders (Wine's server folder).
            self.close()
            raise

    def close(self):
        try:
            self.stop_programs()
            self._stop_window_manager()
        finally:
            super().close()

    def _prepare(self):
        """What a subclass sets up before openbox starts (openbox gets its environment())."""

    def _start_window_manager(self, command=("openbox", "--sm-disable"), env=None, cwd=None):
        """Starts command as the display's window manager and waits until it manages the screen;
        env: what its environment() gets besides, cwd: where it runs."""
        log = open(os.path.join(self.tmp, "window-manager.log"), "wb")
        self.wm = subprocess.Popen(list(command), env=self.environment(env), cwd=cwd,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                   start_new_session=True, preexec_fn=die_with_parent)
        log.close()
        check = self.desktop.atom("_NET_SUPPORTING_WM_CHECK")

        def running():
            if self.wm.poll() is not None:
                raise Failure(f"{command[0]} ended with {self.wm.returncode}")
            return self.desktop.root.get_full_property(check, 0) is not None
        wait_until(running, WINDOW_TIMEOUT, f"{command[0]} to manage the screen")
        from Xlib import X
        # The check is up before the manager handles requests: openbox sets it, then loads its
        # theme and menus (long on a loaded machine) and drops the map requests that came
        # meanwhile, so a window mapped then never shows. A window of the harness's, asked again
        # until the manager maps it, shows that it handles them.
        probe = self.desktop.root.create_window(0, 0, 16, 16, 0, X.CopyFromParent)
        probe.set_wm_name("nightwalk harness probe")
        try:
            def mapped():
                running()
                if self.desktop.viewable(probe.id):
                    return True
                probe.map()
                self.desktop.x.sync()
                return False
            wait_until(mapped, WINDOW_TIMEOUT, f"{command[0]} to map a first window", interval=0.1)
        finally:
            probe.destroy()
            self.desktop.x.sync()

    def _stop_window_manager(self):
        if self.wm is not None and self.wm.poll() is None:
            self.wm.kill()
            self.wm.wait(10)

    def client_windows(self, name):
        """Viewable windows named name, top-level or one level inside a frame, oldest first."""
        found = []
        for top in self.desktop.root.query_tree().children:
            candidates = [top.id]
            try:
                candidates += [c.id for c in top.query_tree().children]
            except Exception:   # gone meanwhile
                pass
            for window in candidates:
                if self.desktop.window_name(window) == name and self.desktop.viewable(window):
                    found.append(window)
        return found

    def wait_window(self, program, exclude=(), title=platforms.TITLE, timeout=WINDOW_TIMEOUT):
        def probe():
            program.check_running(f"a window named {title!r}")
            found = [w for w in self.client_windows(title) if w not in exclude]
            return found[-1] if found else None
        return wait_until(probe, timeout, f"a window named {title!r}")

    def windows(self, title=platforms.TITLE):
        return self.client_windows(title)

    def frame_offset(self, window):
        """The frame's left and top widths around the client area (_NET_FRAME_EXTENTS)."""
        prop = self.desktop._window(window).get_full_property(
            self.desktop.atom("_NET_FRAME_EXTENTS"), 0)
        if prop is None:
            return 0, 0
        left, _right, top, _bottom = list(prop.value)
        return left, top

    def wait_box(self, program, box):
        def probe():
            program.check_running(f"the box {box.caption!r}")
            found = self.client_windows(box.caption)
            return found[-1] if found else None
        try:
            return wait_until(probe, WINDOW_TIMEOUT, f"the box {box.caption!r}")
        except Failure as failure:
            raise Failure(f"{failure}; {self._box_state(program, box)}") from None

    def _windows_named(self, name, depth_limit=3):
        """(id, depth, viewable) of every window named name, top-level (depth 0) or up to
        depth_limit levels inside frames."""
        found = []

        def visit(window, depth):
            try:
                children = window.query_tree().children
            except Exception:   # gone meanwhile
                return
            for child in children:
                if self.desktop.window_name(child.id) == name:
                    found.append((child.id, depth, self.desktop.viewable(child.id)))
                if depth < depth_limit:
                    visit(child, depth + 1)
        visit(self.desktop.root, 0)
        return found

    def _box_state(self, program, box):
        """What there is of a box that does not show: whether the program asked for it, its
        windows whatever their state, and whether the window manager still runs."""
        logged = program.boxes() if getattr(program, "box_log", None) else None
        windows = [f"{window:#x} at depth {depth}, {'viewable' if viewable else 'not viewable'}"
                   for window, depth, viewable in self._windows_named(box.caption)]
        manager = "running" if self.wm is not None and self.wm.poll() is None else \
            f"ended ({self.wm.returncode if self.wm is not None else 'never started'})"
        return (f"boxes the program logged: {'not logged here' if logged is None else logged}; "
                f"windows named so: {windows or 'none'}; window manager {manager}")

    # --- what a person does through the window manager -------------------------------------

    def _root_message(self, window, type_name, data):
        from Xlib import X
        from Xlib.protocol import event
        message = event.ClientMessage(window=self.desktop._window(window),
                                      client_type=self.desktop.atom(type_name), data=(32, data))
        self.desktop.root.send_event(
            message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.desktop.x.sync()

    def minimise(self, window):
        """What a minimise button does: the window manager iconifies the window."""
        self._root_message(window, "WM_CHANGE_STATE", [3, 0, 0, 0, 0])   # IconicState

    def activate(self, window):
        """What a task bar does: the window manager restores and focuses the window."""
        self._root_message(window, "_NET_ACTIVE_WINDOW", [2, 0, 0, 0, 0])  # from a pager

    def take_focus(self, window, wait=5):
        """Waits until the window has the focus the window manager gave it; where it has not
        within wait seconds, activates it again, as a person then clicks it. (Wine 10 now and then
        misses the focus openbox offers a window it is restoring from minimised.)"""
        try:
            self.desktop.wait_for_focus(window, timeout=wait)
        except Failure:
            self.activate(window)
            self.desktop.wait_for_focus(window)

    def resize(self, window, width, height):
        """A resize by the user: the window manager gives the client area a new size."""
        self.desktop._window(window).configure(width=width, height=height)
        self.desktop.x.sync()


@platforms.register
class WinePlatform(WindowManaged, platforms.XPlatform):
    """The Windows build under Wine, with openbox. Boxes: Y and N answer Yes/No boxes (Escape
    is no answer there on Windows), Return takes the default button."""

    name = "wine"
    keys = {"yes": "y", "no": "n", "ok": "Return"}
    # Wine places the client area by Windows' frame metrics, openbox draws a frame of other
    # widths around it: the frame's corner lands a few pixels from (0, 0) (measured: 3, 3 under
    # Wine 8.0, 3, 10 under Wine 10.0).
    origin_slack = 12
    prefix_seconds = None   # time spent making the template prefix in this process

    @classmethod
    def unavailable(cls):
        if wine_program() is None:
            return "Wine is not installed (scripts/setup test installs wine64)"
        if shutil.which("openbox") is None:
            return "openbox is not installed (scripts/setup test installs it)"
        exe = windows_exe()
        if exe is None or not os.path.exists(exe):
            return (f"the cross-built nightwalk.exe is missing ({exe}; `ctest -R windows.cross_build` "
                    "in the build folder makes it)")
        return None

    def _prepare(self):
        template, seconds = template_prefix()
        if seconds:
            WinePlatform.prefix_seconds = seconds
            print(f"wine: made the template prefix in {seconds:.1f} s")
        self.prefix = os.path.join(self.tmp, "prefix")
        clone_prefix(template, self.prefix)

    def close(self):
        try:
            super().close()
        finally:
            prefix = getattr(self, "prefix", None)
            if prefix:
                # stop_programs (in close) has ended the prefix's server and waited for it.
                remove_server_folder(prefix)

    def _wineserver(self, *args):
        prefix = getattr(self, "prefix", None)
        if prefix and os.path.isdir(prefix):
            subprocess.run([wineserver_program(), *args], env=wine_environment(prefix, os.environ),
                           timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop_programs(self):
        super().stop_programs()
        # Wine's helper processes (services, explorer) belong to the prefix's wineserver.
        self._wineserver("-k")
        self._wineserver("-w")

    def environment(self, env=None):
        result = super().environment(env)
        if getattr(self, "prefix", None):
            result = wine_environment(self.prefix, result)
        return result

    def start(self, cwd, env=None, exe=None):
        """Starts exe (default: the cross-built nightwalk.exe) in folder cwd."""
        exe = os.path.abspath(exe or windows_exe())
        program = WineProgram([wine_program(), exe], cwd, self.environment(env), self.run_folder(),
                              box_log=False)
        self.programs.append(program)
        return program

    def boxes(self, program):
        return None

    def answer(self, program, box, reply, key=None):
        """Answers with the box's key for reply (or the given key); waits until it is gone."""
        key = key or self.keys[reply]
        window = self.wait_box(program, box)
        # The window manager gives a new box the focus; on a loaded machine openbox now and
        # then leaves it where it was, and a person would then click the box.
        self.take_focus(window)
        self.desktop.key(key)
        wait_until(lambda: not self.desktop.viewable(window), WINDOW_TIMEOUT,
                   f"the box {box.caption!r} to close after {key}")
        return None


class ManagedLinuxPlatform(WindowManaged, platforms.LinuxPlatform):
    """The Linux build on a display with openbox, for the comparisons with Wine (not a
    platform of the scenarios, which run the Linux build without a window manager)."""

    name = "linux-openbox"
