"""What only a page has: the canvas in the page, full screen after a gesture, keys outside the
canvas, a hidden tab, a browser without WebGL. On the three engines of tests/harness/browser.py;
the scenarios of tests/e2e run there too.

A scenario here takes `platform` (a BrowserPlatform) and is marked for the browsers; the page is
platform.page (evaluate(js_function_body), key(code, down), click(x, y), touch(...),
other_tab(front)), the run is the BrowserProgram that platform.start() returns; the hooks for
missing files, a slow link, no WebGL and a phone are listed in tests/harness/browser.py. An
engine that cannot do what a scenario needs is left out with its reason:

    @pytest.mark.platforms("browsers")
    @pytest.mark.skip_engines({"webkit": "WebKitWebDriver cannot ..."})
    def test_something(platform, source): ...

By hand (the web build from the web.build CTest entry, or NIGHTWALK_WEB_BUILD):
    cd tests && NIGHTWALK_BUILD=../build/release NIGHTWALK_PLATFORMS=firefox pytest-3 web e2e
"""

import os
import re
import time

import pytest

from harness.platforms import BOX_ERROR, FALLBACK, START, TITLE, Box
from harness.browser import PageFiles
from harness.xdisplay import Failure, wait_until

pytestmark = pytest.mark.platforms("browsers")


def test_no_shows_one_focused_640x480_canvas_under_the_window_title(platform, source):
    """The window of No at the start question: one canvas, shown at its drawing buffer's
    size, with the keyboard focus, in a page titled as the window and not full screen, and no
    on-screen keys (no touch here); the images' lines in the page's log; no further dialog."""
    program, window = platform.start_windowed(source)
    program.wait_frames(program.frames(), "frames in the window", count=5)
    canvases = platform.canvases()
    assert len(canvases) == 1, f"canvases {canvases}"
    c = canvases[0]
    assert (c["width"], c["height"], c["shownWidth"], c["shownHeight"]) == (640, 480, 640, 480), \
        f"canvas {c}"
    assert not c["hidden"] and c["focused"] and not c["fullscreen"], f"canvas {c}"
    keys = platform.page.evaluate(f"return Array.from(document.querySelectorAll('#touch-keys button'))"
                                  f".filter({VISIBLE}).length;")
    assert keys == 0, f"{keys} on-screen keys on a desktop without touch"
    title = platform.page.evaluate("return document.title;")
    assert title == TITLE, f"page title {title!r}"
    lines = program.stdout().strip().split("\n")
    assert len(lines) == 8 and lines[0] == "Width of data/wall.bmp: 256" \
        and lines[7] == "Height of data/light3.bmp: 256", f"log {lines}"
    assert len(program.boxes()) == 1, f"dialogs {program.boxes()}"
    assert program.page.dialog(0) is None, "a dialog came after the start question"


def test_full_screen_shows_a_new_canvas_scaled_to_the_screen(platform, source):
    """F1 (a key press is a user's gesture) makes the page's display full screen with a new
    640 x 480 canvas shown at the viewport's size; F1 again gives a third canvas in the page."""
    program, window = platform.start_windowed(source)
    platform.wait_for_focus(window)
    platform.hold("F1")
    full = platform.wait_window(program, exclude=(window,))
    program.wait_frames(program.frames(), "frames in full screen", count=5)
    element = platform.page.evaluate(
        "const e = document.fullscreenElement || document.webkitFullscreenElement;"
        "return e ? e.id : null;")
    assert element == "display", f"full-screen element {element!r}"
    c = platform.canvas(full)
    viewport = platform.page.evaluate("return [innerWidth, innerHeight];")
    assert full == "window-2" and (c["width"], c["height"]) == (640, 480) and \
        [c["shownWidth"], c["shownHeight"]] == viewport, f"canvas {c} in a viewport {viewport}"
    platform.wait_for_focus(full)
    platform.hold("F1")
    again = platform.wait_window(program, exclude=(window, full))
    c = platform.canvas(again)
    assert again == "window-3" and not c["fullscreen"] and c["shownWidth"] == 640, f"canvas {c}"
    assert len(program.boxes()) == 1, f"dialogs {program.boxes()}"


def test_keys_reach_the_program_only_from_its_canvas(platform, source):
    """With the focus elsewhere in the page F1 is not the program's (its default action is the
    browser's); in the canvas F1 and Esc are the program's alone, other keys keep theirs."""
    program, window = platform.start_windowed(source)
    platform.wait_for_focus(window)
    focused = platform.page.evaluate("""
        window.seenKeys = [];
        window.addEventListener("keydown", (event) => window.seenKeys.push([event.code, event.defaultPrevented]));
        const log = document.getElementById("log");
        log.tabIndex = 0;
        log.focus();
        return document.activeElement.id;""")
    assert focused == "log", f"the log did not take the focus ({focused})"
    platform.hold("F1")
    program.wait_frames(program.frames(), "frames after F1 outside the canvas", count=5)
    assert platform.windows() == [window], "F1 outside the canvas switched the display mode"
    platform.page.evaluate(f"document.getElementById('{window}').focus(); return true;")
    platform.hold("l")
    platform.hold("F1")
    platform.wait_window(program, exclude=(window,))
    seen = platform.page.evaluate("return window.seenKeys;")
    assert seen == [["F1", False], ["KeyL", False], ["F1", True]], \
        f"keys as the page saw them (code, default prevented): {seen}"


@pytest.mark.skip_engines({"webkit": "WebKitWebDriver's new tab is a window of its own, "
                                     "which leaves the page visible"})
