"""Fixtures of every pytest suite under tests/ (the harness itself is tests/harness/).

  platform   one platform of tests/harness/platforms.py on its own display, for one test;
             parametrized over the desktop platforms ("linux", "wine"), or those named by
             @pytest.mark.platforms(...), on a test or on one of its parameters; "browsers"
             there names the three engines of tests/harness/browser.py ("chromium",
             "firefox", "webkit"). @pytest.mark.skip_engines({"webkit": "why"}) skips the
             named platforms with their reasons (where the engine or its driver cannot do what
             the test needs); @pytest.mark.fails_on({"webkit": "fault"}) marks a known fault
             of the program there as an expected failure, strictly. --platforms=name,... (or,
             without it, NIGHTWALK_PLATFORMS=name,...) runs only those platforms' tests (the
             others are deselected), under CTest too: each CTest entry runs those of its own
             (NIGHTWALK_ENTRY_PLATFORMS) that it names. The screen comes from a "screen"
             parameter of the test, else @pytest.mark.screen("WxHxD"), else 1024x768x24.
             The markers are registered in tests/pytest.ini, which fails a misspelt one.
  shared_platform  the same on a display kept for the whole run (of one xdist worker), for
             many short tests on the default screen; its programs are stopped after each test.
  platform_pool  get(name, screen): a platform kept for the whole run.
  source     the checkout (holds data/ and docs/).
  pictures   keep(name, picture): pictures of a failed test are written to its folder
             below NIGHTWALK_TEST_OUTPUT (default: the system's temporary folder) and named
             in the report. A failed test's report also shows what its programs printed.
A run in which every test was skipped exits with status 77, which CTest reports as "Skipped".
"""

import os
import sys
import tempfile

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import platforms as harness_platforms  # noqa: E402
from harness.program import source_dir  # noqa: E402
from harness import wine  # noqa: E402,F401  (registers the "wine" platform)
from harness import browser  # noqa: E402  (registers "chromium", "firefox", "webkit")

ALL_SKIPPED = 77
DEFAULT_SCREEN = "1024x768x24"
# Where a scenario runs unless it says otherwise; "browsers" in a platforms marker names these.
DESKTOP = ("linux", "wine")
GROUPS = {"desktop": DESKTOP, "browsers": browser.ENGINES}


def marked_platforms_of(names):
    """The platforms of a list of names and group names, each once, in order."""
    members = []
    for name in names:
        for member in GROUPS.get(name, (name,)):
            if member not in members:
                members.append(member)
    return members


def marked_platforms(marker):
    return marked_platforms_of(marker.args if marker else DESKTOP)


def pytest_addoption(parser):
    parser.addoption("--platforms", metavar="NAME,...", default=os.environ.get("NIGHTWALK_PLATFORMS"),
                     help="run only these platforms' tests (default: NIGHTWALK_PLATFORMS, else "
                          "every platform a test names); a group name (\"desktop\", \"browsers\") "
                          "stands for its members")


def selected_platforms(config):
    """The platforms --platforms (or NIGHTWALK_PLATFORMS) chooses, within a CTest entry's own
    list (NIGHTWALK_ENTRY_PLATFORMS) when run from CTest; None for all of them."""
    chosen = None
    option = config.getoption("platforms")
    if option:
        chosen = set(marked_platforms_of(option.split(",")))
        unknown = chosen - set(harness_platforms.PLATFORMS)
        if unknown:
            raise pytest.UsageError(f"--platforms names unknown platforms {sorted(unknown)}; "
                                    f"known: {sorted(harness_platforms.PLATFORMS)}")
    entry = os.environ.get("NIGHTWALK_ENTRY_PLATFORMS")
    if entry:
        own = set(entry.split(","))
        chosen = own if chosen is None else chosen & own
    return chosen


class Outcomes:
    """Counts what the tests came to, so that a run that only skipped can say so."""

    def __init__(self):
        self.counts = {"passed": 0, "failed": 0, "skipped": 0}

    def pytest_runtest_logreport(self, report):
        if (report.when == "call" or report.outcome != "passed") and report.outcome in self.counts:
            self.counts[report.outcome] += 1


OUTCOMES = pytest.StashKey[Outcomes]()


def pytest_configure(config):
    config.stash[OUTCOMES] = Outcomes()
    config.pluginmanager.register(config.stash[OUTCOMES], "nightwalk-outcomes")


def pytest_generate_tests(metafunc):
    used = [n for n in ("platform", "shared_platform") if n in metafunc.fixturenames]
    if not used:
        return
    # Every platform any parameter of the test names: pytest_collection_modifyitems drops the
    # combinations a parameter's own marker leaves out.
    names = marked_platforms(metafunc.definition.get_closest_marker("platforms"))
    for marker in metafunc.definition.iter_markers("parametrize"):
        for value in marker.args[1] if len(marker.args) > 1 else ():
            for mark in getattr(value, "marks", ()):
                if mark.name == "platforms":
                    names += [n for n in marked_platforms(mark) if n not in names]
    unknown = [n for n in names if n not in harness_platforms.PLATFORMS]
    if unknown:
        raise pytest.UsageError(f"{metafunc.definition.nodeid}: unknown platforms {unknown}")
    metafunc.parametrize(used[0], names, indirect=True, ids=names)


