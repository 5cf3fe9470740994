#!/usr/bin/env node
// tests/web/page_driver.js - one browser page through puppeteer-core (Chromium over CDP, Firefox
// over WebDriver BiDi), driven line by line from tests/harness/browser.py: each request on stdin
// is a JSON object {id, cmd, ...}, each answer on stdout {id, value} or {id, error}.
//
// A page blocked in alert() or confirm() answers no script, so the dialogs are kept here as they
// come and taken with "dialog" / "answer"; "evaluate" and "screenshot" while one is open, or when
// one opens before the page has answered them, fail with "dialog open" instead of waiting.
//
//   launch {engine, executable, args, width, height, profile, prefs, phone}   the browser and one
//                               page (prefs: Firefox preferences; phone: a touch device's viewport)
//   init_script {body}          runs body first in every document the page loads
//   goto {url}                  loads url without waiting (its dialogs may come at once)
//   dialog {wait}               the oldest unanswered dialog {type, message}, or null
//   answer {accept}             answers it
//   errors, console             the page's uncaught errors, its console's lines so far
//   evaluate {body, other}      runs a function body in the page, returns its JSON value; other:
//                               in the second tab
//   key {key, down, other}      a key as puppeteer names it ("KeyT", "F1", "Escape"); other:
//                               into the second tab
//   accessibility               the accessibility tree as a list of {role, name, description}
//   without_script {url, selector}   innerText of selector in a tab without JavaScript
//   click {x, y}                a click at viewport coordinates
//   touch {x, y, phase}         one finger: "start" (down), "move", "end" (up)
//   screenshot {selector, other}   PNG of an element, base64; other: of the second tab's
//   other_tab {front}           opens (once) a second tab and brings it or the page to the front
//   other_content {html}        the second tab's document (opens the tab once, leaves it behind)
//   close
"use strict";

const path = require("path");
const readline = require("readline");

const puppeteer = require(path.join(__dirname, "..", "..", "web", "node_modules", "puppeteer-core"));

let browser = null;
let page = null;
let otherPage = null;
let touch = null;       // the finger that is down
const dialogs = [];     // {dialog, type, message}, oldest first, until answered
const dialogWatchers = [];  // called as a dialog opens
const pageErrors = [];
const consoleLines = [];

function sleep(ms) {
  return new Promise((wake) => setTimeout(wake, ms));
}

// What work() gets from the page, or "dialog open" as soon as a dialog opens first. A page busy
// in a frame runs a script sent meanwhile only after that frame, and a frame that opens a dialog
// then waits in it: the script runs once the dialog is answered, and its result goes unused.
async function unlessDialog(work) {
  if (dialogs.length) throw new Error("dialog open");
  let watcher;
  const opened = new Promise((wake) => {
    watcher = wake;
    dialogWatchers.push(wake);
  });
  try {
    const done = await Promise.race([work().then((value) => ({ value })), opened.then(() => null)]);
    if (done === null) throw new Error("dialog open");
    return done.value;
  } finally {
    dialogWatchers.splice(dialogWatchers.indexOf(watcher), 1);
  }
}

