"""A Windows executable under Wine 8 (Debian's wine64) on a private Xvfb with openbox as the
window manager (without one, Wine waits 2 s at every window teardown), in a private WINEPREFIX
made for the session."""

import os
import shutil
import subprocess
import time

from harness.program import Program, display_environment
from harness.xdisplay import Desktop, Failure, XServer, die_with_parent, wait_until

WINE_TIMEOUT = 90.0     # the first window of a new prefix takes a while on a loaded machine


def wine_binary():
    return shutil.which("wine64") or next(
        (p for p in ("/usr/lib/wine/wine64", "/usr/bin/wine") if os.access(p, os.X_OK)), None)


def wine_unavailable():
    """None, or why the Wine run cannot happen here."""
    if not wine_binary():
        return "wine64 is not installed (scripts/setup test installs it)"
    if not shutil.which("openbox"):
        return "openbox is not installed (scripts/setup test installs it)"
    return None


class WineSession:
    def __init__(self, tmp, screen="1024x768x24"):
        self.tmp = tmp
        self.programs = []
        self.server = XServer(screen, log_dir=tmp)
        self.openbox = None
        self.desktop = None
        try:
            self.desktop = Desktop(self.server.display)
            self.env = display_environment(self.server.display)
            # No Mono or Gecko: their installers would ask on the first start of the prefix.
            self.env.update(WINEPREFIX=os.path.join(tmp, "wineprefix"), WINEDEBUG="-all",
                            WINEDLLOVERRIDES="mscoree=;mshtml=", WINEARCH="win64")
            with open(os.path.join(tmp, "openbox.log"), "wb") as log:
                self.openbox = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                                stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                                preexec_fn=die_with_parent)
            boot = subprocess.run([wine_binary(), "wineboot", "--init"], env=self.env,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=WINE_TIMEOUT)
            if boot.returncode != 0:
                raise Failure(f"wineboot failed: {boot.stderr.decode(errors='replace')[-2000:]}")
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        try:
            for program in self.programs:
                program.kill()
            if self.desktop is not None and os.path.isdir(self.env["WINEPREFIX"]):
                # Ends the prefix's wineserver and every Wine process still on it.
                subprocess.run([wine_binary().replace("wine64", "wineserver"), "--kill"], env=self.env,
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        finally:
            if self.openbox is not None and self.openbox.poll() is None:
                self.openbox.kill()
                self.openbox.wait(10)
            if self.desktop is not None:
                self.desktop.close()
            self.server.stop()

    def start(self, cwd, exe):
        program = Program([wine_binary(), exe], cwd, self.env, os.path.join(self.tmp, f"run-{len(self.programs)}"),
                          box_log=False)
        self.programs.append(program)
        return program

    def find_windows(self, title):
        """Viewable windows named title: top-level ones, and the ones openbox has put into its
        frames."""
        found, level = [], [self.desktop.root]
        for _depth in range(3):
            below = []
            for parent in level:
                try:
                    below += parent.query_tree().children
                except Exception:   # the window went while we looked
                    continue
            found += [w.id for w in below if self.desktop.window_name(w.id) == title
                      and self.desktop.viewable(w.id)]
            level = below
        return found

    def wait_window(self, program, title):
        def probe():
            program.check_running(f"a window named {title!r}")
            return (self.find_windows(title) or [None])[-1]
        return wait_until(probe, WINE_TIMEOUT, f"a window named {title!r}", interval=0.1)

    def focus(self, window):
        self.desktop.focus(window)

    def scene_shown(self, window, program):
        """A capture of the window once it shows more than a cleared screen."""
        def probe():
            program.check_running("the scene")
            picture = self.desktop.capture(window)
            return picture if len(picture.colours(0, 640, 8, 240, 480, 8)) > 100 else None
        return wait_until(probe, WINE_TIMEOUT, "the scene in the window", interval=0.2)
