#!/usr/bin/env node
// tests/web/web_tests.js - end-to-end tests of the web build in headless Chromium: the page is
// served on a loopback port and used as a person would, answering its dialogs, pressing keys and
// looking at the canvas.
//
//   node tests/web/web_tests.js --build build/web [--root .] [test ...]
//   node tests/web/web_tests.js --list
//
// CTest runs them through pytest (tests/web/test_browser.py), one pytest test each.
"use strict";

const path = require("path");
const b = require("./browser");
const { check } = b;

const TITLE = "Varnick's OpenGL Framework";
const START_QUESTION = "Start FullScreen?\n\nWould You Like To Run In Fullscreen Mode?";
const FALLBACK_QUESTION =
  "Orvo GL\n\nThe Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?";
// The native build's start view and the browser's differ where two rasterisers part ways: edges
// of polygons a pixel apart (SwiftShader against llvmpipe), texels at the ends of a filtering
// step, per-vertex lighting rounded in another order. Measured: 99.8 % of the pixels within 8
// levels. The test also holds the lit picture against the unlit reference, which must fail
// this limit: it tells a change of state from rasterising differences.
const LEVELS = 8;
const SHARE = 0.99;

const tests = {};

async function withPage(args, body, rewrite = null, browserArgs = [], serveOptions = {}) {
  const { server, url } = await b.serve(args.build, rewrite, serveOptions);
  // The server goes on every path: an open one keeps node running after a failed launch.
  try {
    const { browser, close } = await b.launch(browserArgs);
    try {
      const page = await browser.newPage();
      const session = new b.Session(page, url);
      await body(session, browser);
      check(session.errors.length === 0, `page errors: ${session.errors.join("; ")}`);
    } finally {
      await close();
    }
  } finally {
    server.close();
  }
}

// No at the start question: a 640 x 480 window in the page.
async function startWindowed(s) {
  await s.open(["dismiss"]);
  await s.waitDialogs(1);
  await s.waitFrames(5);
}

tests.start_question_no_gives_a_640x480_canvas_titled_as_the_window = async (args) => {
  await withPage(args, async (s) => {
    await startWindowed(s);
    check(s.dialogs[0].type === "confirm" && s.dialogs[0].message === START_QUESTION,
          `start question ${JSON.stringify(s.dialogs[0])}`);
    const canvases = await s.canvases();
    check(canvases.length === 1, `canvases ${JSON.stringify(canvases)}`);
    const c = canvases[0];
    check(c.width === 640 && c.height === 480 && c.shownWidth === 640 && c.shownHeight === 480,
          `canvas ${c.width}x${c.height} shown as ${c.shownWidth}x${c.shownHeight}`);
    check(!c.hidden && c.focused, `canvas hidden ${c.hidden}, focused ${c.focused}`);
    const touchKeys = await s.page.$$eval("#touch-keys button", (buttons) => buttons.filter((button) => button.checkVisibility()).length);
    check(touchKeys === 0, `${touchKeys} on-screen keys on a desktop without touch`);
    const title = await s.page.title();
    check(title === TITLE, `page title ${JSON.stringify(title)}`);
    const fullscreen = await s.page.evaluate(() => document.fullscreenElement !== null);
    check(!fullscreen, "No at the start question still went full screen");
    check(s.dialogs.length === 1, `dialogs after No: ${JSON.stringify(s.dialogs)}`);
    // Standard output: each image's width and height, in the page's log.
    const lines = (await s.log()).trim().split("\n");
    check(lines.length === 8 && lines[0] === "Width of data/wall.bmp: 256" && lines[7] === "Height of data/light3.bmp: 256",
          `log ${JSON.stringify(lines)}`);
  });
};

