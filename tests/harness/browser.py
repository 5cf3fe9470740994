"""The web build in three browser engines, as platforms of the scenarios beside linux and wine:
"chromium" (headless, through puppeteer-core over CDP), "firefox" (Firefox ESR, headless,
through puppeteer-core over WebDriver BiDi) and "webkit" (WebKitGTK's MiniBrowser through
WebKitWebDriver and python3-selenium). Debian packages: chromium, firefox-esr,
webkit2gtk-driver, python3-selenium; puppeteer-core comes from web/node_modules (npm ci).

What stands for what:
  program        one page of the build in a browser of its own (BrowserProgram); the folder a
                 scenario starts it in is served as the page's files: its data/ becomes the
                 page's nightwalk.data, so a missing or replaced image is missing or replaced
                 in the page as in a folder
  message box    alert() / confirm() with "caption\\n\\ntext": Yes/OK accept, No dismisses
  window         a canvas of the page, by its id ("window-1", a new one at each F1)
  geometry       a windowed canvas's place in the page and its shown size, the page's margin
                 around it playing the frame (frame_offset); a full-screen canvas is at (0, 0)
                 with its drawing buffer's size (the mode's) and asks for no frame
  screen         the browser's viewport, of the test's screen size
  keys           the platform's X key names ("t", "F1", "Escape"), typed into the page
  stdout         the page's log (#log), where the program's standard output goes
  exit status    the page's status line: "nightwalk has ended with exit status N"

Pictures: the canvas element's screenshot (Chromium, Firefox). WebKitWebDriver's element
screenshot leaves out the upper part of the canvas, so WebKit's pictures come from its Xvfb
screen, cut at the canvas's place there. A full-screen canvas shows the 640 x 480 picture scaled
to the screen; its picture is scaled back to the drawing buffer's size.

How each engine reports the program's normal exit (exit() throws to end the program): Chromium
as an uncaught ExitStatus, Firefox as "uncaught exception: Object" (it does not name the thrown
object's type), WebKit as ExitStatus. These are no page errors; every other uncaught error is.

A browser-only scenario is a test in tests/web/ taking `platform` with
@pytest.mark.platforms("browsers"); see tests/web/test_page.py. What it can use beyond the
platform seam:
  platform.start(folder, missing=("nightwalk.data",), query="?unpaced",
                 other_build=("nightwalk.wasm",))   files the server answers with 404, the
                 page's query, files served as another build's (its id stamped in)
  platform.server.rate = bytes per second     a slow link (before start)
  platform.server.policy, .compressed, .cut   a Content-Security-Policy for the page; files
                 sent pre-compressed (gzip, Content-Length the compressed size); {name: bytes}
                 sent close-delimited and cut after that many bytes (before start)
  platform.webgl = False                      a browser without WebGL (before start)
  platform.phone = (390, 844)                 a touch device's viewport (before start; Chromium
                 emulates a phone in full, touch events and a coarse pointer; Firefox over BiDi
                 sends touch events but reports no touch device; WebKit: none)
  platform.page  the running page's driver: evaluate(js_function_body) -> JSON value,
                 key(code, down), click(x, y), touch(x, y, "start" | "move" | "end"),
                 other_tab(front), dialog(seconds) -> {type, message} or None, answer(accept),
                 console() (Chromium, Firefox: the console's lines)
  program (from start)   stdout(), frames(), state() (frames, ended, status, log), wait_exit()
An engine that cannot do what a scenario needs is left out with
@pytest.mark.skip_engines({"webkit": "why"}), so the report says why; a known fault of the page
in one engine is @pytest.mark.fails_on({"firefox": "what goes wrong"}) (a strict xfail).
"""

import base64
import gzip
import io
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from PIL import Image

from . import platforms
from .pictures import Picture
from .xdisplay import Desktop, Failure, WINDOW_TIMEOUT, XServer, die_with_parent, wait_until

ENGINES = ("chromium", "firefox", "webkit")
HERE = os.path.dirname(os.path.abspath(__file__))
PAGE_DRIVER = os.path.join(os.path.dirname(HERE), "web", "page_driver.js")
WEB_MODULES = os.path.join(os.path.dirname(os.path.dirname(HERE)), "web", "node_modules")
# Frames and dialogs come slower in a browser on a loaded machine than natively: the first frame
# waits for the page's download, the wasm compile and the page's scripts.
PAGE_TIMEOUT = 60.0
ENDED = re.compile(r"nightwalk has ended with exit status (-?\d+)$")
MIME = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
        ".wasm": "application/wasm", ".data": "application/octet-stream"}