def test_a_hidden_tab_draws_nothing_until_shown(platform, source):
    """A hidden tab is a minimised window: no frame is drawn until the tab shows again."""
    program, window = platform.start_windowed(source)
    program.wait_frames(program.frames(), "frames in the window")
    platform.page.other_tab(True)
    wait_until(lambda: platform.page.evaluate("return document.hidden;"), 10,
               "the page to be hidden behind the other tab")
    # The program draws only between the page's tasks, so every frame counted from the page's
    # answer on was begun in the hidden tab. Firefox still runs a frame callback asked for before
    # the tab was hidden, about a second later.
    hidden_start = program.frames()
    time.sleep(2.5)
    hidden_end = program.frames()
    assert hidden_end == hidden_start, f"{hidden_end - hidden_start} frames drawn in a hidden tab"
    platform.page.other_tab(False)
    program.wait_frames(program.frames(), "frames after the tab shows again", count=5)


# Every screen wake lock the page is granted, kept in window.wakeLocks; HELD_WAKE_LOCKS counts
# those the browser still holds.
WATCH_WAKE_LOCKS = """
window.wakeLocks = [];
if (navigator.wakeLock) {
  var request = navigator.wakeLock.request.bind(navigator.wakeLock);
  navigator.wakeLock.request = function(type) {
    return request(type).then(function(lock) { window.wakeLocks.push(lock); return lock; });
  };
}
"""
HELD_WAKE_LOCKS = "return window.wakeLocks.filter(function(lock) { return !lock.released; }).length;"


def leave_by_a_click_beside_the_picture(platform, window):
    x, y = platform.page.evaluate("const r = document.getElementById('keys').getBoundingClientRect();"
                                  "return [r.x + 2, r.y + 2];")
    platform.page.click(x, y)


def come_back_by_focusing_the_canvas(platform, window):
    platform.page.evaluate(f"document.getElementById('{window}').focus(); return true;")
    platform.wait_for_focus(window)


def leave_for_another_tab(platform, window):
    platform.page.other_tab(True)
    wait_until(lambda: platform.page.evaluate("return document.hidden;"), 10, "the page hidden")


def come_back_from_the_other_tab(platform, window):
    platform.page.other_tab(False)
    wait_until(lambda: not platform.page.evaluate("return document.hidden;"), 10, "the page shown")


@pytest.mark.skip_engines({"webkit": "WebKitGTK's MiniBrowser grants the page no screen wake lock"})
@pytest.mark.parametrize("leave, come_back", [
    (leave_by_a_click_beside_the_picture, come_back_by_focusing_the_canvas),
    (leave_for_another_tab, come_back_from_the_other_tab),
], ids=["click_beside_the_picture", "another_tab"])
def test_the_screen_is_kept_on_while_the_window_is_active(platform, source, leave, come_back):
    """The program holds off the screen saver while its window is active, as on the desktop: the
    page holds one screen wake lock then, none once the canvas has lost the keyboard or the tab
    is hidden, and one again when the window is back."""
    program = platform.start(source, head_script=WATCH_WAKE_LOCKS)
    platform.answer(program, START, "no")
    window = platform.wait_window(program)
    platform.wait_for_focus(window)
    held = lambda count: platform.page.evaluate(HELD_WAKE_LOCKS) == count
    wait_until(lambda: held(1), 10, "a screen wake lock while the window is active")
    leave(platform, window)
    wait_until(lambda: held(0), 10, "no wake lock once the window is left")
    come_back(platform, window)
    wait_until(lambda: held(1), 10, "a screen wake lock again with the window back")


def test_without_webgl_the_context_error_ends_with_zero(platform, source):
    """A browser without WebGL: the context cannot be made, and the program says so and ends
    as a failed window creation does, with 0; a line under the canvas says why."""
    platform.webgl = False
    program = platform.start(source)
    platform.answer(program, START, "no")
    platform.answer(program, Box("ERROR", "Can't Create A GL Rendering Context.", BOX_ERROR), "ok")
    assert platform.wait_exit(program) == 0
    assert len(program.boxes()) == 2, f"dialogs {program.boxes()}"
    # The page says what the program cannot: it needs WebGL, and how to turn it on.
    note = visible_text(platform, "#webgl-note")
    assert note is not None and "WebGL" in note and "graphics acceleration" in note \
        and "reload the page" in note, f"no visible WebGL note under the canvas: {note!r}"


# --- the page's own behaviours --------------------------------------------------------------

# Whether an element shows (checkVisibility where the engine has it).
VISIBLE = ("(element) => element !== null && (element.checkVisibility ? element.checkVisibility() "
           ": element.getClientRects().length > 0)")


def visible_text(platform, selector):
    """The text of selector where it shows, else None."""
    return platform.page.evaluate(f"const e = document.querySelector({selector!r});"
                                  f"return ({VISIBLE})(e) ? e.textContent : null;")


def centre(platform, selector):
    return platform.page.evaluate(f"const r = document.querySelector({selector!r})"
                                  ".getBoundingClientRect(); return [r.x + r.width / 2, "
                                  "r.y + r.height / 2];")


def picture_after(platform, program, window, frames):
    """The canvas after frames more frames."""
    program.wait_frames(program.frames(), f"{frames} frames", count=frames)
    return platform.screenshot(window)


# How long the view may take to start or stop walking after a key: on a loaded machine a page
# draws a few frames a second, and its screenshots may show a frame older than the last drawn.
WALK_TIMEOUT = 30


def wait_changed(platform, program, window, before, what):
    """How far the picture has changed from the one before (the view walked, the lighting
    changed), once that is more than a step of the walk (a mean difference above 1); fails when it
    does not within WALK_TIMEOUT."""
    def probe():
        moved = picture_after(platform, program, window, 2).mean_abs_difference(before)
        return moved if moved > 1.0 else None
    try:
        return wait_until(probe, WALK_TIMEOUT, what)
    except Failure:
        moved = picture_after(platform, program, window, 2).mean_abs_difference(before)
        raise AssertionError(f"{what}: the picture did not change ({moved:.2f})") from None