// Yes at the start question: the page has no user gesture to go full screen with, so the display
// offers no such mode and the program asks its own question; Yes there gives the window.
tests.start_question_yes_without_a_gesture_asks_for_a_window_instead = async (args) => {
  await withPage(args, async (s) => {
    await s.open(["accept", "accept"]);
    await s.waitDialogs(2);
    check(s.dialogs[1].type === "confirm" && s.dialogs[1].message === FALLBACK_QUESTION,
          `second dialog ${JSON.stringify(s.dialogs[1])}`);
    await s.waitFrames(5);
    const canvases = await s.canvases();
    check(canvases.length === 1 && canvases[0].shownWidth === 640, `canvases ${JSON.stringify(canvases)}`);
    const fullscreen = await s.page.evaluate(() => document.fullscreenElement !== null);
    check(!fullscreen, "the page went full screen without a gesture");
  });
};

tests.declining_the_window_fallback_ends_with_zero = async (args) => {
  await withPage(args, async (s) => {
    await s.open(["accept", "dismiss", "accept"]);
    const status = await s.waitEnded();
    check(s.dialogs.length === 3 && s.dialogs[2].type === "alert" &&
          s.dialogs[2].message === "ERROR\n\nProgram Will Now Close.", `dialogs ${JSON.stringify(s.dialogs)}`);
    check(status === "nightwalk has ended with exit status 0", `status ${JSON.stringify(status)}`);
    check((await s.canvases()).length === 0, "a canvas is left after the end");
  });
};

tests.start_view_matches_the_native_build_and_l_toggles_lighting = async (args) => {
  await withPage(args, async (s) => {
    await startWindowed(s);
    const unlit = await s.picture();
    const shots = path.join(args.root, "docs", "screenshots");
    const nativeUnlit = b.loadPng(path.join(shots, "start-unlit.png"));
    const nativeLit = b.loadPng(path.join(shots, "start-lit.png"));
    const start = b.agreement(unlit, nativeUnlit, LEVELS);
    console.log(`unlit start view against the native build: ${(start.share * 100).toFixed(2)} % of pixels ` +
                `within ${LEVELS} levels, mean difference ${start.mean.toFixed(2)}`);
    check(start.share >= SHARE, `only ${(start.share * 100).toFixed(2)} % of the pixels agree with the native build`);

    await s.hold("KeyL");
    const lit = await s.picture();
    const changed = b.agreement(lit, unlit, 0);
    check(changed.mean > 1.0, `L changed the picture by only ${changed.mean.toFixed(2)} on average`);
    const litAgreement = b.agreement(lit, nativeLit, LEVELS);
    console.log(`lit start view against the native build: ${(litAgreement.share * 100).toFixed(2)} % of pixels ` +
                `within ${LEVELS} levels, mean difference ${litAgreement.mean.toFixed(2)}`);
    check(litAgreement.share >= SHARE, `only ${(litAgreement.share * 100).toFixed(2)} % of the lit pixels agree`);
    const crossed = b.agreement(lit, nativeUnlit, LEVELS);
    console.log(`lit view against the native unlit view: ${(crossed.share * 100).toFixed(2)} % within ${LEVELS} levels`);
    check(crossed.share < SHARE, "the lit picture passes for the unlit one: the limit tells nothing apart");

    await s.hold("KeyL");
    const back = b.agreement(await s.picture(), unlit, 0);
    check(back.mean < 0.01, `L again left a picture ${back.mean.toFixed(2)} from the unlit one`);
  });
};

// At the start angle T walks towards the ground's near edge, which comes down the picture.
tests.t_moves_the_near_edge_of_the_ground_down = async (args) => {
  await withPage(args, async (s) => {
    await startWindowed(s);
    const edges = [b.groundNearEdge(await s.picture())];
    for (let i = 0; i < 30 && edges[edges.length - 1] < edges[0] + 15; ++i) {
      await s.hold("KeyT", 4);
      edges.push(b.groundNearEdge(await s.picture()));
    }
    console.log(`near edge rows while T was held: ${edges.join(" ")}`);
    check(edges.every((edge, i) => i === 0 || edge >= edges[i - 1]), `the near edge went up: ${edges}`);
    check(edges[edges.length - 1] >= edges[0] + 15, `the near edge moved only from ${edges[0]} to ${edges[edges.length - 1]}`);
  });
};