# The program's normal end as each engine reports the uncaught exit() throw (see above).
EXIT_REPORTS = ("ExitStatus", "uncaught exception: Object")
# X key names (as the other platforms take them) -> the page's KeyboardEvent.code names.
KEY_CODES = {"Escape": "Escape", "Return": "Enter", "F1": "F1", "space": "Space"}


def key_code(key):
    if key in KEY_CODES:
        return KEY_CODES[key]
    if len(key) == 1 and key.isalpha():
        return "Key" + key.upper()
    raise Failure(f"no browser key for {key!r}")


def web_build_dir():
    given = os.environ.get("NIGHTWALK_WEB_BUILD")
    if given:
        return os.path.abspath(given)
    build = os.environ.get("NIGHTWALK_BUILD")
    return os.path.abspath(os.path.join(build, "web")) if build else None


def web_build_missing():
    build = web_build_dir()
    if build is None:
        return "no web build: set NIGHTWALK_WEB_BUILD or NIGHTWALK_BUILD"
    if not os.path.exists(os.path.join(build, "nightwalk.html")):
        return f"no web build in {build} (the web.build CTest entry makes it)"
    return None


# --- the page's files -------------------------------------------------------------------------

# The build's list of its files in its page (web/build_page.py writes it).
LISTING = re.compile(rb'(<script type="application/json" id="nightwalk-files">)(.*?)(</script>)', re.S)
BUILD_MARK = b"nightwalk-build"
# What a file of another build is stamped with instead of this build's id.
OTHER_BUILD = b"0badc0de0badc0de"


def package_folder(folder):
    """(images, bytes) of the page's data package holding folder/data as the program would find
    it there: every regular file below data/, by its path from the folder."""
    images, blobs, offset = [], [], 0
    data = os.path.join(folder, "data")
    for root, dirs, names in os.walk(data, followlinks=True):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(root, name)
            relative = os.path.relpath(path, folder)
            if not os.path.isfile(path):
                raise Failure(f"{relative} is no regular file: a page's files can only be files")
            with open(path, "rb") as f:
                blob = f.read()
            images.append({"name": relative.replace(os.sep, "/"), "start": offset,
                           "end": offset + len(blob)})
            blobs.append(blob)
            offset += len(blob)
    return images, b"".join(blobs)


class PageFiles:
    """The files a page of the build is served: the build's, with nightwalk.data made from a
    working folder and the page's list of its files to match (both in the build's own form,
    web/build_page.py's)."""

    def __init__(self, build, folder):
        self.build = build
        with open(os.path.join(build, "nightwalk.html"), "rb") as f:
            page = f.read()
        found = LISTING.search(page)
        if not found:
            raise Failure("nightwalk.html holds no list of the build's files")
        self.listing = json.loads(found.group(2))
        self.build_id = self.listing["build"].encode()
        images, data = package_folder(folder)
        self.data = data + BUILD_MARK + self.build_id
        self.listing["images"] = images
        self.listing["sizes"]["nightwalk.data"] = len(self.data)
        self.page = page[:found.start(2)] + json.dumps(self.listing).encode() + page[found.end(2):]
        self.missing = set()    # names answered with 404, for a scenario to take files away
        self.other_build = set()  # names served as if of another build (another id stamped in)
        self.head_script = None  # JavaScript run first in the page, before its own scripts

    def get(self, name):
        if name in self.missing:
            return None
        body = self.read(name)
        if body is not None and name in self.other_build:
            body = body.replace(self.build_id, OTHER_BUILD)
        return body

    def read(self, name):
        if name == "nightwalk.html":
            if not self.head_script:
                return self.page
            # A file of its own, so that it runs under the page's strictest policy too.
            return self.page.replace(b"<head>", b'<head><script src="nightwalk-test-head.js"></script>', 1)
        if name == "nightwalk-test-head.js":
            return self.head_script.encode() if self.head_script else None
        if name == "nightwalk.data":
            return self.data
        path = os.path.join(self.build, name)
        if os.path.dirname(name) or not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()