def wait_still(platform, program, window, what, frames=12):
    """The picture once the view has come to rest (two captures two frames apart agree), which
    it must within that many frames: the program takes a key's release before its next frame,
    and a view that turns on into the dark sky would otherwise come to rest too."""
    first = program.frames() or 0
    previous = [picture_after(platform, program, window, 2)]

    def probe():
        current = picture_after(platform, program, window, 2)
        if current.mean_abs_difference(previous[0]) < 0.01:
            return current
        if (program.frames() or 0) > first + frames:
            raise AssertionError(f"{what}: the view still moves {frames} frames on")
        previous[0] = current
        return None
    try:
        return wait_until(probe, WALK_TIMEOUT, what)
    except Failure:
        raise AssertionError(f"{what}: the view never came to rest") from None


def lose_keyboard_by_a_click_beside_the_picture(platform, program):
    x, y = platform.page.evaluate("const r = document.getElementById('keys').getBoundingClientRect();"
                                  "return [r.x + 2, r.y + 2];")
    platform.page.click(x, y)
    active = platform.page.evaluate("return document.activeElement.tagName;")
    assert active != "CANVAS", f"the click left the focus on the {active}"
    platform.keyup("t")


def lose_keyboard_to_another_tab(platform, program):
    platform.page.other_tab(True)
    wait_until(lambda: platform.page.evaluate("return document.hidden;"), 10, "the page hidden")
    platform.page.key("KeyT", False, other=True)
    platform.keyup("t")
    platform.page.other_tab(False)
    wait_until(lambda: not platform.page.evaluate("return document.hidden;"), 10, "the page shown")


@pytest.mark.parametrize("lose_keyboard", [
    lose_keyboard_by_a_click_beside_the_picture,
    pytest.param(lose_keyboard_to_another_tab, marks=pytest.mark.skip_engines(
        {"webkit": "WebKitWebDriver's new tab is a window of its own, which leaves the page "
                   "visible"})),
], ids=["click_beside_the_picture", "another_tab"])
def test_t_released_where_the_picture_lacks_the_keyboard_stops_the_walk(platform, source,
                                                                         lose_keyboard):
    """A key held in the canvas is up for the program once the canvas has lost the keyboard,
    wherever it is released: the page hears no release in another tab or program. Back in the
    picture nothing walks until T is pressed again, and then it walks."""
    program, window = platform.start_windowed(source)
    platform.wait_for_focus(window)
    platform.keydown("t")
    before = picture_after(platform, program, window, 3)
    wait_changed(platform, program, window, before, "T held in the canvas")
    lose_keyboard(platform, program)
    stopped = wait_still(platform, program, window, "T released where the canvas lacks the keyboard")
    still = picture_after(platform, program, window, 8).mean_abs_difference(stopped)
    assert still < 0.01, f"T is up but the view still moves ({still:.2f}): the release was lost"
    platform.page.evaluate(f"document.getElementById('{window}').focus(); return true;")
    back = picture_after(platform, program, window, 4)
    assert back.mean_abs_difference(stopped) < 0.01, "back in the canvas the view moves, no key held"
    platform.hold("t", 0.1)
    wait_changed(platform, program, window, back, "T pressed again")


def test_a_key_pressed_as_the_picture_gets_the_keyboard_back_reaches_the_program(platform, source):
    """The canvas gets the keyboard back and T goes down in the same moment, before the program
    looks: the press is the program's (its window has the keyboard by the time it takes it), and
    the view walks until T comes up."""
    program, window = platform.start_windowed(source)
    platform.wait_for_focus(window)
    lose_keyboard_by_a_click_beside_the_picture(platform, program)
    away = picture_after(platform, program, window, 3)
    platform.page.evaluate(f"""
        var canvas = document.getElementById('{window}');
        canvas.focus();
        var event = new KeyboardEvent('keydown', {{key: 't', code: 'KeyT', bubbles: true, cancelable: true}});
        Object.defineProperty(event, 'keyCode', {{get: function() {{ return 84; }}}});
        canvas.dispatchEvent(event);
        return document.activeElement === canvas;""")
    try:
        wait_changed(platform, program, window, away, "T pressed as the canvas got the keyboard")
    finally:
        platform.keyup("t")


def test_a_burst_of_key_events_leaves_no_key_down(platform, source):
    """Twelve thousand auto-repeats of D and then its release, all before the program looks: the
    release is not lost however full the page's queue is, and the view stops turning."""
    program, window = platform.start_windowed(source)
    platform.wait_for_focus(window)
    picture_after(platform, program, window, 3)
    platform.page.evaluate(f"""
        var canvas = document.getElementById('{window}');
        function send(type, repeat) {{
          var event = new KeyboardEvent(type, {{key: 'd', code: 'KeyD', repeat: repeat, bubbles: true,
                                               cancelable: true}});
          Object.defineProperty(event, 'keyCode', {{get: function() {{ return 68; }}}});
          canvas.dispatchEvent(event);
        }}
        send('keydown', false);
        for (var i = 0; i < 12000; ++i) send('keydown', true);
        send('keyup', false);
        return true;""")
    stopped = wait_still(platform, program, window, "D released after a burst")
    still = picture_after(platform, program, window, 8).mean_abs_difference(stopped)
    assert still < 0.01, f"D is up but the view still turns ({still:.2f}): its release was lost"