// A key press is a user gesture, and headless Chromium grants full screen after one: F1 puts the
// page's display full screen with a new canvas scaled to it, F1 again returns to a window. (The
// refusal without a gesture is the start question's test above.)
tests.f1_switches_to_full_screen_and_back = async (args) => {
  await withPage(args, async (s) => {
    await startWindowed(s);
    await s.hold("F1");
    await s.waitFrames(5);
    const fullscreen = await s.page.evaluate(() => document.fullscreenElement && document.fullscreenElement.id);
    check(fullscreen === "display", `after F1 the page is not full screen (${fullscreen}); dialogs ${JSON.stringify(s.dialogs)}`);
    let canvases = await s.canvases();
    check(canvases.length === 1 && canvases[0].id === "window-2" && canvases[0].width === 640 && canvases[0].height === 480,
          `after F1 the window was not made anew: ${JSON.stringify(canvases)}`);
    const screen = await s.page.evaluate(() => [window.innerWidth, window.innerHeight]);
    check(canvases[0].shownWidth === screen[0] && canvases[0].shownHeight === screen[1],
          `the full-screen canvas shows as ${canvases[0].shownWidth}x${canvases[0].shownHeight} on ${screen}`);
    await s.hold("F1");
    await s.waitFrames(5);
    canvases = await s.canvases();
    const after = await s.page.evaluate(() => document.fullscreenElement !== null);
    check(!after && canvases.length === 1 && canvases[0].id === "window-3" && canvases[0].shownWidth === 640,
          `after F1 again: full screen ${after}, canvases ${JSON.stringify(canvases)}`);
    check(s.dialogs.length === 1, `dialogs ${JSON.stringify(s.dialogs)}`);
  });
};

// T held while F1 replaces the canvas keeps walking in the new one, and its release there stops it:
// the keyboard is nowhere for a moment during the switch, and no key may get lost in it.
tests.t_held_across_f1_keeps_walking_and_stops_on_release = async (args) => {
  await withPage(args, async (s) => {
    await startWindowed(s);
    await s.page.keyboard.down("KeyT");
    await s.waitFrames(3);
    await s.hold("F1");
    await s.waitFrames(5);
    const canvases = await s.canvases();
    check(canvases.length === 1 && canvases[0].id === "window-2", `F1 made no new window: ${JSON.stringify(canvases)}`);
    const first = await s.picture();
    await s.waitFrames(8);
    const walked = b.agreement(await s.picture(), first, 0);
    check(walked.mean > 1.0, `T held across F1 moved the view by only ${walked.mean.toFixed(2)}`);
    await s.page.keyboard.up("KeyT");
    await s.waitFrames(3);
    const stopped = await s.picture();
    await s.waitFrames(8);
    const still = b.agreement(await s.picture(), stopped, 0);
    check(still.mean < 0.01, `after T's release the view still moves (${still.mean.toFixed(2)}): the release was lost`);
  });
};

// While the canvas has the focus F1 and Esc are the program's alone (the browser's default action is
// prevented), other keys keep theirs; with the focus elsewhere in the page, keys are not the program's.
tests.keys_reach_the_program_only_from_its_canvas = async (args) => {
  await withPage(args, async (s) => {
    await startWindowed(s);
    await s.page.evaluate(() => {
      window.seenKeys = [];
      window.addEventListener("keydown", (event) => window.seenKeys.push([event.code, event.defaultPrevented]));
    });
    const focused = await s.page.evaluate(() => {
      const log = document.getElementById("log");
      log.tabIndex = 0;
      log.focus();
      return document.activeElement.id;
    });
    check(focused === "log", `the log did not take the focus (${focused})`);
    await s.hold("F1");
    await s.waitFrames(5);
    check((await s.canvases())[0].id === "window-1", "F1 outside the canvas switched the display mode");
    await s.page.focus("#window-1");
    await s.hold("KeyL");
    await s.hold("F1");
    await s.waitFrames(5);
    const seen = await s.page.evaluate(() => window.seenKeys);
    check(JSON.stringify(seen) === JSON.stringify([["F1", false], ["KeyL", false], ["F1", true]]),
          `keys as the page saw them (code, default prevented): ${JSON.stringify(seen)}`);
    check((await s.canvases())[0].id === "window-2", "F1 in the canvas did not switch");
  });
};

