"""Desktop set-ups met from outside: a display that cannot be opened (refused, no such screen),
the window's X connection killed while the server stays, a stopped guardian, a limit on open
files, two outputs with the primary one on the right, and DISPLAY naming screen 1."""

import os
import shutil
import signal
import tempfile

import pytest

from harness import extra_displays
from harness.platforms import BOX_WARNING, START, TITLE, Box
from harness.program import Program, display_environment, helper, watchers
from harness.xdisplay import XServer, wait_until, write_xauthority
from e2e_checks import session_processes

pytestmark = pytest.mark.platforms("linux")

DESKTOP, FULL = (1024, 768), (640, 480)


def _run_alone(source, tmp_path, env):
    program = Program([helper("NIGHTWALK_BINARY")], source, env, str(tmp_path / "run"),
                      preload=[helper("NIGHTWALK_KEEP_MODULES"), helper("NIGHTWALK_BOX_LOGGER")])
    try:
        code = program.wait_exit(20)
    finally:
        program.kill()
    return code, program


# (what DISPLAY names, the line that says what failed)
UNOPENABLE = {
    "a server that refuses the connection": ("refused", "the X display {display} refused the connection"),
    "a screen the server does not have": ("screen 3", "the X display {display}.3 has no screen 3, only "
                                          "screen 0"),
    "no server at all": ("nothing", "no X server answers at DISPLAY=:{free}"),
}


@pytest.mark.parametrize("driver", ["x11", None], ids=["SDL_VIDEODRIVER=x11", "no SDL_VIDEODRIVER"])
@pytest.mark.parametrize("case", UNOPENABLE)
def test_a_display_that_cannot_be_opened_is_told_what_failed(source, tmp_path, case, driver):
    """DISPLAY is set: the line says what failed there, not to set it; status 1, no box."""
    what, line = UNOPENABLE[case]
    cookies = str(tmp_path / "server-cookies")
    write_xauthority(cookies, os.urandom(16))
    arguments = ("-auth", cookies) if what == "refused" else ()
    with XServer("640x480x24", arguments, log_dir=str(tmp_path)) as server:
        env = display_environment(server.display)
        if what == "refused":
            # Cookies, but not the server's.
            env["XAUTHORITY"] = str(tmp_path / "other-cookies")
            write_xauthority(env["XAUTHORITY"], os.urandom(16))
        elif what == "screen 3":
            env["DISPLAY"] = server.display + ".3"
        else:
            free = int(server.display[1:]) + 1000
            env["DISPLAY"] = f":{free}"
        if driver is None:
            env.pop("SDL_VIDEODRIVER")
        code, program = _run_alone(source, tmp_path, env)
    expected = "nightwalk: " + line.format(display=server.display, free=int(server.display[1:]) + 1000)
    assert code == 1, f"exit code {code}\n{program.stderr()}"
    assert expected in program.stderr(), program.stderr()
    assert "is DISPLAY set?" not in program.stderr(), program.stderr()
    assert program.boxes() == []


def _full_screen(platform, source, command=None):
    program = platform.start(source, command=command)
    platform.answer(program, START, "yes")
    window = platform.wait_window(program)
    platform.settle(window, program)
    return program, window


def _guardian(program):
    """The program's guardian: the one other process of its session once no box is up."""
    others = wait_until(lambda: [p for p in session_processes(program.pid) if p != program.pid],
                        10, "the guardian process")
    assert len(others) == 1, f"processes {others} beside the program"
    return others[0]


def test_the_end_does_not_wait_on_a_stopped_guardian(xorg_dummy, source):
    """kill -STOP of the guardian, then Escape in full screen: the program ends, the desktop
    has its mode, and nothing of it is left, stopped or not."""
    program, window = _full_screen(xorg_dummy, source)
    assert xorg_dummy.mode() == FULL
    guardian = _guardian(program)
    os.kill(guardian, signal.SIGSTOP)
    try:
        xorg_dummy.quit_with_escape(program, window)
        assert xorg_dummy.mode() == DESKTOP, f"mode {xorg_dummy.mode()} after Escape"
        wait_until(lambda: not session_processes(program.pid), 5, "the stopped guardian to go")
    finally:
        if session_processes(program.pid):
            os.kill(guardian, signal.SIGCONT)