# Every status line the page shows from its first script on (recorded by a mutation observer),
# and, as each opened, every dialog with the status line under it.
WATCH_STATUS = """
window.statusHistory = [];
document.addEventListener("DOMContentLoaded", function() {
  var line = document.getElementById("status");
  if (!line) return;
  window.statusHistory.push(line.textContent);
  new MutationObserver(function() { window.statusHistory.push(line.textContent); })
    .observe(line, {childList: true, characterData: true, subtree: true});
});
["confirm", "alert"].forEach(function(name) {
  var original = window[name];
  window[name] = function(text) {
    window.statusHistory.push("[" + name + " under \\"" + document.getElementById("status").textContent + "\\"]");
    return original.call(window, text);
  };
});"""


def wait_status(program, pattern, timeout=30):
    deadline = time.monotonic() + timeout
    while True:
        state = program.state()
        if state and re.search(pattern, state["status"]):
            return state["status"]
        if time.monotonic() > deadline:
            raise Failure(f"the status never matched {pattern}: "
                          f"{program.last_state.get('status')!r}")
        time.sleep(0.05)


@pytest.mark.parametrize("missing", ["nightwalk.data", "nightwalk.js", "nightwalk.wasm"])
def test_a_file_that_cannot_load_is_named_and_nothing_claims_to_run(platform, source, missing):
    """The status line names the file and the server's answer, stays so, and never says
    "Running"; no dialog comes."""
    program = platform.start(source, missing=(missing,), head_script=WATCH_STATUS)
    program.expected_errors.append("could not be loaded")
    expected = rf"^{re.escape(missing)} could not be loaded: the server answered 404 Not Found\.$"
    status = wait_status(program, expected)
    time.sleep(1.5)
    assert program.state()["status"] == status, f"the status changed to {program.state()['status']!r}"
    history = platform.page.evaluate("return window.statusHistory;")
    assert not any("Running" in line for line in history), f"the status said Running: {history}"
    assert program.page.dialog(0) is None, "a dialog came"


@pytest.mark.platforms("chromium")
def test_a_page_opened_as_a_file_says_to_use_a_web_server(platform, source):
    """Chromium loads nothing beside a page opened as a file: the status line says so and how
    to open it, and never says "Running"."""
    program = platform.start(source, address="file://" + os.path.join(platform.build,
                                                                       "nightwalk.html"),
                             head_script=WATCH_STATUS)
    program.expected_errors.append("could not be loaded")
    status = wait_status(program, r"^nightwalk\.\w+ could not be loaded: .*Open this page through "
                                  r"a web server, for example scripts/web")
    time.sleep(1.5)
    assert program.state()["status"] == status, f"the status changed to {program.state()['status']!r}"
    history = platform.page.evaluate("return window.statusHistory;")
    assert not any("Running" in line for line in history), f"the status said Running: {history}"
    assert program.page.dialog(0) is None, "a dialog came"


@pytest.mark.parametrize("compressed", [False, True], ids=["plain", "pre_compressed"])
def test_a_slow_download_counts_its_bytes_and_says_running_only_once_it_runs(platform, source,
                                                                             compressed):
    """On a slow link the status counts the bytes of all three files up to their total, which
    stays put also where the server sends them pre-compressed (Content-Length the compressed
    size, as nginx's gzip_static does), and says "Running" only when the program runs, just
    before its question."""
    platform.server.rate = 262144
    if compressed:
        platform.server.compressed.update({"nightwalk.js", "nightwalk.wasm", "nightwalk.data"})
    program = platform.start(source, head_script=WATCH_STATUS)
    files = program.files
    total = len(files.get("nightwalk.js")) + len(files.get("nightwalk.wasm")) + \
        len(files.get("nightwalk.data"))
    platform.answer(program, START, "no")
    program.wait_frames(program.frames(), "frames after the question")
    history = platform.page.evaluate("return window.statusHistory;")
    progress = [tuple(int(n.replace(",", "")) for n in m.groups()) for m in
                (re.match(r"^Loading nightwalk: ([\d,]+) of ([\d,]+) bytes$", line) for line in history)
                if m]
    assert len(progress) >= 4, f"only {len(progress)} progress lines: {history}"
    assert all(of == total for _, of in progress) and \
        all(b[0] > a[0] for a, b in zip(progress, progress[1:])), \
        f"progress not counting up to {total}: {progress}"
    assert progress[-1][0] == total, f"the last progress line {progress[-1]}"
    question = next(i for i, line in enumerate(history) if line.startswith("[confirm"))
    assert history[question] == '[confirm under "Running"]' and \
        "Running" not in history[:question], f'"Running" not right as the question came: {history}'


TOUCH_KEYS = ["T", "F", "B", "H", "L", "F1", "Esc", "A", "D"]


@pytest.mark.skip_engines({
    "firefox": "Firefox over WebDriver BiDi reports no touch device (no touch points, no coarse "
               "pointer), so the page rightly shows no on-screen keys",
    "webkit": "WebKitWebDriver emulates no touch device"})