// A hidden tab is a minimised window: no frame is drawn until the tab shows again.
tests.hidden_tab_draws_nothing_until_shown = async (args) => {
  await withPage(args, async (s, browser) => {
    await startWindowed(s);
    const other = await browser.newPage();
    await other.bringToFront();
    await s.page.waitForFunction(() => document.hidden, { timeout: 10000 });
    await new Promise((wake) => setTimeout(wake, 500));
    const hiddenStart = await s.frames();
    await new Promise((wake) => setTimeout(wake, 1500));
    const hiddenEnd = await s.frames();
    check(hiddenEnd === hiddenStart, `${hiddenEnd - hiddenStart} frames were drawn in a hidden tab`);
    await s.page.bringToFront();
    await s.waitFrames(5);
  });
};

tests.escape_ends_and_the_page_shows_the_status = async (args) => {
  await withPage(args, async (s) => {
    await startWindowed(s);
    await s.page.keyboard.down("Escape");
    const status = await s.waitEnded();
    // Esc ends the loop with the last message taken, Esc's WM_KEYDOWN (VK_ESCAPE, 27).
    check(status === "nightwalk has ended with exit status 27", `status ${JSON.stringify(status)}`);
    check((await s.canvases()).length === 0, "the canvas is still there");
    await s.page.keyboard.up("Escape");
  });
};

// The images travel in nightwalk.data; the server leaves boden.bmp out of its file list.
tests.missing_boden_prints_file_not_found_and_ends_with_one = async (args) => {
  const hide = (name, bytes) =>
    name === "nightwalk.js" ? Buffer.from(bytes.toString("latin1").replace('"/data/boden.bmp"', '"/data/hidden.bmp"'), "latin1") : bytes;
  await withPage(args, async (s) => {
    await s.open(["dismiss"]);
    const status = await s.waitEnded();
    const lines = (await s.log()).trim().split("\n");
    check(JSON.stringify(lines) === JSON.stringify(["Width of data/wall.bmp: 256", "Height of data/wall.bmp: 256",
                                                     "File Not Found : data/boden.bmp"]),
          `log ${JSON.stringify(lines)}`);
    check(status === "nightwalk has ended with exit status 1", `status ${JSON.stringify(status)}`);
  }, hide);
};

// A browser without WebGL: the context cannot be made, and the program says so and ends as a
// failed window creation does, with 0.
tests.without_webgl_the_context_error_ends_with_zero = async (args) => {
  await withPage(args, async (s) => {
    await s.open(["dismiss", "accept"]);
    const status = await s.waitEnded();
    check(s.dialogs.length === 2 && s.dialogs[1].type === "alert" &&
          s.dialogs[1].message === "ERROR\n\nCan't Create A GL Rendering Context.", `dialogs ${JSON.stringify(s.dialogs)}`);
    check(status === "nightwalk has ended with exit status 0", `status ${JSON.stringify(status)}`);
    // The page says what the program cannot: it needs WebGL, and how to get it.
    const note = await s.page.$eval("#webgl-note", (element) => element.checkVisibility() ? element.textContent : null)
      .catch(() => null);
    check(note !== null && /WebGL/.test(note) && /graphics acceleration/.test(note) && /reload the page/.test(note),
          `no visible WebGL note under the canvas: ${JSON.stringify(note)}`);
  }, null, ["--disable-webgl"]);
};