class PageServer:
    """A web server on a free loopback port for one PageFiles at a time. rate: bytes per second
    for a slow link (None: as fast as it goes); policy: the Content-Security-Policy header the page
    is served with (None: none); compressed: names sent gzip-compressed as a server of
    pre-compressed files sends them (Content-Length the compressed size); cut: {name: bytes} sent
    close-delimited (no Content-Length) and cut after that many bytes."""

    CHUNK = 16384

    def __init__(self):
        self.files = None
        self.rate = None
        self.policy = None
        self.compressed = set()
        self.cut = {}
        server = self

        class Handler(BaseHTTPRequestHandler):
            def do_GET(self):
                name = self.path.split("?", 1)[0].lstrip("/") or "nightwalk.html"
                body = server.files.get(name) if server.files else None
                if body is None:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Type", MIME.get(os.path.splitext(name)[1],
                                                          "application/octet-stream"))
                if name in server.compressed:
                    body = gzip.compress(body)
                    self.send_header("Content-Encoding", "gzip")
                if name in server.cut:
                    body = body[:server.cut[name]]
                    self.send_header("Connection", "close")
                    self.close_connection = True
                else:
                    self.send_header("Content-Length", str(len(body)))
                if server.policy and name.endswith(".html"):
                    self.send_header("Content-Security-Policy", server.policy)
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                try:
                    for at in range(0, len(body), server.CHUNK):
                        self.wfile.write(body[at:at + server.CHUNK])
                        if server.rate:
                            time.sleep(server.CHUNK / server.rate)
                except (BrokenPipeError, ConnectionResetError):
                    pass    # the page went away meanwhile

            def log_message(self, *args):
                pass

        self.httpd = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, query=""):
        return f"http://127.0.0.1:{self.httpd.server_address[1]}/nightwalk.html{query}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# --- the drivers: one browser with one page ---------------------------------------------------

