#!/usr/bin/env node
// bench/web_fps.js - the web build's frame rate in headless Chromium beside a bare WebGL page of
// the same frame, printed as result lines for bench_run.py, on two WebGL backends: SwiftShader
// (the tests' flags) and ANGLE on Mesa's llvmpipe through EGL, the closest to the native build.
//
// For each backend: one frame of the page, lighting off and on, is recorded as WebGL calls (in a
// browser of its own, as the recording slows the page); then the page runs lighting off and on
// with frames as fast as they come (?unpaced: the program yields through a message port instead
// of waiting for the browser's frame callback, as the native build under Xvfb swaps without
// waiting), by turns with bench/bare_webgl.html drawing the recorded frame of the same lighting,
// and lighting off paced by the browser. Every frame of every variant ends with a 1-pixel readPixels, so that frames queued in the
// GPU process and never drawn are not counted, and the rate is the mean over the segment (frames
// come in bursts between the browser's own work: the median interval says little).
//
//   node bench/web_fps.js --build <web build dir> [--seconds S] [--warmup FRAMES] [--pairs N]
//                         [--backends swiftshader,llvmpipe] [--record-build <web build dir>]
// --record-build takes the bare page's frames from another build (by default the measured one),
// e.g. to hold an older page against the same bare page.
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const b = require(path.join(__dirname, "..", "tests", "web", "browser.js"));

const puppeteer = require(path.join(__dirname, "..", "web", "node_modules", "puppeteer-core"));
const CHROMIUM = process.env.CHROMIUM || "/usr/bin/chromium";
const BACKENDS = {
  swiftshader: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"],
  llvmpipe: ["--use-gl=angle", "--use-angle=gl-egl", "--ignore-gpu-blocklist"],
};
const BARE_PAGE = path.join(__dirname, "bare_webgl.html");
const { PNG } = require(path.join(__dirname, "..", "web", "node_modules", "pngjs"));

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
}

async function launch(backend) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "nightwalk-bench-"));
  const args = ["--headless", ...BACKENDS[backend], "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-quic", `--user-data-dir=${profile}`];
  if (process.geteuid && process.geteuid() === 0) args.push("--no-sandbox");
  // Headless, away from the X server the native runs use: with DISPLAY set to it, the page on
  // ANGLE's EGL backend drew no frames here.
  const env = { ...process.env };
  delete env.DISPLAY;
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args, env,
                                           defaultViewport: { width: 800, height: 800 } });
  return { browser, close: async () => { await browser.close(); fs.rmSync(profile, { recursive: true, force: true }); } };
}

// Runs in the page before its scripts: every call on its WebGL context is recorded with copies of
// its arguments, objects by number; window.nwRecording.marks holds the call count at each frame's end.
function recorder() {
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
      return { a: value.constructor.name, bytes: new Uint8Array(value.buffer.slice(value.byteOffset, value.byteOffset + value.byteLength)) };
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
}

// The recording as JSON, typed arrays in base64, up to the end of the last whole frame.
function serialiseRecording() {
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
  return JSON.stringify({ attributes: rec.attributes, calls, frame: [first, end] });
}

// Per frame of the recording: calls, draws and bytes uploaded.
function frameFigures(trace) {
  const frame = trace.calls.slice(trace.frame[0], trace.frame[1]);
  const draws = frame.filter((call) => call.f === "drawArrays" || call.f === "drawElements").length;
  let bytes = 0;
  for (const call of frame) {
    if (call.f === "bufferData" || call.f === "bufferSubData") {
      const data = call.args.find((arg) => arg && arg.d);
      if (data) bytes += Math.floor(data.d.length * 3 / 4);
    }
  }
  return { calls: frame.length, draws, bytes };
}