// A key held in the canvas is up for the program once the canvas has lost the keyboard, wherever
// it is released: the page hears no release that happens in another tab or program.
const KEY_LOSSES = {
  // A click on the page beside the picture, then the release there.
  click_beside_the_picture: async (s) => {
    const box = await s.page.$eval("#keys", (element) => { const r = element.getBoundingClientRect(); return [r.x, r.y]; });
    await s.page.mouse.click(box[0] + 2, box[1] + 2);
    const active = await s.page.evaluate(() => document.activeElement.tagName);
    check(active !== "CANVAS", `the click left the focus on the ${active}`);
    await s.page.keyboard.up("KeyT");
    await s.waitFrames(3);
  },
  // Another tab in front, the release there, then back.
  another_tab: async (s, browser) => {
    const other = await browser.newPage();
    await other.bringToFront();
    await s.page.waitForFunction(() => document.hidden, { timeout: 10000 });
    await other.keyboard.up("KeyT");
    await s.page.keyboard.up("KeyT");
    await s.page.bringToFront();
    await s.page.waitForFunction(() => !document.hidden, { timeout: 10000 });
    await s.waitFrames(3);
  },
};
for (const [name, loseKeyboard] of Object.entries(KEY_LOSSES)) {
  tests[`t_released_after_${name}_stops_the_walk`] = async (args) => {
    await withPage(args, async (s, browser) => {
      await startWindowed(s);
      await s.page.keyboard.down("KeyT");
      await s.waitFrames(3);
      const before = await s.picture();
      await s.waitFrames(4);
      check(b.agreement(await s.picture(), before, 0).mean > 1.0, "T held in the canvas did not walk");
      await loseKeyboard(s, browser);
      const stopped = await s.picture();
      await s.waitFrames(8);
      const still = b.agreement(await s.picture(), stopped, 0);
      check(still.mean < 0.01, `T is up but the view still moves (${still.mean.toFixed(2)}): the release was lost`);
      // The picture takes the keyboard again, and T walks again.
      await s.page.focus("#display canvas");
      await s.waitFrames(4);
      const back = await s.picture();
      check(b.agreement(back, stopped, 0).mean < 0.01, "back in the canvas the view moves with no key held");
      await s.hold("KeyT", 4);
      check(b.agreement(await s.picture(), back, 0).mean > 1.0, "T pressed again did not walk");
    });
  };
}

// Every status line the page shows from its first script on (recorded a moment late, by a mutation
// observer), and, as it opened, each dialog with the status line under it.
async function watchStatus(page) {
  await page.evaluateOnNewDocument(() => {
    window.statusHistory = [];
    const watch = () => {
      const line = document.getElementById("status");
      if (!line) return;
      window.statusHistory.push(line.textContent);
      new MutationObserver(() => window.statusHistory.push(line.textContent))
        .observe(line, { childList: true, characterData: true, subtree: true });
    };
    document.addEventListener("DOMContentLoaded", watch);
    for (const name of ["confirm", "alert"]) {
      const original = window[name];
      window[name] = function(text) {
        window.statusHistory.push(`[${name} under "${document.getElementById("status").textContent}"]`);
        return original.call(window, text);
      };
    }
  });
}

async function waitStatus(s, pattern, timeout = 20000) {
  try {
    await s.page.waitForFunction((source) => new RegExp(source).test(document.getElementById("status").textContent),
                                 { timeout, polling: 50 }, pattern.source);
  } catch (error) {
    throw new b.Failure(`the status never matched ${pattern}: ${JSON.stringify(await s.status())}`);
  }
  return s.status();
}

// A page that cannot load names the file and why, and never claims to run.
const LOAD_FAILURES = {
  missing_data: { missing: ["nightwalk.data"], expect: /^nightwalk\.data could not be loaded: the server answered 404 Not Found\.$/ },
  missing_script: { missing: ["nightwalk.js"], expect: /^nightwalk\.js could not be loaded: the server answered 404 Not Found\.$/ },
  missing_wasm: { missing: ["nightwalk.wasm"], expect: /^nightwalk\.wasm could not be loaded: the server answered 404 Not Found\.$/ },
  opened_as_a_file: { file: true, expect: /^nightwalk\.\w+ could not be loaded: .*Open this page through a web server, for example scripts\/web/ },
};
for (const [name, failure] of Object.entries(LOAD_FAILURES)) {
  tests[`loading_fails_${name}_and_the_status_says_why`] = async (args) => {
    await withPage(args, async (s) => {
      await watchStatus(s.page);
      s.answers = [];
      if (failure.file) await s.page.goto("file://" + path.join(args.build, "nightwalk.html"));
      else await s.open([]);
      const status = await waitStatus(s, failure.expect);
      await new Promise((wake) => setTimeout(wake, 1500));
      check((await s.status()) === status, `the status changed to ${JSON.stringify(await s.status())}`);
      const history = await s.page.evaluate(() => window.statusHistory);
      check(!history.some((line) => /Running/.test(line)), `the status said Running: ${JSON.stringify(history)}`);
      check(s.dialogs.length === 0, `dialogs ${JSON.stringify(s.dialogs)}`);
      s.errors = s.errors.filter((error) => !/could not be loaded/.test(error));
    }, null, [], { missing: failure.missing || [] });
  };
}