def kill_processes_naming(text):
    """SIGKILL to every process whose command line holds text (a unique folder), and to the
    process group it leads."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                if text.encode() not in f.read():
                    continue
            pid = int(entry)
            os.killpg(pid, 9) if os.getpgid(pid) == pid else os.kill(pid, 9)
        except OSError:     # gone meanwhile
            pass


class DialogOpen(Exception):
    """The page waits in alert() or confirm() and answers no script meanwhile."""


class PuppeteerPage:
    """Chromium or Firefox through tests/web/page_driver.js (node, puppeteer-core)."""

    def __init__(self, engine, executable, args, width, height, env, log_dir, prefs=None,
                 phone=False):
        self.log = open(os.path.join(log_dir, f"{engine}-driver.log"), "wb")
        self.proc = subprocess.Popen(["node", PAGE_DRIVER], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=self.log, env=env,
                                     start_new_session=True, preexec_fn=die_with_parent)
        self.ids = 0
        self.profile = tempfile.mkdtemp(prefix=f"nightwalk-{engine}-", dir=log_dir)
        self.call("launch", timeout=PAGE_TIMEOUT, engine=engine, executable=executable,
                  args=args + ([f"--user-data-dir={self.profile}"] if engine == "chromium" else []),
                  profile=self.profile if engine == "firefox" else None, width=width,
                  height=height, prefs=prefs or {}, phone=phone)

    def call(self, cmd, timeout=WINDOW_TIMEOUT, **fields):
        self.ids += 1
        request = dict(fields, id=self.ids, cmd=cmd)
        try:
            self.proc.stdin.write((json.dumps(request) + "\n").encode())
            self.proc.stdin.flush()
        except (BrokenPipeError, ValueError):  # ValueError: its pipe is already closed here
            raise Failure(f"the page driver has ended ({self.proc.poll()})") from None
        result = [None]

        def read():
            # The answer to this request; a line that is none (a library's own output on
            # stdout) is passed over.
            while True:
                line = self.proc.stdout.readline()
                if not line:
                    return
                try:
                    answer = json.loads(line)
                except ValueError:
                    continue
                if isinstance(answer, dict) and answer.get("id") == request["id"]:
                    result[0] = answer
                    return
        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        reader.join(timeout)
        if reader.is_alive():
            self.close()
            raise Failure(f"the browser did not answer {cmd} within {timeout:.0f} s")
        if result[0] is None:
            raise Failure(f"the page driver ended during {cmd} ({self.proc.poll()})")
        answer = result[0]
        if "error" in answer:
            if answer["error"] == "dialog open":
                raise DialogOpen(f"{cmd}: the page shows a dialog")
            raise Failure(f"{cmd}: {answer['error']}")
        return answer["value"]

    def goto(self, url):
        self.call("goto", url=url)

    def init_script(self, body):
        self.call("init_script", body=body)

    def dialog(self, timeout):
        return self.call("dialog", timeout=timeout + WINDOW_TIMEOUT, **{"wait": timeout})

    def answer(self, accept):
        self.call("answer", accept=accept)

    def evaluate(self, body):
        return self.call("evaluate", body=body)

    def errors(self):
        return self.call("errors")

    def console(self):
        return self.call("console")

    def key(self, key, down, other=False):
        self.call("key", key=key, down=down, other=other)

    def accessibility(self):
        return self.call("accessibility")

    def without_script(self, url, selector):
        return self.call("without_script", timeout=PAGE_TIMEOUT, url=url, selector=selector)

    def click(self, x, y):
        self.call("click", x=x, y=y)

    def touch(self, x, y, phase):
        self.call("touch", x=x, y=y, phase=phase)

    def screenshot(self, selector):
        return base64.b64decode(self.call("screenshot", selector=selector))

    def other_tab(self, front):
        self.call("other_tab", front=front)

    def close(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.close()     # the driver closes the browser and ends
                self.proc.wait(15)
            except (subprocess.TimeoutExpired, BrokenPipeError, OSError):
                pass
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, 9)
            self.proc.wait(10)
        # puppeteer starts the browser in a process group of its own, which a driver that did
        # not close it (killed, or gone with a failure) leaves running: whatever still names
        # this run's profile goes, with its group.
        kill_processes_naming(self.profile)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class SeleniumPage:
    """WebKitGTK's MiniBrowser through WebKitWebDriver (python3-selenium)."""

    def __init__(self, width, height, env, log_dir, webgl=True):
        from selenium import webdriver
        from selenium.webdriver.common.keys import Keys
        self.keys = {"Escape": Keys.ESCAPE, "Enter": Keys.ENTER, "F1": Keys.F1, "Space": " "}
        options = webdriver.WebKitGTKOptions()
        options.binary_location = minibrowser()
        options.add_argument("--automation")
        if not webgl:
            options.add_argument("--enable-webgl=false")
        options.set_capability("unhandledPromptBehavior", "ignore")
        # A page stopped in its first dialog never finishes loading: navigation returns at once
        # (a load timeout instead would stop a slow load on a loaded machine).
        options.page_load_strategy = "none"
        saved = dict(os.environ)
        os.environ.clear()
        os.environ.update(env)   # the driver and MiniBrowser take our environment
        try:
            # The driver's Service, started here, and a session on it: what selenium 4.8
            # (Debian 12: WebKitGTK() takes no service) and 4.24 and later (no executable_path
            # or service_log_path arguments any more) both take.
            from selenium.webdriver.webkitgtk.service import Service
            self.service = Service(executable_path=shutil.which("WebKitWebDriver"),
                                   log_path=os.path.join(log_dir, "webkit-driver.log"))
            self.service.start()
            try:
                self.driver = webdriver.Remote(command_executor=self.service.service_url,
                                               options=options)
            except BaseException:
                self.service.stop()
                raise
        finally:
            os.environ.clear()
            os.environ.update(saved)
        self.driver.set_window_rect(0, 0, width, height)
        self.driver.set_script_timeout(WINDOW_TIMEOUT)

    def _alert(self):
        from selenium.common.exceptions import NoAlertPresentException
        try:
            alert = self.driver.switch_to.alert
            return alert, alert.text
        except NoAlertPresentException:
            return None, None

    def goto(self, url):
        self.driver.get(url)

    def init_script(self, body):
        raise Failure("WebKitWebDriver runs no script before a page's own")

    def dialog(self, timeout):
        deadline = time.monotonic() + timeout
        while True:
            alert, text = self._alert()
            if alert is not None:
                # WebDriver names no dialog type; the page's box keeps confirm() for questions
                # and alert() for notices, told apart by the reply they accept.
                return {"type": "dialog", "message": text}
            if time.monotonic() > deadline:
                return None
            time.sleep(0.05)

    def answer(self, accept):
        alert, _ = self._alert()
        if alert is None:
            raise Failure("no dialog to answer")
        if accept:
            alert.accept()
        else:
            alert.dismiss()

    def evaluate(self, body):
        from selenium.common.exceptions import NoSuchFrameException, UnexpectedAlertPresentException
        try:
            return self.driver.execute_script(body)
        except UnexpectedAlertPresentException:
            raise DialogOpen() from None
        except NoSuchFrameException as error:
            # A look sent while the page is still on its way in dies with the document before
            # it, as in the other engines ("Callback was not called before the unload event").
            raise Failure(f"Execution context was destroyed: {error.msg}") from None

    def console(self):
        return None     # WebDriver passes on no console lines

    def errors(self):
        # WebDriver passes on no uncaught errors: the page's status line shows those that
        # come before the end ("nightwalk has stopped abnormally: ..."), which wait_exit reads.
        return []

    def accessibility(self):
        raise Failure("WebKitWebDriver gives no accessibility tree")

    def without_script(self, url, selector):
        raise Failure("WebKitWebDriver cannot turn JavaScript off for a tab")

    def key(self, key, down, other=False):
        from selenium.webdriver.common.action_chains import ActionChains
        value = self.keys.get(key) or (key[3:].lower() if key.startswith("Key") else None)
        if value is None:
            raise Failure(f"no WebDriver key for {key}")
        current = self.driver.current_window_handle
        if other:
            self.other_tab(True)
        try:
            chain = ActionChains(self.driver)
            (chain.key_down if down else chain.key_up)(value).perform()
        finally:
            if other:
                self.driver.switch_to.window(current)

    def click(self, x, y):
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        builder = ActionBuilder(self.driver)
        builder.pointer_action.move_to_location(x, y).click()
        builder.perform()

    def touch(self, x, y, phase):
        raise Failure("WebKitWebDriver emulates no touch device here")

    def screenshot(self, selector):
        raise Failure("WebKit's element screenshots are taken from the X screen")

    def other_tab(self, front):
        if not hasattr(self, "tabs"):
            self.tabs = [self.driver.current_window_handle]
            self.driver.switch_to.new_window("tab")
            self.tabs.append(self.driver.current_window_handle)
        self.driver.switch_to.window(self.tabs[1 if front else 0])

    def close(self):
        try:
            self.driver.quit()
        except Exception:   # a browser that is gone already
            pass
        self.service.stop()


