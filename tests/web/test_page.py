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

import time

import pytest

from harness.platforms import BOX_ERROR, START, TITLE, Box
from harness.xdisplay import wait_until

pytestmark = pytest.mark.platforms("browsers")


def test_no_shows_one_focused_640x480_canvas_under_the_window_title(platform, source):
    """The window of No at the start question: one canvas, shown at its drawing buffer's
    size, with the keyboard focus, in a page titled as the window and not full screen; the
    images' lines in the page's log; no further dialog."""
    program, window = platform.start_windowed(source)
    program.wait_frames(program.frames(), "frames in the window", count=5)
    canvases = platform.canvases()
    assert len(canvases) == 1, f"canvases {canvases}"
    c = canvases[0]
    assert (c["width"], c["height"], c["shownWidth"], c["shownHeight"]) == (640, 480, 640, 480), \
        f"canvas {c}"
    assert not c["hidden"] and c["focused"] and not c["fullscreen"], f"canvas {c}"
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
@pytest.mark.fails_on({"firefox": "in a hidden tab the program goes on drawing about one frame "
                                  "a second (Firefox's rate for a hidden page's timers)"})
def test_a_hidden_tab_draws_nothing_until_shown(platform, source):
    """A hidden tab is a minimised window: no frame is drawn until the tab shows again."""
    program, window = platform.start_windowed(source)
    program.wait_frames(program.frames(), "frames in the window")
    platform.page.other_tab(True)
    wait_until(lambda: platform.page.evaluate("return document.hidden;"), 10,
               "the page to be hidden behind the other tab")
    time.sleep(0.5)
    hidden_start = program.frames()
    time.sleep(1.5)
    hidden_end = program.frames()
    assert hidden_end == hidden_start, f"{hidden_end - hidden_start} frames drawn in a hidden tab"
    platform.page.other_tab(False)
    program.wait_frames(program.frames(), "frames after the tab shows again", count=5)


@pytest.mark.fails_on({"webkit": "without WebGL the page stops at the name WebGLRenderingContext, "
                                 "which WebKit then leaves undefined"})
def test_without_webgl_the_context_error_ends_with_zero(platform, source):
    """A browser without WebGL: the context cannot be made, and the program says so and ends
    as a failed window creation does, with 0."""
    platform.webgl = False
    program = platform.start(source)
    platform.answer(program, START, "no")
    platform.answer(program, Box("ERROR", "Can't Create A GL Rendering Context.", BOX_ERROR), "ok")
    assert platform.wait_exit(program) == 0
    assert len(program.boxes()) == 2, f"dialogs {program.boxes()}"