// On a slow link the status counts the bytes of all three files and says "Running" only when the
// program runs, just before its question.
tests.a_slow_download_shows_its_progress_and_running_only_once_it_runs = async (args) => {
  const fs = require("fs");
  const total = ["nightwalk.js", "nightwalk.wasm", "nightwalk.data"]
    .reduce((sum, name) => sum + fs.statSync(path.join(args.build, name)).size, 0);
  await withPage(args, async (s) => {
    await watchStatus(s.page);
    await s.open(["dismiss"]);
    await s.waitDialogs(1, 40000);
    await s.waitFrames(3);
    const history = await s.page.evaluate(() => window.statusHistory);
    const progress = history.map((line) => /^Loading nightwalk: ([\d,]+) of ([\d,]+) bytes$/.exec(line))
      .filter((match) => match).map((match) => [Number(match[1].replace(/,/g, "")), Number(match[2].replace(/,/g, ""))]);
    check(progress.length >= 4, `only ${progress.length} progress lines: ${JSON.stringify(history)}`);
    check(progress.every(([loaded, of], i) => of === total && (i === 0 || loaded > progress[i - 1][0])),
          `progress not counting up to ${total}: ${JSON.stringify(progress)}`);
    check(progress[progress.length - 1][0] === total, `the last progress line ${progress[progress.length - 1]}`);
    const question = history.findIndex((line) => line.startsWith("[confirm"));
    check(history[question] === '[confirm under "Running"]' &&
          history.slice(0, question).every((line) => line !== "Running"),
          `"Running" not right as the question came: ${JSON.stringify(history)}`);
  }, null, [], { slow: { "nightwalk.data": 250 } });
};

// A phone: touch events, a narrow viewport. The picture fits its width with the drawing buffer
// still 640 x 480, and the on-screen keys press and hold as the keyboard's keys do.
const PHONE = {
  viewport: { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: false },
  userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36",
};
const TOUCH_KEYS = ["T", "B", "L", "H", "F", "F1", "A", "D", "Esc"];

async function touchKey(s, label) {
  const button = await s.page.evaluateHandle((text) =>
    Array.from(document.querySelectorAll("#touch-keys button")).find((element) => element.textContent === text), label);
  const box = await button.boundingBox();
  check(box !== null, `no on-screen key ${label}`);
  return s.page.touchscreen.touchStart(box.x + box.width / 2, box.y + box.height / 2);
}

tests.on_a_phone_the_picture_fits_and_the_on_screen_keys_hold_and_release = async (args) => {
  await withPage(args, async (s) => {
    await s.page.emulate(PHONE);
    await startWindowed(s);
    const shown = await s.page.evaluate(() => Array.from(document.querySelectorAll("#touch-keys button"))
      .filter((button) => button.checkVisibility()).map((button) => button.textContent));
    check(JSON.stringify(shown) === JSON.stringify(TOUCH_KEYS), `on-screen keys ${JSON.stringify(shown)}`);
    const fit = await s.page.evaluate(() => {
      const canvas = document.querySelector("#display canvas");
      const box = canvas.getBoundingClientRect();
      return { width: canvas.width, height: canvas.height, left: box.left, right: box.right, shownWidth: box.width,
               shownHeight: box.height, viewport: window.innerWidth, page: document.documentElement.scrollWidth };
    });
    check(fit.width === 640 && fit.height === 480, `drawing buffer ${fit.width}x${fit.height}`);
    check(fit.left >= 0 && fit.right <= fit.viewport && fit.page <= fit.viewport && fit.shownWidth >= fit.viewport / 2 &&
          Math.abs(fit.shownHeight * 4 - fit.shownWidth * 3) < 4, `the picture does not fit the phone: ${JSON.stringify(fit)}`);

    // T held on the screen walks on while it is held, and stops when the finger lifts.
    const finger = await touchKey(s, "T");
    await s.waitFrames(3);
    const walking = await s.picture();
    await s.waitFrames(4);
    check(b.agreement(await s.picture(), walking, 0).mean > 1.0, "T held on the screen does not walk on");
    await finger.end();
    await s.waitFrames(3);
    const stopped = await s.picture();
    await s.waitFrames(8);
    check(b.agreement(await s.picture(), stopped, 0).mean < 0.01, "the walk goes on after the finger left T");

    const light = await touchKey(s, "L");
    await s.waitFrames(3);
    await light.end();
    check(b.agreement(await s.picture(), stopped, 0).mean > 1.0, "L on the screen did not change the lighting");
    const escape = await touchKey(s, "Esc");
    const status = await s.waitEnded();
    await escape.end();
    check(status === "nightwalk has ended with exit status 27", `status ${JSON.stringify(status)}`);
  });
};