def test_on_a_phone_the_picture_fits_and_the_on_screen_keys_hold_and_release(platform, source):
    """A phone (touch events, 390 px wide): the picture fits the width with the drawing buffer
    still 640 x 480, and the on-screen keys press and hold as the keyboard's do."""
    platform.phone = (390, 844)
    program, window = platform.start_windowed(source)
    shown = platform.page.evaluate(f"return Array.from(document.querySelectorAll('#touch-keys button'))"
                                   f".filter({VISIBLE}).map((b) => b.textContent);")
    assert shown == TOUCH_KEYS, f"on-screen keys {shown}"
    fit = platform.page.evaluate("""
        const canvas = document.querySelector("#display canvas");
        const box = canvas.getBoundingClientRect();
        return {width: canvas.width, height: canvas.height, left: box.left, right: box.right,
                shownWidth: box.width, shownHeight: box.height, viewport: window.innerWidth,
                page: document.documentElement.scrollWidth};""")
    assert (fit["width"], fit["height"]) == (640, 480), f"drawing buffer {fit}"
    assert fit["left"] >= 0 and fit["right"] <= fit["viewport"] and fit["page"] <= fit["viewport"] \
        and fit["shownWidth"] >= fit["viewport"] / 2 \
        and abs(fit["shownHeight"] * 4 - fit["shownWidth"] * 3) < 4, \
        f"the picture does not fit the phone: {fit}"

    def key_at(label):
        return platform.page.evaluate(
            "const b = Array.from(document.querySelectorAll('#touch-keys button'))"
            f".find((e) => e.textContent === {label!r}); const r = b.getBoundingClientRect();"
            "return [r.x + r.width / 2, r.y + r.height / 2];")

    x, y = key_at("T")
    platform.page.touch(x, y, "start")
    walking = picture_after(platform, program, window, 3)
    wait_changed(platform, program, window, walking, "T held on the screen")
    platform.page.touch(x, y, "end")
    stopped = wait_still(platform, program, window, "the finger lifted from T")
    still = picture_after(platform, program, window, 8).mean_abs_difference(stopped)
    assert still < 0.01, f"the walk goes on after the finger left T ({still:.2f})"
    x, y = key_at("L")
    platform.page.touch(x, y, "start")
    program.wait_frames(program.frames(), "frames with L down", count=3)
    platform.page.touch(x, y, "end")
    wait_changed(platform, program, window, stopped, "L on the screen")
    x, y = key_at("Esc")
    platform.page.touch(x, y, "start")
    assert program.wait_exit() == 27
    platform.page.touch(x, y, "end")


@pytest.mark.skip_engines({
    "firefox": "Firefox over WebDriver BiDi reports no touch device (no touch points, no coarse "
               "pointer), so the page rightly shows no on-screen keys",
    "webkit": "WebKitWebDriver emulates no touch device"})
@pytest.mark.parametrize("viewport", [(390, 844), (844, 390)], ids=["upright", "on_its_side"])
def test_on_a_phone_picture_and_keys_fit_with_walking_and_turning_under_the_thumbs(platform,
                                                                                   source,
                                                                                   viewport):
    """A phone upright and on its side: the whole picture and every on-screen key on the screen,
    none over the picture, the walking keys (T, B, F, H) under the left thumb and the turning
    keys (A, D) under the right; on its side the picture takes most of the height."""
    platform.phone = viewport
    program, window = platform.start_windowed(source)
    layout = platform.page.evaluate(f"""
        const rect = (e) => {{ const r = e.getBoundingClientRect();
                               return {{left: r.left, top: r.top, right: r.right, bottom: r.bottom}}; }};
        return {{picture: rect(document.getElementById('{window}')),
                 keys: Array.from(document.querySelectorAll('#touch-keys button')).filter({VISIBLE})
                   .map((b) => Object.assign({{key: b.textContent}}, rect(b))),
                 width: innerWidth, height: innerHeight,
                 page: [document.documentElement.scrollWidth, document.documentElement.scrollHeight]}};""")
    width, height, picture = layout["width"], layout["height"], layout["picture"]

    def on_screen(r):
        return r["left"] >= 0 and r["top"] >= 0 and r["right"] <= width and r["bottom"] <= height

    def overlaps(a, b):
        return a["left"] < b["right"] and b["left"] < a["right"] and a["top"] < b["bottom"] and \
            b["top"] < a["bottom"]
    assert sorted(k["key"] for k in layout["keys"]) == sorted(TOUCH_KEYS), f"keys {layout['keys']}"
    assert on_screen(picture), f"the picture is not all on the {width} x {height} screen: {picture}"
    off = [k["key"] for k in layout["keys"] if not on_screen(k)]
    assert not off, f"keys off the {width} x {height} screen: {off} ({layout['keys']})"
    over = [k["key"] for k in layout["keys"] if overlaps(k, picture)]
    assert not over, f"keys over the picture: {over}"
    centre = {k["key"]: (k["left"] + k["right"]) / 2 for k in layout["keys"]}
    left = [key for key in "TBFH" if centre[key] >= width / 2]
    right = [key for key in "AD" if centre[key] <= width / 2]
    assert not left and not right, \
        f"walking keys not on the left {left}, turning keys not on the right {right}: {centre}"
    if width > height:
        shown = picture["bottom"] - picture["top"]
        assert shown >= 0.75 * height, f"on its side the picture is only {shown} of {height} px high"


def test_the_page_has_a_description_a_main_region_and_a_heading(platform, source):
    """What search engines and screen readers look for: a meta description, one <main> holding
    the picture, one <h1>, and the on-screen keys a named group."""
    program, window = platform.start_windowed(source)
    page = platform.page.evaluate(f"""
        const meta = document.querySelector('meta[name="description"]');
        const keys = document.getElementById('touch-keys');
        return {{description: meta ? meta.content : null,
                 main: document.querySelectorAll('main').length,
                 picture_in_main: document.querySelector('main #{window}') !== null,
                 headings: Array.from(document.querySelectorAll('h1')).map((h) => h.textContent),
                 keys: [keys.getAttribute('role'), keys.getAttribute('aria-label')]}};""")
    assert page["description"] and len(page["description"]) >= 50 and "nightwalk" in page["description"], \
        f"description {page['description']!r}"
    assert page["main"] == 1 and page["picture_in_main"], f"main {page}"
    assert page["headings"] == ["nightwalk"], f"headings {page['headings']}"
    assert page["keys"] == ["group", "On-screen keys"], f"on-screen keys {page['keys']}"


