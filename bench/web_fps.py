#!/usr/bin/env python3
"""The web build's frame rate in headless Chromium beside a bare WebGL page of the same frame,
printed as result lines for bench_run.py, on two WebGL backends: SwiftShader (the browser tests')
and ANGLE on Mesa's llvmpipe through EGL, the closest to the native build. The browser, the
server of the page's files and Chromium's flags are the browser tests' (tests/harness/browser.py
and its page driver, tests/web/page_driver.js); the bare page is the driver's second tab.

For each backend: one frame of the page, lighting off and on, is recorded as WebGL calls (in a
browser of its own, as the recording slows the page); then the page runs lighting off and on
with frames as fast as they come (?unpaced: the program yields through a message port instead
of waiting for the browser's frame callback, as the native build under Xvfb swaps without
waiting), by turns with bench/bare_webgl.html drawing the recorded frame of the same lighting,
and lighting off paced by the browser. Only the tab in front draws (the page's program draws
nothing in a hidden tab, as in a minimised window; the bare page neither): each segment counts
the frames the other tab drew meanwhile, which must be none. Every frame of every variant ends
with a 1-pixel readPixels, so that frames queued in the GPU process and never drawn are not
counted, and the rate is the mean over the segment (frames come in bursts between the browser's
own work: the median interval says little).

  python3 bench/web_fps.py --build <web build dir> [--seconds S] [--warmup FRAMES] [--pairs N]
                           [--backends swiftshader,llvmpipe] [--record-build <web build dir>]
--record-build takes the bare page's frames from another build (by default the measured one),
e.g. to hold an older page against the same bare page.
"""

import argparse
import base64
import io
import json
import os
import sys
import tempfile
import time

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests"))
from harness import browser, platforms  # noqa: E402
from harness.pictures import Picture  # noqa: E402
from harness.xdisplay import Failure, wait_until  # noqa: E402

BACKENDS = {"swiftshader": browser.ChromiumPlatform.webgl_args,
            "llvmpipe": ("--use-gl=angle", "--use-angle=gl-egl", "--ignore-gpu-blocklist")}
BARE_PAGE = os.path.join(HERE, "bare_webgl.html")
SLOW = 120.0    # frames come slowly on a loaded machine, the first after a wasm compile

# Runs in the page before its scripts: every call on its WebGL context is recorded with copies
# of its arguments, objects by number; window.nwRecording.marks holds the call count at each
# frame's end.
RECORDER = """(function() {
  const rec = { calls: [], marks: [], attributes: null };
  window.nwRecording = rec;
  const ids = new WeakMap();
  let next = 1;
  const idOf = (object) => {
    if (!ids.has(object)) ids.set(object, next++);
    return ids.get(object);
  };
  const kinds = [WebGLBuffer, WebGLTexture, WebGLProgram, WebGLShader, WebGLFramebuffer, WebGLRenderbuffer,
                 WebGLUniformLocation];
  const isObject = (value) => kinds.some((kind) => value instanceof kind);
  const copy = (value) => {
    if (value === undefined) return null;
    if (value === null || typeof value !== "object") return value;
    if (ArrayBuffer.isView(value))
      return { a: value.constructor.name,
               bytes: new Uint8Array(value.buffer.slice(value.byteOffset, value.byteOffset + value.byteLength)) };
    if (Array.isArray(value)) return value.map(copy);
    if (isObject(value)) return { o: idOf(value) };
    return null;
  };
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function(type, attributes) {
    const gl = getContext.call(this, type, attributes);
    if (!gl || gl.nwRecorded || !(gl instanceof WebGLRenderingContext)) return gl;
    gl.nwRecorded = true;
    rec.attributes = attributes || {};
    for (const name of Object.getOwnPropertyNames(WebGLRenderingContext.prototype)) {
      const descriptor = Object.getOwnPropertyDescriptor(WebGLRenderingContext.prototype, name);
      if (typeof descriptor.value !== "function" || name === "constructor") continue;
      const original = descriptor.value;
      gl[name] = function(...args) {
        const result = original.apply(gl, args);
        const call = { f: name, args: args.map(copy) };
        if (result !== null && typeof result === "object" && isObject(result)) call.r = idOf(result);
        rec.calls.push(call);
        return result;
      };
    }
    return gl;
  };
})();"""

# The recording as JSON, typed arrays in base64, up to the end of the last whole frame.
SERIALISE = """
  const rec = window.nwRecording;
  const end = rec.marks[rec.marks.length - 1], first = rec.marks[rec.marks.length - 2];
  const base64 = (bytes) => {
    let text = "";
    for (let i = 0; i < bytes.length; i += 32768) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
    return btoa(text);
  };
  const plain = (value) => {
    if (value === null || typeof value !== "object") return value;
    if (Array.isArray(value)) return value.map(plain);
    if (value.bytes) return { a: value.a, d: base64(value.bytes) };
    return value;
  };
  const calls = rec.calls.slice(0, end).map((call) => ({ f: call.f, args: plain(call.args), r: call.r }));
  return JSON.stringify({ attributes: rec.attributes, calls, frame: [first, end] });"""