// What a screen reader hears of the page (a named picture, a status line it announces), and the
// page without JavaScript. (Both through Chromium's DevTools protocol.)
tests.the_page_speaks_to_screen_readers_and_to_browsers_without_javascript = async (args) => {
  await withPage(args, async (s, browser) => {
    await startWindowed(s);
    const tree = await s.page.accessibility.snapshot({ interestingOnly: false });
    const nodes = [];
    const walk = (node) => { nodes.push(node); (node.children || []).forEach(walk); };
    walk(tree);
    check(nodes.some((node) => node.role === "application" && node.name === TITLE && /walk along z/.test(node.description || "")),
          `no named picture among ${JSON.stringify(nodes.map((node) => [node.role, node.name]))}`);
    check(nodes.some((node) => node.role === "status"), "the status line is no status region");
    const live = await s.page.$eval("#status", (element) => [element.getAttribute("role"), element.getAttribute("aria-live")]);
    check(live[0] === "status" && live[1] === "polite", `status line ${JSON.stringify(live)}`);
    const plain = await browser.newPage();
    await plain.setJavaScriptEnabled(false);
    await plain.goto(s.url);
    const text = await plain.$eval("noscript", (element) => element.innerText).catch(() => null);
    check(text !== null && /needs JavaScript/.test(text), `without JavaScript the page says ${JSON.stringify(text)}`);
    await plain.close();
  });
};

// A cue says where to click while the picture lacks the keyboard.
tests.a_cue_shows_while_the_picture_lacks_the_keyboard = async (args) => {
  await withPage(args, async (s) => {
    await startWindowed(s);

    const cue = () => s.page.$eval("#focus-cue", (element) => element.checkVisibility() ? element.textContent : null)
      .catch(() => "(no cue element)");
    check((await cue()) === null, `the cue shows while the picture has the keyboard: ${await cue()}`);
    const keys = await s.page.$eval("#keys", (element) => { const r = element.getBoundingClientRect(); return [r.x, r.y]; });
    await s.page.mouse.click(keys[0] + 2, keys[1] + 2);
    await s.page.waitForFunction(() => document.getElementById("focus-cue").checkVisibility(), { timeout: 5000 })
      .catch(() => {});
    const shown = await cue();
    check(typeof shown === "string" && /click the picture to control it/.test(shown), `cue after a click beside the picture: ${shown}`);
    await s.page.click("#display canvas");
    await s.page.waitForFunction(() => !document.getElementById("focus-cue").checkVisibility(), { timeout: 5000 })
      .catch(() => {});
    check((await cue()) === null, "the cue stays after a click on the picture");
  });
};