def test_the_status_line_is_a_polite_live_region(platform, source):
    program, window = platform.start_windowed(source)
    live = platform.page.evaluate("const e = document.getElementById('status');"
                                  "return [e.getAttribute('role'), e.getAttribute('aria-live')];")
    assert live == ["status", "polite"], f"status line {live}"


@pytest.mark.skip_engines({"webkit": "WebKitWebDriver gives no accessibility tree and cannot turn "
                                     "JavaScript off",
                           "firefox": "puppeteer's accessibility tree needs CDP, which Firefox "
                                      "does not speak"})
def test_screen_readers_hear_a_named_picture_and_browsers_without_javascript_a_message(
        platform, source):
    """What a screen reader is given: the picture as an application named as the window, with
    the key list as its description, and a status region; without JavaScript the page says
    that it needs it."""
    program, window = platform.start_windowed(source)
    nodes = platform.page.accessibility()
    assert any(n["role"] == "application" and n["name"] == TITLE and
               "walk along z" in n["description"] for n in nodes), \
        f"no named picture among {[(n['role'], n['name']) for n in nodes]}"
    assert any(n["role"] == "status" for n in nodes), "the status line is no status region"
    text = platform.page.without_script(program.address, "noscript")
    assert text is not None and "needs JavaScript" in text, \
        f"without JavaScript the page says {text!r}"


def test_a_cue_shows_while_the_picture_lacks_the_keyboard(platform, source):
    program, window = platform.start_windowed(source)
    platform.wait_for_focus(window)
    assert visible_text(platform, "#focus-cue") is None, "the cue shows while the picture has the keyboard"
    x, y = platform.page.evaluate("const r = document.getElementById('keys').getBoundingClientRect();"
                                  "return [r.x + 2, r.y + 2];")
    platform.page.click(x, y)
    cue = wait_until(lambda: visible_text(platform, "#focus-cue"), 5, "the cue to show")
    assert "click the picture to control it" in cue, f"cue after a click beside the picture: {cue!r}"
    platform.page.click(*centre(platform, f"#{window}"))
    wait_until(lambda: visible_text(platform, "#focus-cue") is None, 5, "the cue to go")


def lose_context(platform, program):
    """Loses the canvas's WebGL context as a restarted GPU process would: the page's line says
    the picture is being restored, and the program draws on meanwhile."""
    platform.page.evaluate("""
        const canvas = document.querySelector("#display canvas");
        window.lostContext = canvas.getContext("webgl").getExtension("WEBGL_lose_context");
        window.lostContext.loseContext();
        return true;""")
    wait_until(lambda: platform.page.evaluate(
        "const note = document.getElementById('context-note');"
        "return note !== null && !note.hidden && /being restored/.test(note.textContent);"),
        10, "the line that the picture is being restored")
    program.wait_frames(program.frames(), "frames while the context is lost", count=6)


def restore_context(platform, program, before, where):
    """Gives the context back: the picture returns by itself, and the line goes."""
    platform.page.evaluate("window.lostContext.restoreContext(); return true;")
    window = platform.wait_window(program)
    share = 0
    for _ in range(40):
        share = platform.capture_after_sync(window, program).share_within(before, 8)
        if share >= platform.pixel_share:
            break
    assert share >= platform.pixel_share, \
        f"{where}: after the restore only {share:.2%} of the pixels are as before"
    note = platform.page.evaluate("const n = document.getElementById('context-note');"
                                  "return [n.hidden, n.textContent];")
    assert note[0], f"{where}: the line stays after the restore: {note}"


def test_a_lost_webgl_context_is_restored_in_a_window_and_full_screen(platform, source):
    """A lost WebGL context is taken by the page and the lit picture returns by itself when the
    browser gives the context back, in a window and full screen; one that does not come back
    leaves a line saying how to reload; F1 from a lost context gives a window that draws, and
    takes the line away."""
    program, window = platform.start_windowed(source)
    platform.wait_for_focus(window)
    platform.hold("l")
    lit = platform.settle(window, program)
    lose_context(platform, program)
    restore_context(platform, program, lit, "in a window")
    platform.hold("F1")
    full = platform.wait_window(program, exclude=(window,))
    assert full == "window-2" and platform.canvas(full)["fullscreen"], \
        f"F1 made no full-screen window: {platform.canvases()}"
    in_full = platform.settle(full, program)
    lose_context(platform, program)
    wait_until(lambda: platform.page.evaluate(
        "return /Reload the page/.test(document.getElementById('context-note').textContent);"),
        15, "the line saying how to reload")
    restore_context(platform, program, in_full, "full screen")
    # F1 while the context is lost: the new window's context is its own, and the line goes (its
    # picture held against a window F1 made from a context that was not lost).
    platform.hold("F1")
    windowed = platform.wait_window(program, exclude=(window, full))
    before = platform.settle(windowed, program)
    platform.hold("F1")
    again = platform.wait_window(program, exclude=(window, full, windowed))
    platform.settle(again, program)
    lose_context(platform, program)
    platform.hold("F1")
    last = platform.wait_window(program, exclude=(window, full, windowed, again))
    share = platform.settle(last, program).share_within(before, 8)
    assert share >= platform.pixel_share, \
        f"F1 from a lost context: only {share:.2%} of the pixels as in the window before"
    note = platform.page.evaluate("const n = document.getElementById('context-note');"
                                  "return [n.hidden, n.textContent];")
    assert note[0], f"F1 from a lost context left the line: {note}"
    assert len(program.boxes()) == 1, f"dialogs {program.boxes()}"


# --- full screen, F1 and keys as a browser has them -------------------------------------------

def start_windowed_with(platform, source, head_script):
    program = platform.start(source, head_script=head_script)
    platform.answer(program, START, "no")
    window = platform.wait_window(program)
    platform.wait_for_focus(window)
    return program, window


