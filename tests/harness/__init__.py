"""The end-to-end harness: the real nightwalk binary on a private X server, driven as a person
would, shared by the pytest suites under tests/ and by the scripts under bench/.

Modules:
  xdisplay   one private Xvfb (-displayfd: the server picks a free display) and a python-xlib
             connection to it: top-level windows, names, geometry, frame hints, focus, XTest
             keys, close requests and pings as a window manager sends them, GetImage captures.
  pictures   Picture: an RGB capture as a numpy array, with the comparisons the tests make.
  program    Program: one run of a binary (its own process group, output in files, SDL message
             boxes logged by the preloaded box_logger, frames counted by frame_counter), and
             where the helper programs are.
  platforms  the platform seam: how "the Linux build" (later others) is started, answered,
             looked at and stopped; one object per test, see platforms.Platform.
  wine       the Windows build under Wine 8 with openbox (platform "wine"), its prefixes, and
             the Linux build under openbox for the message-sequence comparison.
  browser    the web build in Chromium, Firefox ESR and WebKitGTK (platforms "chromium",
             "firefox", "webkit"): the page served on a loopback port, driven through
             tests/web/page_driver.js (node, puppeteer-core) or WebKitWebDriver (selenium).

Where it lives: tests/harness/, a package. tests/conftest.py puts tests/ on sys.path for every
pytest run under tests/; scripts under bench/ insert it themselves:
    sys.path.insert(0, os.path.join(ROOT, "tests")); from harness import xdisplay

Helper programs and the binary come from environment variables, which CTest sets from the
targets' file names (see tests/harness/pytest.cmake) and program.helpers_from_build() fills in
for a build directory: NIGHTWALK_BINARY, NIGHTWALK_BOX_LOGGER, NIGHTWALK_FRAME_COUNTER,
NIGHTWALK_KEEP_MODULES, NIGHTWALK_SOURCE (the checkout, holding data/), NIGHTWALK_BUILD.
Python packages (Debian): python3-pytest, python3-pytest-xdist, python3-xlib, python3-numpy,
python3-pil, python3-selenium; scripts/setup test installs them.
"""