def test_a_killed_connection_gives_the_mode_back_when_the_server_stays(xorg_dummy, source):
    """XKillClient on the program's full-screen window (xkill, a window manager's kill): the
    program ends with its line and status 1, and the desktop has its mode again."""
    program, window = _full_screen(xorg_dummy, source)
    assert xorg_dummy.mode() == FULL
    xorg_dummy.desktop.kill_client(window)
    code = program.wait_exit(20)
    assert code == 1, f"exit code {code}"
    assert "lost the connection to the X display" in program.stderr(), program.stderr()
    wait_until(lambda: xorg_dummy.mode() == DESKTOP, 5, "the desktop mode after the kill")
    wait_until(lambda: not session_processes(program.pid), 5, "the program's processes to end")


# RLIMIT_NOFILE from the start, as `prlimit --nofile=N nightwalk` gives it: at 4 SDL cannot open
# the display, which is said; from 6 on the program goes full screen with its guardian, which gave
# up at 6 when it needed a pipe. At 6 Mesa 25 and later take the descriptor the first image needed:
# the program then ends with that image's line and status 1. (At 5 the start question cannot be
# shown, and what follows is the GL driver's to decide.)
OPEN_FILES = {
    "4": ("ends", "nightwalk: cannot connect to the X display"),
    "6": ("full screen, or ends", "data/wall.bmp"),
    "8": ("full screen", None),
}


@pytest.mark.parametrize("limit", OPEN_FILES)
def test_a_limit_on_open_files_still_has_the_mode_come_back(xorg_dummy, source, limit):
    """Either the program ends with a line and its status, or it goes full screen and a SIGKILL
    there still gives the desktop its mode back within a second (the guardian started)."""
    outcome, line = OPEN_FILES[limit]
    command = ["prlimit", f"--nofile={limit}", helper("NIGHTWALK_BINARY")]
    if outcome == "ends":
        program = xorg_dummy.start(source, command=command)
        code = program.wait_exit(20)
        assert code in (0, 1), f"exit code {code}"
        assert line in program.stderr(), program.stderr()
        assert xorg_dummy.mode() == DESKTOP
        return
    # Only the switch is waited for: whether the GL driver then draws within so few descriptors
    # is the driver's (Mesa 25 takes one more than Debian 12's Mesa 22 and stops at 6).
    program = xorg_dummy.start(source, command=command)
    xorg_dummy.answer(program, START, "yes")
    if outcome == "full screen, or ends":
        wait_until(lambda: not program.running() or xorg_dummy.mode() == FULL and xorg_dummy.windows(),
                   20, "the switch to full screen or the program's end")
        if not program.running():
            assert program.proc.returncode == 1, f"exit code {program.proc.returncode}"
            assert line in program.stdout(), program.stdout()
            wait_until(lambda: xorg_dummy.mode() == DESKTOP, 5, "the desktop mode after the end")
            return
    xorg_dummy.wait_window(program)
    wait_until(lambda: xorg_dummy.mode() == FULL, 20, "the switch to full screen")
    assert "guardian" not in program.stderr(), program.stderr()
    os.kill(program.pid, signal.SIGKILL)
    program.proc.wait(10)
    wait_until(lambda: xorg_dummy.mode() == DESKTOP, 1.0, "the desktop mode after SIGKILL")
    wait_until(lambda: not session_processes(program.pid), 1.0, "the guardian to end")