# The page's hook at each frame's end (the program pushes the frame's time there, after its
# draws): a 1-pixel readPixels on its canvas, and the time kept while measuring.
FRAME_HOOK = """
  window.nwFrame = { times: null, waits: null };
  const pixel = new Uint8Array(4);
  Module.frameTimes = {
    push(time) {
      const canvas = document.querySelector("#display canvas");
      const gl = canvas && canvas.getContext("webgl");
      const before = performance.now();
      if (gl) gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      if (window.nwFrame.waits) window.nwFrame.waits.push(performance.now() - before);
      if (window.nwRecording && window.nwRecordFrames) window.nwRecording.marks.push(window.nwRecording.calls.length);
      if (window.nwFrame.times) window.nwFrame.times.push(time);
    },
  };
  return true;"""

# Each tab's frame times and readPixels waits ("start", "count", "take"), and its frames drawn.
TIMES = {
    "page": {"start": "window.nwFrame.times = []; window.nwFrame.waits = []; return true;",
             "count": "return window.nwFrame.times.length;",
             "take": """const taken = { times: window.nwFrame.times, waits: window.nwFrame.waits };
                        window.nwFrame.times = window.nwFrame.waits = null;
                        return taken;""",
             "frames": 'return (typeof Module === "object" && Module.framesPresented) | 0;'},
    "bare": {"start": "window.bare.frameTimes = []; window.bare.waits = []; return true;",
             "count": "return window.bare.frameTimes.length;",
             "take": """const taken = { times: window.bare.frameTimes, waits: window.bare.waits };
                        window.bare.frameTimes = window.bare.waits = null;
                        return taken;""",
             "frames": "return window.bare ? window.bare.frames : 0;"},
}


class BenchChromium(browser.ChromiumPlatform):
    """The browser tests' Chromium on one WebGL backend, in the benchmark's environment: Mesa's
    llvmpipe with as many threads as the native figures have (the tests give it two), and no
    X display (with DISPLAY set, the page on ANGLE's EGL backend drew no frames here)."""

    def __init__(self, backend, build, tmp):
        self.webgl_args = BACKENDS[backend]
        super().__init__("800x800x24", tmp)
        self.build = build

    def environment(self):
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        return env


class Tabs:
    """The page (the driver's page) and the bare page (its second tab) of one browser."""

    def __init__(self, program):
        self.program = program
        self.driver = program.page
        self.tabs = ["page"]

    def evaluate(self, who, body):
        return self.driver.call("evaluate", timeout=SLOW, body=body, other=who == "bare")

    def frames(self, who):
        return self.evaluate(who, TIMES[who]["frames"])

    def run_only(self, who):
        """Brings one tab to the front, where it alone draws, and lets it draw a few frames."""
        self.driver.other_tab(who == "bare")
        wait_until(lambda: self.evaluate(who, "return !document.hidden;"), SLOW, f"the {who} tab in front")
        shown = self.frames(who)
        wait_until(lambda: self.frames(who) >= shown + 3, SLOW, f"frames of the {who} tab in front")

    def segment(self, who, seconds):
        """Mean fps over `seconds` of frames of one tab (at least 10), its mean wait per frame in the
        closing readPixels (the GPU process's drawing), in ms, and the frames the other tab drew."""
        others = [tab for tab in self.tabs if tab != who]
        time.sleep(0.2)     # a tab just let run again settles first
        others_before = [self.frames(tab) for tab in others]
        self.evaluate(who, TIMES[who]["start"])
        time.sleep(seconds)
        wait_until(lambda: self.evaluate(who, TIMES[who]["count"]) >= 11, SLOW, f"ten frames of the {who} tab")
        taken = self.evaluate(who, TIMES[who]["take"])
        other_frames = sum(self.frames(tab) - before for tab, before in zip(others, others_before))
        times, waits = taken["times"], taken["waits"]
        span = (times[-1] - times[0]) / 1000
        return {"fps": (len(times) - 1) / span, "frames": len(times) - 1, "seconds": span,
                "wait": sum(waits[1:]) / (len(waits) - 1), "other_frames": other_frames}

    def open_bare(self, trace, warmup):
        """The bare page of a recorded frame in the second tab, drawn until warm; its picture's
        share of pixels within 8 levels of the page's."""
        with open(BARE_PAGE) as page:
            self.driver.call("other_content", timeout=SLOW, html=page.read())
        if "bare" not in self.tabs:
            self.tabs.append("bare")
        self.evaluate("bare", f"window.startBare(JSON.parse({json.dumps(trace['json'])})); return true;")
        self.run_only("bare")
        wait_until(lambda: self.frames("bare") >= warmup, SLOW, "the bare page's warm-up")
        info = self.evaluate("bare", "return { calls: window.bare.calls, draws: window.bare.draws, "
                                     "error: window.bare.error };")
        if info["error"] != 0:
            raise Failure(f"the bare page's frame raised WebGL error {info['error']}")
        png = base64.b64decode(self.driver.call("screenshot", selector="#bare", other=True))
        with Image.open(io.BytesIO(png)) as image:
            picture = Picture(image.convert("RGB"))
        return dict(info, share=picture.share_within(trace["picture"], 8))