# Every WebGL context the page makes, kept to be counted (live: not lost).
COUNT_CONTEXTS = """
window.webglContexts = [];
var originalGetContext = HTMLCanvasElement.prototype.getContext;
HTMLCanvasElement.prototype.getContext = function() {
  var context = originalGetContext.apply(this, arguments);
  if (context && window.webglContexts.indexOf(context) < 0 && /webgl/.test(arguments[0]))
    window.webglContexts.push(context);
  return context;
};"""


def test_forty_f1s_leave_one_canvas_and_one_live_webgl_context(platform, source):
    """Each F1 gives the page a new canvas and context: the old canvas goes, and its context is
    lost on purpose, so that after 40 switches the page holds one canvas and one live context, as
    the program holds one window, and Chromium never warns of too many contexts."""
    program, window = start_windowed_with(platform, source, COUNT_CONTEXTS)
    shown = [window]
    for _ in range(40):
        platform.wait_for_focus(shown[-1])
        platform.hold("F1")
        shown.append(platform.wait_window(program, exclude=tuple(shown)))
    program.wait_frames(program.frames(), "frames after 40 F1s", count=3)
    counts = platform.page.evaluate("""
        return {canvases: document.querySelectorAll("canvas").length,
                live: window.webglContexts.filter((c) => !c.isContextLost()).length,
                made: window.webglContexts.length};""")
    assert counts["made"] == 41 and counts["canvases"] == 1 and counts["live"] == 1, \
        f"after 40 F1s: {counts}"
    warned = [line for line in platform.page.console() or [] if "Too many active WebGL contexts" in line]
    assert not warned, f"the browser warned: {warned[:2]}"
    assert len(program.boxes()) == 1, f"dialogs {program.boxes()}"


def full_screen_element(platform):
    return platform.page.evaluate(
        "const e = document.fullscreenElement || document.webkitFullscreenElement;"
        "return e ? e.id : null;")


def test_full_screen_the_browser_ends_comes_back_with_the_next_f1(platform, source):
    """The browser leaves full screen by itself (its Esc, another tab: here the page's own
    exitFullscreen, which reaches the page the same way); the program's window stays as it was,
    the next F1 takes it full screen again, and the F1 after that to a window, as ever."""
    program, window = platform.start_windowed(source)
    platform.wait_for_focus(window)
    platform.hold("F1")
    full = platform.wait_window(program, exclude=(window,))
    wait_until(lambda: full_screen_element(platform) == "display", 10, "full screen")
    platform.page.evaluate("document.exitFullscreen(); return true;")
    wait_until(lambda: full_screen_element(platform) is None, 10, "full screen to end")
    program.wait_frames(program.frames(), "frames after full screen ended", count=3)
    platform.wait_for_focus(full)
    platform.hold("F1")
    wait_until(lambda: full_screen_element(platform) == "display", 10,
               "full screen again after the first F1")
    assert platform.windows() == [full], f"F1 made another window: {platform.canvases()}"
    program.wait_frames(program.frames(), "frames full screen again", count=3)
    platform.hold("F1")
    windowed = platform.wait_window(program, exclude=(window, full))
    wait_until(lambda: full_screen_element(platform) is None, 10, "full screen to end with F1")
    assert not platform.canvas(windowed)["fullscreen"], f"canvas {platform.canvas(windowed)}"
    assert len(program.boxes()) == 1, f"dialogs {program.boxes()}"


# Firefox refuses full screen to a document without the focus (as does a permissions policy):
# here the document says it lacks it, and the browser refuses.
WITHOUT_FOCUS = "document.hasFocus = () => false;"
REFUSING = """
window.refuseFullScreen = true;
var originalRequest = Element.prototype.requestFullscreen;
Element.prototype.requestFullscreen = function() {
  return window.refuseFullScreen ? Promise.reject(new TypeError("Fullscreen request denied"))
                                 : originalRequest.apply(this, arguments);
};"""


def test_full_screen_the_browser_would_refuse_is_a_display_without_the_mode(platform, source):
    """F1 in a document without the focus, where Firefox refuses full screen: the display offers
    no mode but its own, and the program offers its window (never "Can't Set The PixelFormat.");
    Yes there gives a window that draws."""
    program, window = start_windowed_with(platform, source, WITHOUT_FOCUS + REFUSING)
    platform.keydown("F1")  # the page waits in the box from the next frame on
    platform.answer(program, FALLBACK, "yes")
    platform.keyup("F1")
    windowed = platform.wait_window(program, exclude=(window,))
    program.wait_frames(program.frames(), "frames in the offered window", count=5)
    assert not platform.canvas(windowed)["fullscreen"], f"canvas {platform.canvas(windowed)}"
    assert [box["title"] for box in program.boxes()] == [START.caption, FALLBACK.caption], \
        f"dialogs {program.boxes()}"


def test_a_refused_full_screen_request_keeps_the_program_and_the_next_f1_asks_again(platform,
                                                                                  source):
    """The browser refuses a request the page expected it to grant: the program has its
    full-screen window shown in the page and draws on, with no box; once the browser grants it,
    the next F1 takes the page full screen."""
    program, window = start_windowed_with(platform, source, REFUSING)
    platform.hold("F1")
    full = platform.wait_window(program, exclude=(window,))
    program.wait_frames(program.frames(), "frames after the refusal", count=5)
    assert full_screen_element(platform) is None and len(program.boxes()) == 1, \
        f"full screen {full_screen_element(platform)}, dialogs {program.boxes()}"
    platform.page.evaluate("window.refuseFullScreen = false; return true;")
    platform.wait_for_focus(full)
    platform.hold("F1")
    wait_until(lambda: full_screen_element(platform) == "display", 10, "full screen with the next F1")
    assert platform.windows() == [full], f"canvases {platform.canvases()}"