def pytest_collection_modifyitems(config, items):
    """Drops each test's platforms that its closest platforms marker (a parameter's own, else
    the test's) leaves out, and those --platforms does not choose; skips those that
    skip_engines names."""
    chosen = selected_platforms(config)
    kept, dropped = [], []
    for item in items:
        callspec = getattr(item, "callspec", None)
        name = None
        if callspec:
            name = callspec.params.get("platform", callspec.params.get("shared_platform"))
        if name is None:
            # Tests of the Linux build without the platform seam go with the desktop's entries.
            (kept if chosen is None or chosen & set(DESKTOP) else dropped).append(item)
            continue
        if name not in marked_platforms(item.get_closest_marker("platforms")) or \
                (chosen is not None and name not in chosen):
            dropped.append(item)
            continue
        for marker in item.iter_markers("skip_engines"):
            if name in marker.args[0]:
                item.add_marker(pytest.mark.skip(reason=f"{name}: {marker.args[0][name]}"))
                break
        for marker in item.iter_markers("fails_on"):
            if name in marker.args[0]:
                # Strict: once the fault is mended the entry fails until the mark goes.
                item.add_marker(pytest.mark.xfail(reason=f"{name}: {marker.args[0][name]}",
                                                  strict=True))
                break
        kept.append(item)
    if dropped:
        config.hook.pytest_deselected(items=dropped)
        items[:] = kept


@pytest.fixture
def platform(request, tmp_path):
    cls = harness_platforms.PLATFORMS[request.param]
    reason = cls.unavailable()
    if reason:
        pytest.skip(f"{cls.name}: {reason}")
    # The screen: a "screen" parameter of the test, else its screen marker, else the default.
    callspec = getattr(request.node, "callspec", None)
    screen = callspec.params.get("screen") if callspec else None
    marker = request.node.get_closest_marker("screen")
    screen = screen or (marker.args[0] if marker else DEFAULT_SCREEN)
    opened = cls(screen, tmp_path)
    try:
        yield opened
    finally:
        opened.close()


@pytest.fixture
def shared_platform(request, platform_pool):
    """Like platform, on a display kept for the whole run (for many short runs on the default
    screen); its programs are stopped after each test."""
    opened = platform_pool(request.param, DEFAULT_SCREEN)
    try:
        yield opened
    finally:
        opened.stop_programs()


@pytest.fixture(scope="session")
def platform_pool(tmp_path_factory):
    """get(name, screen): one platform per name and screen, kept for the whole run (of one
    xdist worker). For many short runs on one screen; the caller stops its programs."""
    opened = {}

    def get(name, screen):
        cls = harness_platforms.PLATFORMS[name]
        reason = cls.unavailable()
        if reason:
            pytest.skip(f"{cls.name}: {reason}")
        if (name, screen) not in opened:
            opened[name, screen] = cls(screen, tmp_path_factory.mktemp(f"{name}-{screen}"))
        return opened[name, screen]
    yield get
    for platform_opened in opened.values():
        platform_opened.close()


@pytest.fixture
def source():
    return source_dir()


class Pictures(dict):
    """keep(name, picture) through the call; a failed test's pictures are written out."""

    def __call__(self, name, picture):
        self[name] = picture


@pytest.fixture
def pictures():
    return Pictures()


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    if report.when != "call" or not report.failed:
        return
    # What the programs printed, and the pictures kept, go with the failure's report. Whatever
    # cannot be read any more (a browser's driver gone with the failure) is said so: an exception
    # here would take the worker down and hide the failure itself.
    def read(what, default=None):
        try:
            return what()
        except Exception as error:  # noqa: BLE001 - the report must be written whatever went wrong
            report.sections.append(("report", f"could not read {what.__name__}: {error!r}"))
            return default

    for name in ("platform", "shared_platform"):
        opened = item.funcargs.get(name)
        for number, run in enumerate(getattr(opened, "programs", [])):
            for stream, text in (("stdout", read(run.stdout)), ("stderr", read(run.stderr))):
                if text:
                    report.sections.append((f"program {number} {stream}", text[-4000:]))
            shown = read(run.frames)
            if shown is not None:
                report.sections.append((f"program {number} frames", f"{shown} frames shown"))
    kept = item.funcargs.get("pictures")
    if kept:
        base = os.environ.get("NIGHTWALK_TEST_OUTPUT") or tempfile.gettempdir()
        folder = os.path.join(base, "nightwalk-failed", item.name.replace("/", "_"))
        os.makedirs(folder, exist_ok=True)
        for picture_name, picture in kept.items():
            picture.save_png(os.path.join(folder, picture_name + ".png"))
        lines = [f"pictures of the failure in {folder}"]
        lines += [f"  {name}: {picture.summary()}" for name, picture in kept.items()]
        report.sections.append(("pictures", "\n".join(lines)))


def pytest_sessionfinish(session, exitstatus):
    if hasattr(session.config, "workerinput"):
        return      # an xdist worker: the controller counts every report
    outcomes = session.config.stash[OUTCOMES].counts
    if exitstatus == 0 and outcomes["skipped"] and not outcomes["passed"] \
            and not outcomes["failed"]:
        session.exitstatus = ALL_SKIPPED
    elif exitstatus == pytest.ExitCode.NO_TESTS_COLLECTED and selected_platforms(session.config) == set():
        # A CTest entry of platforms the developer did not choose: skipped, and said why.
        chosen = session.config.getoption("platforms")
        named = "NIGHTWALK_PLATFORMS" if chosen == os.environ.get("NIGHTWALK_PLATFORMS") else "--platforms"
        print(f"\nskipped: {named}={chosen} chooses none of "
              f"this entry's platforms ({os.environ.get('NIGHTWALK_ENTRY_PLATFORMS', 'all')})")
        session.exitstatus = ALL_SKIPPED