def minibrowser():
    for base in ("/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib"):
        for version in ("webkit2gtk-4.1", "webkit2gtk-4.0"):
            path = os.path.join(base, version, "MiniBrowser")
            if os.access(path, os.X_OK):
                return path
    return None


# --- the program: one page ---------------------------------------------------------------------

class BrowserProgram:
    """One page of the build, in the shape of harness.program.Program."""

    def __init__(self, platform, files, query="", address=None):
        self.platform = platform
        self.files = files
        self.page = platform.open_page()
        self.boxes_shown = []      # dicts: title, message, type, answer
        self.expected_errors = []
        self.last_state = {}
        platform.server.files = files
        self.address = address or platform.server.url(query)
        if address and files.head_script:
            # A page from elsewhere than our server: the browser runs the script first.
            self.page.init_script(files.head_script)
        self.page.goto(self.address)

    # Program's interface ------------------------------------------------------------------

    def state(self):
        """The page's state: frames, ended, status, log; None while a dialog is open."""
        try:
            self.last_state = self.page.evaluate("""
                const end = document.body && document.body.dataset.ended === "yes";
                const status = document.getElementById("status");
                const log = document.getElementById("log");
                return {frames: (typeof Module === "object" && Module.framesPresented) | 0,
                        ended: end, status: status ? status.textContent : "",
                        log: log ? log.textContent : ""};""")
        except DialogOpen:
            return None
        except Failure as failure:
            # A page still on its way in has no context to ask yet.
            if "Execution context was destroyed" in str(failure):
                return None
            raise
        return self.last_state

    def running(self):
        state = self.state()
        return state is None or not state["ended"]

    def check_running(self, waiting_for):
        state = self.state()
        if state is not None and state["ended"]:
            raise Failure(f"the program ended while waiting for {waiting_for}: "
                          f"{state['status']!r}\nlog: {state['log']!r}")

    def stdout(self):
        """The page's log; the last one read once the page cannot be asked any more."""
        try:
            self.state()
        except Failure:
            pass
        return self.last_state.get("log", "")

    def stderr(self):
        """Uncaught errors of the page other than the program's normal end."""
        try:
            return "\n".join(self.page_errors())
        except (DialogOpen, Failure):
            return ""

    def page_errors(self):
        """Uncaught errors, less the program's normal end and those a scenario expects
        (expected_errors: regular expressions)."""
        return [e for e in self.page.errors() if not any(mark in e for mark in EXIT_REPORTS)
                and not any(re.search(pattern, e) for pattern in self.expected_errors)]

    def frames(self):
        state = self.state()
        return None if state is None else state["frames"]

    def wait_frames(self, after, what, or_end=False, count=2, timeout=PAGE_TIMEOUT):
        def probe():
            state = self.state()
            if state is None:
                return False
            if state["ended"]:
                if or_end:
                    return True
                self.check_running(what)
            return state["frames"] >= after + count
        wait_until(probe, timeout, what)

    def wait_exit(self, timeout=PAGE_TIMEOUT):
        """The exit status from the page's status line; fails on an abnormal stop and on
        uncaught errors of the page."""
        def ended():
            state = self.state()
            return state is not None and state["ended"]
        try:
            wait_until(ended, timeout, "the program's end", interval=0.05)
        except Failure:
            raise Failure(f"the program did not end within {timeout:.0f} s: status "
                          f"{self.last_state.get('status')!r}, boxes {self.boxes_shown}") from None
        status = self.last_state["status"]
        match = ENDED.match(status)
        if not match:
            raise Failure(f"the page shows {status!r}, not a normal end")
        errors = self.page_errors()
        if errors:
            raise Failure(f"errors in the page: {errors}")
        self.returncode = int(match.group(1))
        return self.returncode

    def kill(self):
        self.page.close()

    def boxes(self):
        return self.boxes_shown

    # Dialogs --------------------------------------------------------------------------------

    def next_dialog(self, what, timeout=PAGE_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            shown = self.page.dialog(min(1.0, max(0.0, deadline - time.monotonic())))
            if shown:
                return shown
            self.check_running(what)
            if time.monotonic() > deadline:
                raise Failure(f"no {what} within {timeout:.0f} s; boxes so far {self.boxes_shown}")


class BrowserPlatform(platforms.Platform):
    """The web build in one engine; see the module's description."""

    engine = None
    needs_x = False
    frame = (16, 16)    # the page's margin around a windowed canvas (web/shell.html's padding)
    close_button = False
    # Set before start(): webgl False starts the browser without WebGL; phone (width, height)
    # makes the viewport a touch device's of that size (Chromium and Firefox).
    webgl = True
    phone = None
    sees_windows_during_boxes = False
    pixel_share = 0.99
    walk_frames = 20    # a page draws 15 to 25 frames a second here, far fewer under load

    @classmethod
    def unavailable(cls):
        missing = web_build_missing()
        if missing:
            return missing
        if shutil.which("node") is None:
            return "node is missing (scripts/setup test installs nodejs)"
        return cls.engine_missing()

    @classmethod
    def engine_missing(cls):
        return None

    def __init__(self, screen, tmp):
        super().__init__(screen, tmp)
        width, height = (int(v) for v in screen.split("x")[:2])
        self.size = (width, height)
        self.build = web_build_dir()
        self.server = PageServer()
        self.x = None
        try:
            if self.needs_x:
                self.x = XServer(screen, (), log_dir=self.tmp)
                self.desktop = Desktop(self.x.display)
        except BaseException:
            self.close()
            raise
        self.page = None

    def stop_programs(self):
        """Closes every page. A page that had an uncaught error (other than the program's
        normal end) or shows a dialog the test never saw fails the test at its teardown: in a
        page neither comes to light by itself."""
        problems = []
        for program in self.programs:
            try:
                errors = program.page_errors()
                pending = program.page.dialog(0)
            except Failure:
                continue    # the browser is gone: the test has failed on that already
            if errors:
                problems.append(f"uncaught errors in the page: {errors}")
            seen = [box["message"] for box in program.boxes_shown]
            if pending and pending["message"] not in seen:
                problems.append(f"a dialog came that the test never saw: {pending}")
        super().stop_programs()
        if problems:
            raise Failure("; ".join(problems))

    def close(self):
        try:
            super().close()
        finally:
            if self.x is not None:
                self.desktop.close()
                self.x.stop()
                self.x = None
            self.server.close()

    def environment(self):
        env = dict(os.environ)
        env.pop("WAYLAND_DISPLAY", None)
        if self.x is not None:
            env["DISPLAY"] = self.x.display
        else:
            env.pop("DISPLAY", None)
        # Headless Firefox's screen is 1366 x 768 unless told otherwise.
        env["MOZ_HEADLESS_WIDTH"], env["MOZ_HEADLESS_HEIGHT"] = (str(v) for v in self.size)
        env.update(LIBGL_ALWAYS_SOFTWARE="1", LP_NUM_THREADS="2",
                   MESA_SHADER_CACHE_DISABLE="true")
        return env

    # Programs ------------------------------------------------------------------------------

    def start(self, cwd, env=None, missing=(), query="", head_script=None, address=None,
              other_build=()):
        """Opens the page of the build with folder cwd's data/; the files named in missing
        (e.g. "nightwalk.data") are not found on the server, those in other_build are served
        as files of another build, query ("?...") goes with the page's address, head_script
        runs in the page before its own scripts (from a file of its own); address opens
        another address instead (a file:// one)."""
        if env:
            raise Failure("a page takes no environment variables")
        files = PageFiles(self.build, cwd)
        files.missing.update(missing)
        files.other_build.update(other_build)
        files.head_script = head_script
        program = BrowserProgram(self, files, query, address)
        self.programs.append(program)
        self.page = program.page
        return program

    def answer(self, program, box, reply):
        shown = self.wait_box(program, box)
        expected_type = "alert" if reply == "ok" else "confirm"
        if shown["type"] not in ("dialog", expected_type):
            raise Failure(f"box {box.caption!r} shown as {shown['type']}, expected {expected_type}")
        program.page.answer(reply != "no")
        record = program.boxes_shown[-1]
        record["answer"] = reply
        return record

    def wait_box(self, program, box):
        shown = program.next_dialog(f"the box {box.caption!r}")
        message = f"{box.caption}\n\n{box.text}"
        record = {"title": box.caption, "message": shown["message"], "type": shown["type"],
                  "answer": None}
        if not program.boxes_shown or program.boxes_shown[-1]["answer"] is not None:
            program.boxes_shown.append(record)
        if shown["message"] != message:
            raise Failure(f"dialog {shown['message']!r}, expected {message!r}")
        return shown

    def boxes(self, program):
        # Dialogs carry no buttons or icons to look at: leave the box checks to the platforms
        # that show real boxes.
        return None

    # Windows: the canvases ------------------------------------------------------------------

    CANVASES = """
        const full = document.fullscreenElement || document.webkitFullscreenElement || null;
        return Array.from(document.querySelectorAll("#display canvas")).map((canvas) => {
          const box = canvas.getBoundingClientRect();
          return {id: canvas.id, width: canvas.width, height: canvas.height, x: box.left,
                  y: box.top, shownWidth: box.width, shownHeight: box.height, hidden: canvas.hidden,
                  focused: document.activeElement === canvas,
                  fullscreen: full !== null && full.contains(canvas)};
        });"""

    def canvases(self, program=None):
        program = program or self.programs[-1]
        try:
            return program.page.evaluate(self.CANVASES)
        except DialogOpen:
            return []

    def canvas(self, window):
        for canvas in self.canvases():
            if canvas["id"] == window:
                return canvas
        raise Failure(f"no canvas {window} in the page")

    def wait_window(self, program, exclude=(), timeout=PAGE_TIMEOUT):
        def probe():
            program.check_running("a canvas")
            shown = [c["id"] for c in self.canvases(program)
                     if not c["hidden"] and c["id"] not in exclude]
            return shown[-1] if shown else None
        return wait_until(probe, timeout, "the program's canvas")

    def window_gone(self, window):
        return all(c["id"] != window or c["hidden"] for c in self.canvases())

    def windows(self):
        return [c["id"] for c in self.canvases() if not c["hidden"]] if self.programs else []

    def geometry(self, window):
        """A windowed canvas's place and shown size in the page; a full-screen canvas shows the
        640 x 480 mode scaled to the screen, as a monitor does, so its size is the mode's: its
        drawing buffer's."""
        c = self.canvas(window)
        if c["fullscreen"]:
            return round(c["x"]), round(c["y"]), c["width"], c["height"]
        return round(c["x"]), round(c["y"]), round(c["shownWidth"]), round(c["shownHeight"])

    def frame_offset(self, window):
        return (0, 0) if self.canvas(window)["fullscreen"] else self.frame

    def decorated(self, window):
        return not self.canvas(window)["fullscreen"]

    def screen_size(self):
        return tuple(self.page.evaluate("return [screen.width, screen.height];"))

    def wait_for_focus(self, window):
        wait_until(lambda: self.canvas(window)["focused"], WINDOW_TIMEOUT,
                   f"the keyboard focus on {window}")

    # Input ---------------------------------------------------------------------------------

    def keydown(self, key):
        self.page.key(key_code(key), True)

    def keyup(self, key):
        self.page.key(key_code(key), False)

    def hold(self, key, seconds=None):
        """Down for at least `seconds` and three frames (the program looks at its keys once a
        frame: a key released before the next frame is never seen down), then up."""
        program = self.programs[-1]
        shown = program.frames() or 0
        self.keydown(key)
        try:
            if seconds:
                time.sleep(seconds)
            program.wait_frames(shown, f"frames while {key} is held", or_end=True, count=3)
        finally:
            self.keyup(key)

    def close_request(self, window):
        raise Failure("a page has no close button: closing the tab ends the program unasked")

    def sync(self, window, rounds=None):
        program = self.programs[-1]
        shown = program.frames()
        if shown is not None:
            program.wait_frames(shown, "a frame after the input so far")

    def capture_after_sync(self, window, program):
        program.check_running("a capture")
        shown = program.frames() or 0
        program.wait_frames(shown, f"a frame drawn in {window}")
        return self.screenshot(window)

    def screenshot(self, window):
        c = self.canvas(window)
        picture = self.shown_picture(window, c)
        if (picture.width, picture.height) != (c["width"], c["height"]):
            # A full-screen canvas shows the picture scaled to the screen (letterboxed where
            # the screen's shape differs): the picture's part, back at its own size.
            scale = min(picture.width / c["width"], picture.height / c["height"])
            w, h = round(c["width"] * scale), round(c["height"] * scale)
            x, y = (picture.width - w) // 2, (picture.height - h) // 2
            image = Image.fromarray(picture.rgb[y:y + h, x:x + w])
            picture = Picture(image.resize((c["width"], c["height"]), Image.NEAREST))
        return picture

    def shown_picture(self, window, c):
        png = self.page.screenshot(f"#{window}")
        with Image.open(io.BytesIO(png)) as image:
            return Picture(image.convert("RGB"))


def puppeteer_engine_missing(engine):
    """Why an engine puppeteer drives cannot run here (its Debian package, puppeteer-core), or None."""
    if not os.access(engine.executable, os.X_OK):
        return f"{engine.package} is not installed (scripts/setup test installs it)"
    if not os.path.isdir(os.path.join(WEB_MODULES, "puppeteer-core")):
        return "web/node_modules is missing (scripts/setup test runs npm ci)"
    return None


@platforms.register
class ChromiumPlatform(BrowserPlatform):
    """Headless Chromium with SwiftShader's WebGL. Its sandbox needs a user without root's
    rights, so only root goes without it."""

    name = engine = "chromium"
    executable = os.environ.get("CHROMIUM") or shutil.which("chromium") or "/usr/bin/chromium"

    package = "chromium"
    engine_missing = classmethod(puppeteer_engine_missing)
    # WebGL's backend (the benchmark also measures ANGLE on Mesa's llvmpipe).
    webgl_args = ("--use-angle=swiftshader", "--enable-unsafe-swiftshader")

    def open_page(self):
        args = ["--headless", *self.webgl_args,
                "--no-first-run", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-quic",
                # Headless Chromium's screen is 800 x 600 unless told otherwise.
                "--window-size={},{}".format(*self.size), "--screen-info={{{}x{}}}".format(*self.size)]
        if not self.webgl:
            args.append("--disable-webgl")
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        return PuppeteerPage("chromium", self.executable, args, *(self.phone or self.size),
                             self.environment(), self.tmp, phone=self.phone is not None)


@platforms.register
class FirefoxPlatform(BrowserPlatform):
    """Firefox ESR, headless; it has WebGL only with a display to talk to, so it gets an
    Xvfb of its own."""

    name = engine = "firefox"
    needs_x = True
    escape_in_full_screen = False   # Esc leaves full screen, and the page never sees it
    executable = shutil.which("firefox-esr") or shutil.which("firefox") or "/usr/bin/firefox-esr"

    package = "firefox-esr"
    engine_missing = classmethod(puppeteer_engine_missing)

    def open_page(self):
        return PuppeteerPage("firefox", self.executable, [], *(self.phone or self.size),
                             self.environment(), self.tmp, phone=self.phone is not None,
                             prefs={} if self.webgl else {"webgl.disabled": True})


@platforms.register
class WebKitPlatform(BrowserPlatform):
    """WebKitGTK's MiniBrowser on an Xvfb of its own, through WebKitWebDriver."""

    name = engine = "webkit"
    needs_x = True
    escape_in_full_screen = False   # Esc leaves full screen, and the page never sees it

    @classmethod
    def engine_missing(cls):
        if shutil.which("WebKitWebDriver") is None or minibrowser() is None:
            return "webkit2gtk-driver is not installed (scripts/setup test installs it)"
        try:
            import selenium  # noqa: F401
        except ImportError:
            return "python3-selenium is not installed (scripts/setup test installs it)"
        return None

    def open_page(self):
        if self.phone is not None:
            raise Failure("WebKitWebDriver emulates no touch device here")
        return SeleniumPage(*self.size, self.environment(), self.tmp, self.webgl)

    def shown_picture(self, window, c):
        """The canvas's part of the X screen: the page's viewport sits below MiniBrowser's
        tool bar, whose height is the window's outer height less the viewport's."""
        where = self.page.evaluate(
            "return [screenX + outerWidth - innerWidth, screenY + outerHeight - innerHeight];")
        x, y = round(where[0] + c["x"]), round(where[1] + c["y"])
        w, h = round(c["shownWidth"]), round(c["shownHeight"])
        screen = self.desktop.capture(self.desktop.root.id)
        if x < 0 or y < 0 or x + w > screen.width or y + h > screen.height:
            raise Failure(f"{window} at {(x, y)} size {(w, h)} is not all on the "
                          f"{screen.width} x {screen.height} screen")
        return Picture(screen.rgb[y:y + h, x:x + w])