def test_a_key_held_through_a_layout_switch_comes_up_as_the_key_it_went_down_as(platform, source):
    """The key left of W goes down under AZERTY as A (code KeyQ, keyCode 65: the view turns); the
    layout switches to QWERTY while it is held, and the same key comes up as Q (keyCode 81): the
    program's A goes up, and the view stops turning."""
    program, window = platform.start_windowed(source)
    platform.wait_for_focus(window)
    before = picture_after(platform, program, window, 3)
    send = f"""
        var canvas = document.getElementById('{window}');
        function send(type, key, keyCode) {{
          var event = new KeyboardEvent(type, {{key: key, code: 'KeyQ', bubbles: true, cancelable: true}});
          Object.defineProperty(event, 'keyCode', {{get: function() {{ return keyCode; }}}});
          canvas.dispatchEvent(event);
        }}"""
    platform.page.evaluate(send + "send('keydown', 'a', 65); return true;")
    wait_changed(platform, program, window, before, "A down (AZERTY)")
    platform.page.evaluate(send + "send('keyup', 'q', 81); return true;")
    stopped = wait_still(platform, program, window, "A released as Q under QWERTY")
    still = picture_after(platform, program, window, 8).mean_abs_difference(stopped)
    assert still < 0.01, f"the key is up but the view still turns ({still:.2f})"


def test_another_scripts_errors_leave_the_program_running(platform, source):
    """An uncaught error and an unhandled rejection of another script of the site (analytics,
    an extension) are not the program's: the picture stays, and the program draws on."""
    program, window = platform.start_windowed(source)
    program.expected_errors.append("analytics went wrong|extension went wrong")
    platform.page.evaluate("""
        setTimeout(function() { throw new Error("analytics went wrong"); }, 0);
        Promise.reject(new Error("extension went wrong"));
        return true;""")
    program.wait_frames(program.frames(), "frames after the other script's errors", count=10)
    state = program.state()
    assert not state["ended"] and state["status"] == "Running" and platform.windows() == [window], \
        f"after another script's errors: {state['status']!r}, canvases {platform.canvases()}"


# --- the page's files ------------------------------------------------------------------------

@pytest.mark.parametrize("name", ["nightwalk.js", "nightwalk.wasm", "nightwalk.data",
                                  "nightwalk-loader.js"])
def test_a_file_of_another_build_is_said_so_and_nothing_runs(platform, source, name):
    """One file from another build (a deploy half copied): the page says in one line that its
    files are of different versions and to reload, never starts the program, shows no dialog;
    every file it asked for carries the build's id."""
    program = platform.start(source, head_script=WATCH_STATUS, other_build=(name,))
    program.expected_errors.append("different versions")
    status = wait_status(program, rf"^This page's files are from different versions \({re.escape(name)} "
                                  r"is of another build of nightwalk\); reload the page\.$")
    time.sleep(1.5)
    assert program.state()["status"] == status, f"the status changed to {program.state()['status']!r}"
    history = platform.page.evaluate("return window.statusHistory;")
    assert not any("Running" in line for line in history), f"the status said Running: {history}"
    assert program.page.dialog(0) is None, "a dialog came"
    build = program.files.listing["build"]
    asked = platform.page.evaluate("return performance.getEntriesByType('resource')"
                                   ".map((e) => e.name).filter((n) => /nightwalk[.-]/.test(n) && !/test-head/.test(n));")
    unversioned = [url for url in asked if f"v={build}" not in url]
    assert asked and not unversioned, f"files asked for without the build's id: {unversioned}"


@pytest.mark.parametrize("name", ["nightwalk.data", "nightwalk.wasm", "nightwalk.js"])
def test_a_download_cut_short_is_a_failed_download_named(platform, source, name):
    """A close-delimited download (no Content-Length) that breaks off halfway looks complete to
    the browser: the page holds it against the build's size and names it as a failed download."""
    size = len(PageFiles(platform.build, source).get(name))
    platform.server.cut[name] = size // 2
    program = platform.start(source, head_script=WATCH_STATUS)
    # The browser reports the half script it could not parse, which the page then names.
    program.expected_errors += ["could not be loaded", "SyntaxError"]
    expected = (rf"^{re.escape(name)} could not be loaded: the download ended after "
                rf"{size // 2:,} of {size:,} bytes\.$")
    wait_status(program, expected)
    history = platform.page.evaluate("return window.statusHistory;")
    assert not any("Running" in line for line in history), f"the status said Running: {history}"
    assert program.page.dialog(0) is None, "a dialog came"


POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"
# Every report of the page's policy, kept to be read.
WATCH_POLICY = """
window.policyViolations = [];
document.addEventListener("securitypolicyviolation", function(event) {
  window.policyViolations.push(event.violatedDirective + " " + (event.blockedURI || "inline"));
});"""


def test_the_page_runs_under_a_strict_content_security_policy(platform, source):
    """Served with "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'" (scripts and
    styles from files only, no inline code, no eval), the page loads, asks its question and
    draws, and the browser reports nothing the policy blocked."""
    platform.server.policy = POLICY
    program = platform.start(source, head_script=WATCH_POLICY)
    platform.answer(program, START, "no")
    window = platform.wait_window(program)
    program.wait_frames(program.frames(), "frames under the policy", count=5)
    blocked = platform.page.evaluate("return window.policyViolations;")
    assert blocked == [], f"the policy blocked: {blocked}"
    colour = platform.page.evaluate("return getComputedStyle(document.body).backgroundColor;")
    assert colour == "rgb(27, 27, 31)", f"the page's style did not apply: {colour}"