@pytest.fixture
def two_outputs(tmp_path):
    reason = extra_displays.LinuxOnTwoOutputs.unavailable()
    if reason:
        pytest.skip(reason)
    platform = extra_displays.LinuxOnTwoOutputs(tmp_path)
    try:
        yield platform
    finally:
        platform.close()


LEFT, RIGHT = extra_displays.LinuxOnTwoOutputs.LEFT, extra_displays.LinuxOnTwoOutputs.RIGHT
BEFORE = {LEFT: DESKTOP, RIGHT: DESKTOP}


def _switched(platform):
    """The modes in full screen: one output at 640x480, the other as it was. Returns its name."""
    modes = platform.modes()
    switched = [name for name, size in modes.items() if size == FULL]
    assert len(switched) == 1 and len(modes) == 2, f"modes {modes} in full screen"
    return switched[0]


@pytest.mark.parametrize("ending", ["Escape", "SIGKILL"])
def test_the_output_switched_is_the_one_restored(two_outputs, source, ending):
    """Primary output on the right: whichever output full screen switches gets its mode back,
    at Escape and after a SIGKILL (the guardian), and the other is never touched."""
    assert two_outputs.modes() == BEFORE
    program, window = _full_screen(two_outputs, source)
    _switched(two_outputs)
    if ending == "Escape":
        two_outputs.quit_with_escape(program, window)
    else:
        os.kill(program.pid, signal.SIGKILL)
        program.proc.wait(10)
    wait_until(lambda: two_outputs.modes() == BEFORE, 2.0, f"both outputs' modes after {ending}")
    wait_until(lambda: not session_processes(program.pid), 2.0, "the program's processes to end")


def test_a_mode_the_user_set_after_the_start_is_the_one_restored(two_outputs, source):
    """The user sets 800x600 on both outputs after the program's start (windowed): F1 to full
    screen and back, and Escape from full screen again, give 800x600 back, not 1024x768."""
    program = two_outputs.start(source)
    two_outputs.answer(program, START, "no")
    window = two_outputs.wait_window(program)
    two_outputs.settle(window, program)
    for name in (LEFT, RIGHT):
        two_outputs.set_mode(name, (800, 600))
    user = {LEFT: (800, 600), RIGHT: (800, 600)}
    assert two_outputs.modes() == user
    seen = [window]
    for step in ("F1 to full screen", "F1 to a window", "F1 to full screen"):
        two_outputs.desktop.focus(seen[-1])
        two_outputs.hold("F1")
        new = two_outputs.wait_window(program, exclude=seen)
        two_outputs.settle(new, program)
        seen.append(new)
        if step == "F1 to a window":
            assert two_outputs.modes() == user, f"modes {two_outputs.modes()} after {step}"
        else:
            _switched(two_outputs)
    two_outputs.quit_with_escape(program, seen[-1])
    assert two_outputs.modes() == user, f"modes {two_outputs.modes()} after Escape"


@pytest.mark.parametrize("first_quits", [True, False],
                         ids=["the first quits first", "the second quits first"])
def test_two_copies_on_two_outputs_give_the_desktop_its_modes_back(two_outputs, source, first_quits):
    """A second copy goes full screen while the first is: whoever quits first, both outputs end
    as they were."""
    first, first_window = _full_screen(two_outputs, source)
    second = two_outputs.start(source)
    two_outputs.answer(second, START, "yes")
    second_window = two_outputs.wait_window(second, exclude=(first_window,))
    two_outputs.settle(second_window, second)
    _switched(two_outputs)
    order = [(first, first_window), (second, second_window)]
    if not first_quits:
        order.reverse()
    for program, window in order:
        two_outputs.close_request(window)
        assert two_outputs.wait_exit(program, 10) == 0
    assert two_outputs.modes() == BEFORE, f"modes {two_outputs.modes()} after both quit"


@pytest.fixture
def second_screen(tmp_path):
    platform = extra_displays.LinuxOnSecondScreen(tmp_path)
    try:
        yield platform
    finally:
        platform.close()


