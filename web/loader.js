// web/loader.js - the page's own code (nightwalk-loader.js in the build, which puts the build's id
// first): it loads the program's three files, checks that they are this build's, starts the
// program, and shows what the program cannot (its end, the keyboard's whereabouts, the on-screen
// keys). A file of its own: the page allows no inline script, so that a site may serve it under
// "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'".
/* global nightwalkLoaderBuild */

// A browser with WebGL switched off may lack its very names (WebKit does), which the GL set-up
// tests a context against; a stand-in lets that test answer "no context", so the program can say
// so itself.
if (typeof WebGLRenderingContext === "undefined") window.WebGLRenderingContext = function WebGLRenderingContext() {};

var Module;

(function() {
  var log = document.getElementById("log");
  var statusLine = document.getElementById("status");
  var focusCue = document.getElementById("focus-cue");
  var listing = JSON.parse(document.getElementById("nightwalk-files").textContent);
  var MARK = "nightwalk-build";
  var TRAILER = MARK.length + 16;

  function showLine(text) {
    console.log(text);
    log.textContent += text + "\n";
    log.scrollTop = log.scrollHeight;
  }
  // The program has ended: its windows go with it, as a process's windows do.
  function showEnd(text) {
    statusLine.textContent = text;
    document.body.dataset.ended = "yes";
    document.querySelectorAll("#display canvas").forEach(function(canvas) { canvas.remove(); });
    focusCue.hidden = true;
  }
  // exit() throws ExitStatus to leave the page's callbacks, which is no fault.
  function isExit(what) {
    return (what && what.name === "ExitStatus") || /ExitStatus/.test(String(what));
  }
  // Only the program's own faults end it: an error thrown in its files (the JavaScript, the wasm,
  // this loader), not one of another script of the site or of an extension.
  var ownFiles = ["nightwalk.js", "nightwalk.wasm", "nightwalk-loader.js", "wasm-function["];
  function fromProgram(where) {
    var text = String(where || "");
    return ownFiles.some(function(name) { return text.indexOf(name) >= 0; });
  }
  function showFault(what) {
    if (!isExit(what) && document.body.dataset.ended !== "yes")
      showEnd("nightwalk has stopped abnormally: " + what);
  }
  var started = false;  // the program's code runs
  window.addEventListener("error", function(event) {
    var error = event.error;
    if (isExit(error) || isExit(event.message)) return;
    // The program's JavaScript that breaks before the program starts came in broken: the loader
    // names it (below).
    if (!started && String(event.filename).indexOf("nightwalk.js") >= 0) return;
    if (fromProgram(event.filename) || (error && fromProgram(error.stack))) showFault(event.message);
  });
  window.addEventListener("unhandledrejection", function(event) {
    var reason = event.reason;
    if (isExit(reason)) return;
    if (reason && fromProgram(reason.stack)) showFault(reason);
  });

  // The keyboard is the program's only while one of its canvases has the focus in a page that has
  // it; otherwise the line under the picture says where to click.
  function programCanvas() {
    return document.querySelector("#display canvas:not([hidden])");
  }
  function updateFocusCue() {
    var canvas = programCanvas();
    var active = document.activeElement;
    var owned = active && active.tagName === "CANVAS" && active.parentNode && active.parentNode.id === "display";
    focusCue.hidden = !canvas || document.body.dataset.ended === "yes" || (owned && document.hasFocus());
  }
  ["focusin", "focusout"].forEach(function(type) {
    document.addEventListener(type, function() { setTimeout(updateFocusCue, 0); }, true);
  });
  window.addEventListener("blur", function() { setTimeout(updateFocusCue, 0); });
  window.addEventListener("focus", function() { setTimeout(updateFocusCue, 0); });
  focusCue.addEventListener("click", function() {
    var canvas = programCanvas();
    if (canvas) canvas.focus({preventScroll: true});
  });

  // On a touch device the keys are on the screen: each goes down while a finger is on it and up
  // when the finger leaves the screen, as a key of the keyboard held as long. The picture takes
  // the keyboard first, as a click on it would.
  var touchKeys = document.getElementById("touch-keys");
  if (navigator.maxTouchPoints > 0 || window.matchMedia("(pointer: coarse)").matches) {
    touchKeys.hidden = false;
    document.body.classList.add("touch");
  }
  touchKeys.querySelectorAll("button").forEach(function(button) {
    var vk = parseInt(button.dataset.vk, 10);
    var pointer = null;
    function press(event) {
      event.preventDefault();  // keeps the focus on the picture
      if (pointer !== null || typeof Module._web_page_key !== "function") return;
      pointer = event.pointerId;
      if (button.setPointerCapture) button.setPointerCapture(pointer);
      button.classList.add("pressed");
      var canvas = programCanvas();
      if (canvas && document.activeElement !== canvas) canvas.focus({preventScroll: true});
      Module._web_page_key(vk, 1);
    }
    function release(event) {
      if (pointer === null || event.pointerId !== pointer) return;
      pointer = null;
      button.classList.remove("pressed");
      if (typeof Module._web_page_key === "function") Module._web_page_key(vk, 0);
    }
    button.addEventListener("pointerdown", press);
    button.addEventListener("pointerup", release);
    button.addEventListener("pointercancel", release);
    button.addEventListener("lostpointercapture", release);
    ["mousedown", "touchstart", "contextmenu"].forEach(function(type) {
      button.addEventListener(type, function(event) { event.preventDefault(); }, {passive: false});
    });
  });

  // ---- The program's files ----

  var build = listing.build;
  var failed = false;
  function grouped(number) {
    return String(number).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
  }
  function fail(text) {
    if (failed) return;
    failed = true;
    showEnd(text);
  }
  function failFile(name, why) {
    if (location.protocol === "file:")
      why = "a page opened as a file may not load the files beside it. Open this page through a web server, " +
            "for example scripts/web in nightwalk's source folder";
    fail(name + " could not be loaded: " + why + ".");
  }
  function failVersions(name) {
    fail("This page's files are from different versions (" + name + " is of another build of nightwalk); " +
         "reload the page.");
  }
  // Every file is asked for by the build's id, so that a new build never comes from the cache of an old one.
  function address(name) {
    return new URL(name + "?v=" + build, document.baseURI).href;
  }
  if (typeof nightwalkLoaderBuild === "undefined" || nightwalkLoaderBuild !== build) {
    failVersions("nightwalk-loader.js");
    return;
  }

  // The sizes are the build's, so the total holds whatever the server says of its (perhaps
  // compressed) transfer; shown in steps of a tenth, so a screen reader is not flooded with numbers.
  var sizes = listing.sizes;
  var total = sizes["nightwalk.js"] + sizes["nightwalk.wasm"] + sizes["nightwalk.data"];
  var loaded = {"nightwalk.js": 0, "nightwalk.wasm": 0, "nightwalk.data": 0};
  var shownStep = -1;
  function showProgress() {
    var sum = loaded["nightwalk.js"] + loaded["nightwalk.wasm"] + loaded["nightwalk.data"];
    var step = Math.floor((10 * sum) / total);
    if (failed || step === shownStep) return;
    shownStep = step;
    statusLine.textContent = "Loading nightwalk: " + grouped(Math.min(sum, total)) + " of " + grouped(total) + " bytes";
  }

  // A file's last bytes name its build; a file that came in short has lost them.
  function buildOf(bytes) {
    if (bytes.length < TRAILER) return null;
    var tail = String.fromCharCode.apply(null, bytes.subarray(bytes.length - TRAILER));
    return tail.indexOf(MARK) === 0 ? tail.substring(MARK.length) : null;
  }
  function check(name, bytes) {
    var found = buildOf(bytes);
    if (found === build && bytes.length === sizes[name]) return true;
    if (found === null && bytes.length < sizes[name])
      failFile(name, "the download ended after " + grouped(bytes.length) + " of " + grouped(sizes[name]) + " bytes");
    else
      failVersions(name);
    return false;
  }

  async function download(name) {
    var response;
    try {
      response = await fetch(address(name), {credentials: "same-origin"});
    } catch (error) {
      throw {name: name, why: "the browser could not fetch it (" + error.message + ")"};
    }
    if (!response.ok)
      throw {name: name, why: "the server answered " + response.status + (response.statusText ? " " + response.statusText : "")};
    var chunks = [], count = 0, reader = response.body && response.body.getReader();
    try {
      if (!reader) chunks.push(new Uint8Array(await response.arrayBuffer()));
      while (reader) {
        var read = await reader.read();
        if (read.done) break;
        chunks.push(read.value);
        count += read.value.length;
        loaded[name] = count;
        showProgress();
      }
    } catch (error) {
      throw {name: name, why: "the download broke off (" + error.message + ")"};
    }
    var size = chunks.reduce(function(sum, chunk) { return sum + chunk.length; }, 0);
    var bytes = new Uint8Array(size), at = 0;
    chunks.forEach(function(chunk) { bytes.set(chunk, at); at += chunk.length; });
    loaded[name] = size;
    showProgress();
    return bytes;
  }

  var ready = null;  // the checked files
  Module = {
    print: showLine,
    printErr: showLine,
    // The benchmark asks for frames as fast as they come: ?unpaced
    unpaced: new URLSearchParams(location.search).has("unpaced"),
    // The status says "Running" only once the program's own code starts.
    onRuntimeInitialized: function() {
      started = true;
      statusLine.textContent = "Running";
    },
    onExit: function(status) { showEnd("nightwalk has ended with exit status " + status); },
    onAbort: function(reason) { showEnd("nightwalk has stopped abnormally: " + reason); },
    onNoWebGL: function() { document.getElementById("webgl-note").hidden = false; },
    // The program starts only with all three files of this build in.
    instantiateWasm: function(imports, receive) {
      files.then(function(got) {
        return WebAssembly.instantiate(got.wasm, imports);
      }).then(function(result) {
        receive(result.instance, result.module);
      }, function(problem) {
        if (problem) showFault(problem);
      });
      return {};
    },
    // The images go where the program opens them, data/ below its working folder (the root);
    // this runs once the wasm is in, so after every file was checked.
    preRun: [function() {
      listing.images.forEach(function(image) {
        var slash = image.name.lastIndexOf("/");
        if (slash > 0) Module.FS_createPath("/", image.name.substring(0, slash), true, true);
        Module.FS_createDataFile("/" + image.name.substring(0, slash), image.name.substring(slash + 1),
                                 ready.data.subarray(image.start, image.end), true, true, true);
      });
      ready.data = null;  // the program's files hold it from now on
    }]
  };

  // The program's JavaScript runs from its file (the page allows no other). It stamps itself with
  // its build as it ends; why it did not load is asked of the server.
  var script = new Promise(function(resolve, reject) {
    var element = document.createElement("script");
    element.src = address("nightwalk.js");
    element.async = true;
    element.onload = function() {
      loaded["nightwalk.js"] = sizes["nightwalk.js"];
      showProgress();
      resolve();
    };
    element.onerror = function() {
      fetch(element.src, {credentials: "same-origin"}).then(function(response) {
        reject({name: "nightwalk.js", why: response.ok ? "the browser did not run it" :
          "the server answered " + response.status + (response.statusText ? " " + response.statusText : "")});
      }, function(error) {
        reject({name: "nightwalk.js", why: "the browser could not fetch it (" + error.message + ")"});
      });
    };
    document.head.appendChild(element);
  });

  // The bytes of the program's JavaScript that came, where the browser tells (null where not).
  function scriptBytes() {
    var entry = performance.getEntriesByName(address("nightwalk.js"))[0];
    return entry && entry.decodedBodySize > 0 ? entry.decodedBodySize : null;
  }

  var files = Promise.all([download("nightwalk.wasm"), download("nightwalk.data"), script]).then(function(got) {
    if (failed) throw null;
    if (Module.nightwalkBuild !== MARK + build) {
      var came = scriptBytes();
      if (came !== null && came < sizes["nightwalk.js"])
        failFile("nightwalk.js", "the download ended after " + grouped(came) + " of " + grouped(sizes["nightwalk.js"]) + " bytes");
      else
        failVersions("nightwalk.js");
      throw null;
    }
    if (!check("nightwalk.wasm", got[0]) || !check("nightwalk.data", got[1])) throw null;
    statusLine.textContent = "Starting nightwalk…";
    ready = {wasm: got[0], data: got[1]};
    return ready;
  });
  files.catch(function(problem) {
    if (problem) failFile(problem.name, problem.why);
  });

})();
