#!/usr/bin/env node
// tests/web/screenshot.js - writes the README's picture of the page in headless Chromium:
// the start view (No at the start question), with the status line and the log below it.
//
//   node tests/web/screenshot.js --build build/web [--out docs/screenshots/web-chromium.png]
"use strict";

const fs = require("fs");
const path = require("path");
const b = require("./browser");

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
}

async function main() {
  const build = path.resolve(option("--build", "build/web"));
  const out = path.resolve(option("--out", path.join(__dirname, "..", "..", "docs", "screenshots", "web-chromium.png")));
  const { server, url } = await b.serve(build);
  const { browser, close } = await b.launch();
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

main().catch((error) => { console.error(error.stack); process.exitCode = 1; });