def test_everything_is_on_the_screen_display_names(second_screen, source):
    """DISPLAY=:N.1, whose screen offers 640x480 at 16 bits (screen 0 is 24-bit): Yes runs full
    screen there, with no question about a window and nothing on screen 0; F1 gives a window on
    screen 1 too, and Escape ends the program."""
    program = second_screen.start(source)
    second_screen.answer(program, START, "yes")
    window = second_screen.wait_window(program)
    second_screen.settle(window, program)
    assert [b["title"] for b in program.boxes()] == [START.caption]
    assert second_screen.geometry(window) == (0, 0, 640, 480)
    assert not second_screen.decorated(window), "a framed window where full screen was asked for"
    assert second_screen.first_screen.find_windows(TITLE) == []
    second_screen.wait_for_focus(window)
    second_screen.hold("F1")
    windowed = second_screen.wait_window(program, exclude=(window,))
    second_screen.settle(windowed, program)
    assert second_screen.decorated(windowed)
    assert second_screen.first_screen.find_windows(TITLE) == []
    assert second_screen.quit_with_escape(program, windowed) == 27


def _start_as_user_of_its_own(platform, source, limit, resource="nproc"):
    """The build as a user of its own with RLIMIT_NPROC (or the resource named) at limit (the
    process limit counts that user's processes and threads, and does not hold for root), its files
    in a folder anyone may write."""
    folder = tempfile.mkdtemp(prefix="nightwalk-nproc-")
    os.chmod(folder, 0o777)
    # The preloaded watchers open these in setpriv too, as root: they are made writable first.
    for name in ("frames", "boxes"):
        open(os.path.join(folder, name), "wb").close()
        os.chmod(os.path.join(folder, name), 0o666)
    # A user of its own: the limit counts every process of the user, other tests' too.
    user = 1_000_000 * (1 + limit + (100 if resource != "nproc" else 0)) + os.getpid() % 1_000_000
    command = ["setpriv", f"--reuid={user}", "--regid=65534", "--clear-groups",
               "prlimit", f"--{resource}={limit}", helper("NIGHTWALK_BINARY")]
    env = platform.environment()
    env.pop("LP_NUM_THREADS")   # Mesa's own choice: one thread per core
    with open(helper("NIGHTWALK_BINARY"), "rb") as f:
        sanitized = b"libasan.so" in f.read()
    if sanitized and resource == "nproc" and limit < 2:
        # The leak checker needs a task of its own at exit, which a limit of one never leaves:
        # it could only report that it failed. The address and undefined-behaviour checks stay.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    program = Program(command, source, env, folder,
                      preload=[helper("NIGHTWALK_KEEP_MODULES"), *watchers()])
    platform.programs.append(program)
    return program, folder


# RLIMIT_NPROC: (how the program is ended, whether the guardian can start). Mesa's llvmpipe takes
# one thread per core (15 here); from 3 to 17 only some of them started, and the program showed
# no frame and took neither Escape nor a signal. At 1 not even the guardian can start.
PROCESS_LIMITS = {1: ("SIGTERM", False), 3: ("Escape", True), 17: ("SIGTERM", True),
                  18: ("Escape", True)}


def _draws_then_ends(platform, program, ending):
    """The program's window draws; then Escape or one SIGTERM ends it, as a user would."""
    window = platform.wait_window(program)
    picture = platform.settle(window, program)
    assert picture.lit_fraction(0, picture.width, 0, picture.height) > 0.05, "nothing drawn"
    if ending == "SIGTERM":
        os.kill(program.pid, signal.SIGTERM)
        assert program.wait_exit(20) == 0
    else:
        platform.quit_with_escape(program, window)