// A page's hook at each frame's end (the page pushes the frame's time there, after its draws):
// a 1-pixel readPixels on its canvas, and the time kept while measuring.
function frameHook() {
  window.nwFrame = { times: null, waits: null, marks: 0 };
  const pixel = new Uint8Array(4);
  Module.frameTimes = {
    push(time) {
      const canvas = document.querySelector("#display canvas");
      const gl = canvas && canvas.getContext("webgl");
      const before = performance.now();
      if (gl) gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      if (window.nwFrame.waits) window.nwFrame.waits.push(performance.now() - before);
      if (window.nwRecording && window.nwRecordFrames) window.nwRecording.marks.push(window.nwRecording.calls.length);
      window.nwFrame.marks++;
      if (window.nwFrame.times) window.nwFrame.times.push(time);
    },
  };
}

// The mean frame rate over `seconds` of frames, and at least 10; and the mean time per frame
// spent waiting in the closing readPixels (the GPU process's drawing), in ms.
async function segment(page, timesOf, seconds) {
  await new Promise((wake) => setTimeout(wake, 200));  // a tab just let run again settles first
  await page.evaluate(timesOf.start);
  await new Promise((wake) => setTimeout(wake, seconds * 1000));
  await page.waitForFunction(timesOf.enough, { timeout: 120000, polling: 50 });
  const { times, waits } = await page.evaluate(timesOf.take);
  const span = (times[times.length - 1] - times[0]) / 1000;
  const wait = waits.slice(1).reduce((sum, ms) => sum + ms, 0) / (waits.length - 1);
  return { fps: (times.length - 1) / span, frames: times.length - 1, seconds: span, wait };
}

const pageTimes = {
  start: () => { window.nwFrame.times = []; window.nwFrame.waits = []; },
  enough: () => window.nwFrame.times.length >= 11,
  take: () => {
    const taken = { times: window.nwFrame.times, waits: window.nwFrame.waits };
    window.nwFrame.times = window.nwFrame.waits = null;
    return taken;
  },
};
const bareTimes = {
  start: () => { window.bare.frameTimes = []; window.bare.waits = []; },
  enough: () => window.bare.frameTimes.length >= 11,
  take: () => {
    const taken = { times: window.bare.frameTimes, waits: window.bare.waits };
    window.bare.frameTimes = window.bare.waits = null;
    return taken;
  },
};

// The page up to its first frames, lighting switched on by L when asked.
async function openPage(browser, url, query, warmup, record) {
  const page = await browser.newPage();
  if (record) await page.evaluateOnNewDocument(recorder);
  const s = new b.Session(page, url + query);
  await s.open(["dismiss"]);
  await s.waitDialogs(1);
  await s.waitFrames(2, 120000);
  await page.evaluate(frameHook);
  await s.waitFrames(warmup, 120000);
  return s;
}

async function record(browser, url, warmup) {
  const s = await openPage(browser, url, "?unpaced", warmup, true);
  const traces = {};
  for (const light of ["off", "on"]) {
    if (light === "on") {
      await s.hold("KeyL");
      await s.waitFrames(warmup, 120000);
    }
    // Two whole frames from here: the last is the one kept.
    await s.page.evaluate(() => { window.nwRecording.marks = []; window.nwRecordFrames = true; });
    await s.page.waitForFunction(() => window.nwRecording.marks.length >= 3, { timeout: 120000, polling: 20 });
    await s.page.evaluate(() => { window.nwRecordFrames = false; });
    traces[light] = { json: await s.page.evaluate(serialiseRecording), picture: await s.picture() };
  }
  await s.page.close();
  return traces;
}

// The bare page of a recorded frame, running while its tab shows.
async function openBare(browser, trace, warmup) {
  const page = await browser.newPage();
  await page.setContent(fs.readFileSync(BARE_PAGE, "utf8"));
  await page.evaluate((json) => window.startBare(JSON.parse(json)), trace.json);
  await page.waitForFunction((n) => window.bare.frames >= n, { timeout: 120000, polling: 20 }, warmup);
  const info = await page.evaluate(() => ({ calls: window.bare.calls, draws: window.bare.draws, error: window.bare.error }));
  if (info.error !== 0) throw new Error(`the bare page's frame raised WebGL error ${info.error}`);
  const canvas = await page.$("#bare");
  const png = PNG.sync.read(await canvas.screenshot({ type: "png" }));
  const agreement = b.agreement({ width: png.width, height: png.height, data: png.data }, trace.picture, 8);
  return { page, ...info, share: agreement.share };
}

