#!/usr/bin/env node
// bench/web_fps.js - the web build's frame rate in headless Chromium, printed as NWBENCH lines
// for bench_run.py: lighting off and on with frames as fast as they come (?unpaced: the
// program yields through a message port instead of waiting for the browser's frame callback,
// as the native build under Xvfb swaps without waiting), and lighting off paced by the browser.
//
//   node bench/web_fps.js --build <web build dir> [--seconds S] [--warmup FRAMES]
"use strict";

const path = require("path");
const b = require(path.join(__dirname, "..", "tests", "web", "browser.js"));

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
}

// One segment: `seconds` of frames, and at least 10, after `warmup` more, by the page's own clock.
async function measure(s, label, seconds, warmup) {
  await s.waitFrames(warmup, 120000);
  await s.page.evaluate(() => { Module.frameTimes = []; });
  await new Promise((wake) => setTimeout(wake, seconds * 1000));
  await s.page.waitForFunction(() => Module.frameTimes.length >= 11, { timeout: 120000, polling: 50 });
  const times = await s.page.evaluate(() => { const t = Module.frameTimes; Module.frameTimes = null; return t; });
  const intervals = times.slice(1).map((t, i) => t - times[i]).sort((x, y) => x - y);
  const span = (times[times.length - 1] - times[0]) / 1000;
  const mean = (times.length - 1) / span;
  const median = 1000 / intervals[Math.floor(intervals.length / 2)];
  // The renderer's CPU time is not visible from here.
  console.log(`NWBENCH fps ${label} ${mean.toFixed(3)} median_fps ${median.toFixed(3)} thread_ms 0 process_ms 0 ` +
              `frames ${times.length - 1} seconds ${span.toFixed(4)}`);
}

async function main() {
  const build = path.resolve(option("--build", "build/web"));
  const seconds = Number(option("--seconds", "1"));
  const warmup = Number(option("--warmup", "20"));
  for (const [query, segments] of [["?unpaced", ["web_off", "web_on"]], ["", ["web_paced_off"]]]) {
    const { server, url } = await b.serve(build);
    const { browser, close } = await b.launch();
    try {
      const s = new b.Session(await browser.newPage(), url + query);
      await s.open(["dismiss"]);
      await s.waitDialogs(1);
      for (const label of segments) {
        if (label === "web_on") await s.hold("KeyL");
        await measure(s, label, seconds, warmup);
      }
    } finally {
      await close();
      server.close();
    }
  }
}

main().catch((error) => { console.error(`bench: ${error.message}`); process.exitCode = 1; });