@pytest.mark.screen("640x480x16")   # Yes goes full screen, in the display's own mode
@pytest.mark.parametrize("limit", PROCESS_LIMITS)
def test_a_process_limit_still_draws_and_ends(platform, source, limit):
    """Whatever the limit, the program draws full screen, and Escape or one SIGTERM ends it;
    where the guardian cannot start, one line says that a crash will not restore the mode."""
    if os.geteuid() != 0 or shutil.which("setpriv") is None:
        pytest.skip("needs root and setpriv to run the program as a user of its own")
    ending, guardian = PROCESS_LIMITS[limit]
    program, folder = _start_as_user_of_its_own(platform, source, limit)
    try:
        platform.answer(program, START, "yes")
        _draws_then_ends(platform, program, ending)
        told = "no guardian process could be started" in program.stderr()
        assert told == (not guardian), program.stderr()
    finally:
        program.kill()
        shutil.rmtree(folder, ignore_errors=True)


PIXEL_FORMAT_FAILED = Box("ERROR", "Can't Set The PixelFormat.", BOX_WARNING)
# RLIMIT_AS from the start, in MiB: whether the program draws, and how it is ended then. Below
# 320 MiB it reports the pixel format it cannot have (status 0); from there it draws with as many
# of llvmpipe's threads as the space holds. With one thread per core (15 here) it crashed from 250
# to 900 MiB and at 1200 (SIGSEGV, or SIGABRT from LLVM's std::bad_alloc), or drew nothing.
ADDRESS_SPACE = {250: (False, None), 300: (False, None), 330: (True, "Escape"),
                 500: (True, "SIGTERM"), 700: (True, "Escape"), 900: (True, "SIGTERM"),
                 1200: (True, "SIGTERM")}


@pytest.mark.screen("640x480x16")
@pytest.mark.parametrize("megabytes", ADDRESS_SPACE)
def test_an_address_space_limit_draws_or_is_reported(platform, source, megabytes):
    """Whatever the limit, the start question is answered, and then the program either draws
    full screen (Escape or one SIGTERM ends it) or says it cannot have its pixel format."""
    binary = helper("NIGHTWALK_BINARY")
    with open(binary, "rb") as f:
        if b"libasan.so" in f.read():
            pytest.skip("an address-space limit: the build without sanitizers only (their shadow memory "
                        "needs terabytes of address space)")
    draws, ending = ADDRESS_SPACE[megabytes]
    # Mesa's own choice of threads: one per core.
    program = platform.start(source, command=["env", "-u", "LP_NUM_THREADS",
                                              "prlimit", f"--as={megabytes << 20}", binary])
    platform.answer(program, START, "yes")
    if not draws:
        platform.answer(program, PIXEL_FORMAT_FAILED, "ok")
        assert platform.wait_exit(program) == 0
        return
    _draws_then_ends(platform, program, ending)
    assert program.boxes()[-1]["title"] == START.caption


# Limits under which SDL shows the start question in the program's own process (it cannot fork
# the box's process, or make its pipe): the question waited on, and a SIGTERM went unheard.
BOX_IN_THE_PROCESS = {"one process beside the guardian": ("nproc", 2), "six open files": ("nofile", 6)}


@pytest.mark.parametrize("case", BOX_IN_THE_PROCESS)
def test_one_sigterm_during_the_question_ends_the_program_under_a_limit(platform, source, case):
    """The question goes with the program, status 0, as without a limit."""
    if os.geteuid() != 0 or shutil.which("setpriv") is None:
        pytest.skip("needs root and setpriv to run the program as a user of its own")
    resource, limit = BOX_IN_THE_PROCESS[case]
    program, folder = _start_as_user_of_its_own(platform, source, limit, resource)
    try:
        platform.wait_box(program, START)
        program.wait_box(20)
        assert [p for p in session_processes(program.pid) if p != program.pid], "no guardian"
        os.kill(program.pid, signal.SIGTERM)
        assert program.wait_exit(20) == 0
        assert program.stdout() == ""
    finally:
        program.kill()
        shutil.rmtree(folder, ignore_errors=True)
