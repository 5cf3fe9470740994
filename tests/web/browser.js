// tests/web/browser.js - what the browser tests and the benchmark share: a static server for a
// web build on a loopback port, headless Chromium through puppeteer-core, the page's dialogs,
// keys held for frames, and pictures of the canvas.
"use strict";

const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");

const webDir = path.join(__dirname, "..", "..", "web");
const puppeteer = require(path.join(webDir, "node_modules", "puppeteer-core"));
const { PNG } = require(path.join(webDir, "node_modules", "pngjs"));

const CHROMIUM = process.env.CHROMIUM || "/usr/bin/chromium";
const MIME = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".css": "text/css",
};

class Failure extends Error {}

function check(condition, message) {
  if (!condition) throw new Failure(message);
}

// Serves `dir` on 127.0.0.1 at a free port. `rewrite(name, bytes)` may change a file on its way.
// `options.missing`: names answered with 404; `options.slow`: {name: milliseconds per 64 KiB}, a
// slow link for that file.
function serve(dir, rewrite = null, options = {}) {
  const missing = options.missing || [];
  const slow = options.slow || {};
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://localhost").pathname).replace(/^\/+/, "");
    const file = path.join(dir, name || "nightwalk.html");
    if (!file.startsWith(path.resolve(dir) + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    if (missing.includes(path.basename(file))) {
      response.writeHead(404, "Not Found").end();
      return;
    }
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      const body = rewrite ? rewrite(path.basename(file), bytes) : bytes;
      response.writeHead(200, { "Content-Type": MIME[path.extname(file)] || "application/octet-stream",
                                "Content-Length": body.length, "Cache-Control": "no-store" });
      const pause = slow[path.basename(file)];
      if (!pause) {
        response.end(body);
        return;
      }
      let at = 0;
      const step = () => {
        if (response.destroyed) return;
        response.write(body.subarray(at, at + 65536));
        at += 65536;
        if (at < body.length) setTimeout(step, pause);
        else response.end();
      };
      step();
    });
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/nightwalk.html` }));
  });
}

// Headless Chromium with SwiftShader's WebGL and a profile of its own. The sandbox needs a
// user without root's rights, so only root goes without it.
async function launch(extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "nightwalk-chromium-"));
  const args = [...extraArgs, "--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-quic", `--user-data-dir=${profile}`];
  if (process.geteuid && process.geteuid() === 0) args.push("--no-sandbox");
  let browser;
  try {
    browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args,
                                       defaultViewport: { width: 800, height: 800 } });
  } catch (error) {
    fs.rmSync(profile, { recursive: true, force: true });
    throw error;
  }
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// A page of the build with its dialogs answered from a script: each entry is "accept" or
// "dismiss"; a dialog beyond the script fails the session.
class Session {
  constructor(page, url) {
    this.page = page;
    this.url = url;
    this.dialogs = [];     // {type, message}
    this.answers = [];
    this.errors = [];
    this.waiters = [];
    page.on("dialog", (dialog) => this.onDialog(dialog));
    page.on("pageerror", (error) => {
      // exit() ends the program by throwing ExitStatus out of the browser's callback.
      if (!/ExitStatus/.test(String(error.message))) this.errors.push(String(error.message));
    });
  }

  async onDialog(dialog) {
    this.dialogs.push({ type: dialog.type(), message: dialog.message() });
    const answer = this.answers.shift();
    this.waiters.splice(0).forEach((wake) => wake());
    if (answer === "accept") await dialog.accept();
    else await dialog.dismiss();
    if (answer === undefined) this.errors.push(`unexpected dialog: ${JSON.stringify(dialog.message())}`);
  }

  async open(answers) {
    this.answers = answers.slice();
    await this.page.goto(this.url);
  }

  async waitDialogs(count, timeout = 20000) {
    const end = Date.now() + timeout;
    while (this.dialogs.length < count) {
      check(Date.now() < end, `only ${this.dialogs.length} of ${count} dialogs came: ${JSON.stringify(this.dialogs)}`);
      await new Promise((wake) => { this.waiters.push(wake); setTimeout(wake, 100); });
    }
  }

  async frames() {
    return this.page.evaluate(() => (typeof Module === "object" && Module.framesPresented) | 0);
  }

  // Waits until `count` more frames have been presented.
  async waitFrames(count, timeout = 30000) {
    const start = await this.frames();
    await this.page.waitForFunction((target) => (Module.framesPresented | 0) >= target,
                                    { timeout, polling: 20 }, start + count);
  }

  // Holds a key for `frames` frames: the program looks at its key table once a frame, so a key
  // released before the next frame would never be seen down.
  async hold(key, frames = 3) {
    await this.page.keyboard.down(key);
    await this.waitFrames(frames);
    await this.page.keyboard.up(key);
    await this.waitFrames(2);
  }

  async canvases() {
    return this.page.evaluate(() => Array.from(document.querySelectorAll("#display canvas")).map((canvas) => {
      const box = canvas.getBoundingClientRect();
      return { id: canvas.id, width: canvas.width, height: canvas.height, shownWidth: box.width,
               shownHeight: box.height, hidden: canvas.hidden, focused: document.activeElement === canvas };
    }));
  }

  async status() {
    return this.page.$eval("#status", (element) => element.textContent);
  }

  async log() {
    return this.page.$eval("#log", (element) => element.textContent);
  }

  async waitEnded(timeout = 20000) {
    const end = Date.now() + timeout;
    for (;;) {
      const ended = await this.page.evaluate(() => document.body.dataset.ended === "yes");
      if (ended) return this.status();
      check(Date.now() < end, `the program did not end: status ${JSON.stringify(await this.status())}, ` +
                              `dialogs ${JSON.stringify(this.dialogs)}`);
      await new Promise((wake) => setTimeout(wake, 50));
    }
  }

  // The canvas as the page shows it, after a fresh frame.
  async picture() {
    await this.waitFrames(2);
    const canvas = await this.page.$("#display canvas");
    check(canvas !== null, "no canvas to look at");
    return decodePng(await canvas.screenshot({ type: "png" }));
  }
}

function decodePng(bytes) {
  const png = PNG.sync.read(Buffer.from(bytes));
  return { width: png.width, height: png.height, data: png.data };  // RGBA
}

function loadPng(file) {
  return decodePng(fs.readFileSync(file));
}

// Share of pixels whose channels all lie within `levels` of the other picture's, and the mean
// difference over all channels.
function agreement(a, b, levels) {
  check(a.width === b.width && a.height === b.height, `pictures of ${a.width}x${a.height} and ${b.width}x${b.height}`);
  let within = 0, total = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    let worst = 0;
    for (let c = 0; c < 3; ++c) {
      const difference = Math.abs(a.data[i + c] - b.data[i + c]);
      total += difference;
      if (difference > worst) worst = difference;
    }
    if (worst <= levels) ++within;
  }
  const pixels = a.width * a.height;
  return { share: within / pixels, mean: total / (pixels * 3) };
}

// The lowest row of the central columns where more than half the pixels show anything: the
// ground's edge nearest to the eye (nothing lies nearer at the start).
function groundNearEdge(image, threshold = 8) {
  const x0 = Math.floor(image.width / 3), x1 = Math.floor((2 * image.width) / 3);
  for (let y = image.height - 1; y >= 0; --y) {
    let lit = 0;
    for (let x = x0; x < x1; ++x) {
      const i = (y * image.width + x) * 4;
      if (Math.max(image.data[i], image.data[i + 1], image.data[i + 2]) > threshold) ++lit;
    }
    if (lit / (x1 - x0) > 0.5) return y;
  }
  return -1;
}

module.exports = { Failure, check, serve, launch, Session, loadPng, agreement, groundNearEdge };
