#!/usr/bin/env node
// tests/web/screenshot.js - writes the README's picture of the page in headless Chromium:
// the start view (No at the start question), with the status line and the log below it.
// Needs the npm packages of web/ (scripts/setup test runs npm ci there) and Chromium.
//
//   node tests/web/screenshot.js --build build/web                 writes build/web/web-chromium.png
//   node tests/web/screenshot.js --build build/web --out docs/screenshots/web-chromium.png
"use strict";

const fs = require("fs");
const path = require("path");
let b;
try {
  b = require("./browser");
} catch (error) {
  if (error.code !== "MODULE_NOT_FOUND") throw error;
  console.error(`screenshot.js: ${error.message.split("\n")[0]}\n` +
                "The npm packages of web/ are missing: run scripts/setup test (it runs npm ci in web/) first.");
  process.exit(1);
}

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
}

async function main() {
  const build = path.resolve(option("--build", "build/web"));
  // The committed picture is replaced only when asked for with --out.
  const out = path.resolve(option("--out", path.join(build, "web-chromium.png")));
  if (!fs.existsSync(path.join(build, "nightwalk.html"))) {
    throw new Error(`${build}/nightwalk.html is missing: build the web version first (scripts/web builds it)`);
  }
  const { server, url } = await b.serve(build);
  let launched;
  try {
    launched = await b.launch();
  } catch (error) {
    server.close();   // else the open server keeps node running after the failed start
    throw error;
  }
  const { browser, close } = launched;
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 672, height: 720 });
    const s = new b.Session(page, url);
    await s.open(["dismiss"]);
    await s.waitDialogs(1);
    await s.waitFrames(10);
    fs.writeFileSync(out, await page.screenshot({ type: "png", fullPage: true }));
    console.log(`wrote ${out}`);
  } finally {
    await close();
    server.close();
  }
}

main().catch((error) => { console.error(`screenshot.js: ${error.message}`); process.exitCode = 1; });