// A lost WebGL context (the GPU process restarted; WEBGL_lose_context does the same) is taken by
// the page: a line says the picture is being restored, and when the browser gives the context
// back the lit picture returns by itself, in a window and full screen. A context that does not
// come back leaves a line saying how to start again; F1 from a lost context gives a window that
// draws, and takes the line away.
async function loseContext(s) {
  await s.page.evaluate(() => {
    const canvas = document.querySelector("#display canvas");
    window.lostContext = canvas.getContext("webgl").getExtension("WEBGL_lose_context");
    window.lostContext.loseContext();
  });
  await s.page.waitForFunction(() => {
    const note = document.getElementById("context-note");
    return note && !note.hidden && /being restored/.test(note.textContent);
  }, { timeout: 10000, polling: 50 });
  const running = await s.frames();
  await s.page.waitForFunction((seen) => Module.framesPresented > seen + 5, { timeout: 10000, polling: 50 }, running);
}

async function restoreContext(s, before, where) {
  await s.page.evaluate(() => window.lostContext.restoreContext());
  let got = null;
  for (let i = 0; i < 40; ++i) {
    got = b.agreement(await s.picture(), before, LEVELS);
    if (got.share >= SHARE) break;
  }
  check(got.share >= SHARE, `${where}: after the restore only ${(got.share * 100).toFixed(2)} % of the pixels are as before`);
  const note = await s.page.$eval("#context-note", (element) => [element.hidden, element.textContent]);
  check(note[0], `${where}: the line stays after the restore: ${JSON.stringify(note)}`);
}

tests.lost_webgl_context_is_restored_in_a_window_and_full_screen = async (args) => {
  await withPage(args, async (s) => {
    await startWindowed(s);
    await s.hold("KeyL");
    await s.waitFrames(3);
    const lit = await s.picture();
    await loseContext(s);
    await restoreContext(s, lit, "in a window");
    await s.hold("F1");
    await s.waitFrames(5);
    const canvases = await s.canvases();
    check(canvases.length === 1 && canvases[0].id === "window-2", `F1 made no full-screen window: ${JSON.stringify(canvases)}`);
    const full = await s.picture();
    await loseContext(s);
    await s.page.waitForFunction(() => /Reload the page/.test(document.getElementById("context-note").textContent),
                                 { timeout: 15000, polling: 100 });
    await restoreContext(s, full, "full screen");
    // F1 while the context is lost: the new window's context is its own, and the line goes. (Its
    // picture is held against a window that F1 made from a context that was not lost.)
    await s.hold("F1");
    await s.waitFrames(5);
    const windowed = await s.picture();
    await s.hold("F1");
    await s.waitFrames(5);
    await loseContext(s);
    await s.hold("F1");
    await s.waitFrames(5);
    const back = b.agreement(await s.picture(), windowed, LEVELS);
    check(back.share >= SHARE, `F1 from a lost context: only ${(back.share * 100).toFixed(2)} % of the pixels as in the window before`);
    const note = await s.page.$eval("#context-note", (element) => [element.hidden, element.textContent]);
    check(note[0], `F1 from a lost context left the line: ${JSON.stringify(note)}`);
    check(s.dialogs.length === 1, `dialogs ${JSON.stringify(s.dialogs)}`);
  });
};

async function main() {
  const args = { build: null, root: path.join(__dirname, "..", ".."), names: [] };
  const argv = process.argv.slice(2);
  if (argv.includes("--list")) {
    console.log(Object.keys(tests).join("\n"));
    return;
  }
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === "--build") args.build = path.resolve(argv[++i]);
    else if (argv[i] === "--root") args.root = path.resolve(argv[++i]);
    else args.names.push(argv[i]);
  }
  if (!args.build) throw new Error("give --build <web build directory>");
  const names = args.names.length ? args.names : Object.keys(tests);
  let failed = 0;
  for (const name of names) {
    if (!tests[name]) throw new Error(`no test ${name}`);
    const started = Date.now();
    try {
      await tests[name](args);
      console.log(`PASS ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    } catch (error) {
      ++failed;
      console.log(`FAIL ${name}: ${error instanceof b.Failure ? error.message : error.stack}`);
    }
  }
  process.exitCode = failed ? 1 : 0;
}

// Nothing here may outlive a hung browser.
setTimeout(() => { console.log("FAIL: the tests did not end within 300 s"); process.exit(1); }, 300000).unref();
main().catch((error) => { console.log(error.stack); process.exitCode = 1; });