const commands = {
  async launch(request) {
    // phone: a narrow viewport of a touch device (touch events, no mouse hover, scaled pixels).
    const viewport = { width: request.width, height: request.height };
    if (request.phone) Object.assign(viewport, { isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    const options = { executablePath: request.executable, headless: true, args: request.args,
                      defaultViewport: viewport };
    if (request.engine === "firefox") {
      options.browser = "firefox";
      if (request.profile) options.userDataDir = request.profile;
      // Nothing may reach out to the network while the tests run, and nothing is left in the
      // user's home (Firefox makes its downloads folder at start).
      options.extraPrefsFirefox = { "browser.shell.checkDefaultBrowser": false, "app.update.enabled": false,
                                    "browser.download.folderList": 2,
                                    "browser.download.dir": request.profile || "",
                                    ...request.prefs };
    }
    browser = await puppeteer.launch(options);
    // A page of its own: Firefox's first tab, as puppeteer finds it, never gets the focus, and
    // Firefox grants full screen only to a focused document.
    page = await browser.newPage();
    page.on("dialog", (dialog) => {
      dialogs.push({ dialog, type: dialog.type(), message: dialog.message() });
      dialogWatchers.slice().forEach((wake) => wake());
    });
    // With the error's kind: a browser words a script that does not parse in many ways
    // ("Unexpected end of input", "Invalid or unexpected token"), all of them a SyntaxError.
    page.on("pageerror", (error) => pageErrors.push(
      error && error.name && error.message ? `${error.name}: ${error.message}` : String((error && error.message) || error)));
    page.on("console", (message) => consoleLines.push(message.text()));
    return true;
  },

  // A script run first in every document the page loads, before the document's own.
  async init_script(request) {
    await page.evaluateOnNewDocument(request.body);
    return true;
  },

  async goto(request) {
    // Not awaited: the page's first dialog may come before its load event.
    page.goto(request.url).catch((error) => console.error(`goto ${request.url}: ${error.message}`));
    return true;
  },

  async dialog(request) {
    const end = Date.now() + request.wait * 1000;
    while (dialogs.length === 0 && Date.now() < end) await sleep(20);
    return dialogs.length ? { type: dialogs[0].type, message: dialogs[0].message } : null;
  },

  async answer(request) {
    const shown = dialogs.shift();
    if (!shown) throw new Error("no dialog to answer");
    if (request.accept) await shown.dialog.accept();
    else await shown.dialog.dismiss();
    return true;
  },

  async evaluate(request) {
    // The second tab shows no dialogs (the benchmark's bare page): nothing to watch for there.
    if (request.other) return otherPage.evaluate(`(() => { ${request.body} })()`);
    return unlessDialog(() => page.evaluate(`(() => { ${request.body} })()`));
  },

  async errors() {
    return pageErrors.slice();
  },

  async console() {
    return consoleLines.slice();
  },

  // other: into the second tab (other_tab), as a key released there.
  async key(request) {
    const target = request.other ? otherPage : page;
    if (request.down) await target.keyboard.down(request.key);
    else await target.keyboard.up(request.key);
    return true;
  },

  // What a screen reader is given of the page: the accessibility tree's nodes as a flat list.
  async accessibility() {
    const nodes = [];
    const walk = (node) => {
      nodes.push({ role: node.role, name: node.name, description: node.description || "" });
      (node.children || []).forEach(walk);
    };
    walk(await page.accessibility.snapshot({ interestingOnly: false }));
    return nodes;
  },

  // The text a browser without JavaScript shows for `selector` of the page at url (another tab).
  async without_script(request) {
    const plain = await browser.newPage();
    try {
      await plain.setJavaScriptEnabled(false);
      await plain.goto(request.url);
      return await plain.$eval(request.selector, (element) => element.innerText).catch(() => null);
    } finally {
      await plain.close();
    }
  },

  async click(request) {
    await page.mouse.click(request.x, request.y);
    return true;
  },

  // One finger: phase "start" puts it down at (x, y), "move" moves it, "end" lifts it.
  async touch(request) {
    if (request.phase === "start") touch = await page.touchscreen.touchStart(request.x, request.y);
    else if (!touch) throw new Error("no finger is down");
    else if (request.phase === "move") await touch.move(request.x, request.y);
    else {
      await touch.end();
      touch = null;
    }
    return true;
  },

  async screenshot(request) {
    if (request.other) {
      const element = await otherPage.$(request.selector);
      if (!element) throw new Error(`no element ${request.selector} in the second tab`);
      return Buffer.from(await element.screenshot({ type: "png" })).toString("base64");
    }
    return unlessDialog(async () => {
      const element = await page.$(request.selector);
      if (!element) throw new Error(`no element ${request.selector}`);
      return Buffer.from(await element.screenshot({ type: "png" })).toString("base64");
    });
  },

  async other_tab(request) {
    if (!otherPage) otherPage = await browser.newPage();
    await (request.front ? otherPage : page).bringToFront();
    return true;
  },

  // The benchmark's bare page, from its text, behind the page.
  async other_content(request) {
    if (!otherPage) {
      otherPage = await browser.newPage();
      await page.bringToFront();
    }
    await otherPage.setContent(request.html);
    return true;
  },

  async close() {
    if (browser) await browser.close();
    browser = null;
    return true;
  },
};

function reply(message) {
  process.stdout.write(JSON.stringify(message) + "\n");
}

const lines = readline.createInterface({ input: process.stdin });
lines.on("line", async (line) => {
  let request;
  try {
    request = JSON.parse(line);
  } catch (error) {
    reply({ id: null, error: `not JSON: ${line}` });
    return;
  }
  try {
    const command = commands[request.cmd];
    if (!command) throw new Error(`no command ${request.cmd}`);
    const value = await command(request);
    reply({ id: request.id, value: value === undefined ? null : value });
  } catch (error) {
    reply({ id: request.id, error: String(error && error.message || error) });
  }
});
// The Python side gone (its end of stdin closed) takes the browser with it.
lines.on("close", async () => {
  try {
    if (browser) await browser.close();
  } finally {
    process.exit(0);
  }
});