def open_page(platform, query, warmup, head_script=None):
    """The page up to its warm frames, No answered at the start question."""
    program = platform.start(ROOT, query=query, head_script=head_script)
    platform.answer(program, platforms.START, "no")
    program.wait_frames(0, "the page's first frames", count=2, timeout=SLOW)
    program.page.evaluate(FRAME_HOOK)
    program.wait_frames(program.frames(), "the page's warm-up", count=warmup, timeout=SLOW)
    return program


def record(platform, warmup):
    """One frame's WebGL calls and picture, lighting off and on, from a browser of its own."""
    program = open_page(platform, "?unpaced", warmup, RECORDER)
    window = platform.wait_window(program)
    traces = {}
    for light in ("off", "on"):
        if light == "on":
            platform.hold("l")
            program.wait_frames(program.frames(), "frames after L", count=warmup, timeout=SLOW)
        # Two whole frames from here: the last is the one kept.
        program.page.evaluate("window.nwRecording.marks = []; window.nwRecordFrames = true; return true;")
        wait_until(lambda: program.page.evaluate("return window.nwRecording.marks.length >= 3;"), SLOW,
                   "three recorded frames")
        program.page.evaluate("window.nwRecordFrames = false; return true;")
        traces[light] = {"json": program.page.call("evaluate", timeout=SLOW, body=SERIALISE),
                         "picture": platform.capture_after_sync(window, program)}
    program.kill()
    return traces


def frame_figures(trace):
    """Per frame of a recording: calls, draws and bytes uploaded."""
    frame = trace["calls"][trace["frame"][0]:trace["frame"][1]]
    draws = sum(call["f"] in ("drawArrays", "drawElements") for call in frame)
    uploaded = 0
    for call in frame:
        if call["f"] in ("bufferData", "bufferSubData"):
            uploaded += sum(len(base64.b64decode(arg["d"])) for arg in call["args"]
                            if isinstance(arg, dict) and "d" in arg)
    return {"calls": len(frame), "draws": draws, "upload_bytes": uploaded}


def result(figure, **fields):
    """One result line for the runner, as the native programs write them (bench/result_line.h)."""
    print("NWBENCH " + json.dumps(dict(figure=figure, **fields)), flush=True)


def web_segment(backend, segment, m):
    result("web", backend=backend, segment=segment, mean_fps=round(m["fps"], 3), frames=m["frames"],
           seconds=round(m["seconds"], 4), readpixels_ms=round(m["wait"], 3), other_frames=m["other_frames"])


def measure(backend, build, record_build, seconds, warmup, pairs, tmp):
    platform = BenchChromium(backend, record_build, tmp)
    try:
        traces = record(platform, warmup)
        # The L press must have switched the lighting, or "on" would measure the unlit frame again.
        if traces["on"]["picture"].share_within(traces["off"]["picture"], 8) >= 0.999:
            raise Failure("the recorded frames with lighting off and on look the same")
        for light in ("off", "on"):
            result("webgl_frame", backend=backend, light=light, **frame_figures(json.loads(traces[light]["json"])))
        platform.build = build
        program = open_page(platform, "?unpaced", warmup)
        tabs = Tabs(program)
        # Page and bare page by turns: page, bare, page, ... (2 * pairs + 1 segments).
        for light in ("off", "on"):
            bare = tabs.open_bare(traces[light], warmup)
            result("webgl_bare", backend=backend, light=light, calls=bare["calls"], draws=bare["draws"],
                   picture_share=round(bare["share"], 5))
            tabs.run_only("page")
            if light == "on":
                platform.hold("l")
                program.wait_frames(program.frames(), "frames after L", count=warmup, timeout=SLOW)
            for turn in range(2 * pairs + 1):
                who = "bare" if turn % 2 else "page"
                tabs.run_only(who)
                web_segment(backend, f"{who}_{light}", tabs.segment(who, seconds))
        program.kill()
        paced = open_page(platform, "", warmup)
        web_segment(backend, "page_paced_off", Tabs(paced).segment("page", seconds))
    finally:
        platform.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/web")
    parser.add_argument("--seconds", type=float, default=1.0)
    parser.add_argument("--warmup", type=int, default=20)
    parser.add_argument("--pairs", type=int, default=2)
    parser.add_argument("--backends", default=",".join(BACKENDS))
    parser.add_argument("--record-build")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    record_build = os.path.abspath(args.record_build or args.build)
    with tempfile.TemporaryDirectory(prefix="nwbench-web.") as tmp:
        for backend in args.backends.split(","):
            measure(backend, build, record_build, args.seconds, args.warmup, args.pairs, tmp)


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"bench: {failure}", file=sys.stderr)
        sys.exit(1)