// Only the tab in front runs: the page's program draws nothing while its tab is hidden (a
// minimised window), the bare page neither; so the two never share the machine, and a slow drift
// of the machine's load slows both alike over the alternation.
async function runOnly(tab) {
  await tab.page.bringToFront();
  await tab.page.waitForFunction(() => !document.hidden, { timeout: 10000, polling: 20 });
  if (tab.session) await tab.session.waitFrames(3, 120000);
}

async function main() {
  const build = path.resolve(option("--build", "build/web"));
  const seconds = Number(option("--seconds", "1"));
  const warmup = Number(option("--warmup", "20"));
  const pairs = Number(option("--pairs", "2"));
  const recordBuild = path.resolve(option("--record-build", build));
  const backends = option("--backends", Object.keys(BACKENDS).join(",")).split(",");
  for (const backend of backends) {
    const { server, url } = await b.serve(build);
    try {
      let traces;
      {
        const recorded = await b.serve(recordBuild);
        const { browser, close } = await launch(backend);
        try {
          traces = await record(browser, recorded.url, warmup);
        } finally {
          await close();
          recorded.server.close();
        }
      }
      // The L press must have switched the lighting, or "on" would measure the unlit frame again.
      const lit = b.agreement(traces.on.picture, traces.off.picture, 8);
      if (lit.share >= 0.999) throw new Error("the recorded frames with lighting off and on look the same");
      for (const light of ["off", "on"]) {
        const f = frameFigures(JSON.parse(traces[light].json));
        result("webgl_frame", { backend, light, calls: f.calls, draws: f.draws, upload_bytes: f.bytes });
      }
      const { browser, close } = await launch(backend);
      try {
        const bares = {};
        for (const light of ["off", "on"]) {
          bares[light] = await openBare(browser, traces[light], warmup);
          result("webgl_bare", { backend, light, calls: bares[light].calls, draws: bares[light].draws,
                                 picture_share: rounded(bares[light].share, 5) });
        }
        const s = await openPage(browser, url, "?unpaced", warmup, false);
        const page = { page: s.page, session: s };
        // Page and bare page by turns: page, bare, page, ... (2 * pairs + 1 segments).
        for (const light of ["off", "on"]) {
          const bare = bares[light];
          await runOnly(page);
          if (light === "on") {
            await s.hold("KeyL");
            await s.waitFrames(warmup, 120000);
          }
          for (let turn = 0; turn <= 2 * pairs; ++turn) {
            const who = turn % 2 === 0 ? page : bare;
            await runOnly(who);
            const m = await segment(who.page, who === page ? pageTimes : bareTimes, seconds);
            webSegment(backend, `${who === page ? "page" : "bare"}_${light}`, m);
          }
        }
        for (const tab of [bares.off, bares.on, page]) await tab.page.close();
        const paced = await openPage(browser, url, "", warmup, false);
        const m = await segment(paced.page, pageTimes, seconds);
        webSegment(backend, "page_paced_off", m);
      } finally {
        await close();
      }
    } finally {
      server.close();
    }
  }
}

// One result line for the runner: "NWBENCH " and a JSON object naming its figure, as the native
// programs write them (bench/result_line.h); numbers rounded to the digits the table can use.
function result(figure, fields) {
  console.log(`NWBENCH ${JSON.stringify({ figure, ...fields })}`);
}

function rounded(value, digits) {
  return Number(value.toFixed(digits));
}

function webSegment(backend, segment, m) {
  result("web", { backend, segment, mean_fps: rounded(m.fps, 3), frames: m.frames, seconds: rounded(m.seconds, 4),
                  readpixels_ms: rounded(m.wait, 3) });
}

main().catch((error) => { console.error(`bench: ${error.message}`); process.exitCode = 1; });
