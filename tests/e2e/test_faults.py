"""Faults from outside that end the program cleanly: an image GL cannot take, a path that is no
regular file (at the start and swapped in before F1), a lost X display, a video driver that
shows nothing, a GL driver that cannot load, message boxes that cannot be shown."""

import os
import socket
import time

import pytest
import Xlib.error
from Xlib import display as xdisplay

from harness.platforms import (BOX_WARNING, CLOSING, FALLBACK, IMAGES, START, Box, LinuxPlatform,
                               size_lines, working_folder)
from harness.program import Program, display_environment, helper
from harness.xdisplay import WINDOW_TIMEOUT

pytestmark = pytest.mark.platforms("linux")


def _huge_bmp(path, width, height, pixel_data):
    """A valid 24-bit header, then all width * height * 3 pixel bytes as a sparse file
    ("complete") or none of them ("absent")."""
    header = bytearray(54)
    header[0:2] = b"BM"
    header[18:30] = (width.to_bytes(4, "little") + height.to_bytes(4, "little")
                     + (1).to_bytes(2, "little") + (24).to_bytes(2, "little"))
    with open(path, "wb") as f:
        f.write(header)
        if pixel_data == "complete":
            f.truncate(54 + width * height * 3)


def _wait_exit_and_peak_memory(program, timeout):
    """The program's exit status (as Program.wait_exit gives it) and its peak resident memory
    in bytes, which only the wait for it can tell."""
    deadline = time.monotonic() + timeout
    while True:
        pid, status, usage = os.wait4(program.pid, os.WNOHANG)
        if pid:
            break
        assert time.monotonic() < deadline, f"the program did not end within {timeout} s"
        time.sleep(0.05)
    program.proc.returncode = os.waitstatus_to_exitcode(status)
    return program.wait_exit(), usage.ru_maxrss * 1024


@pytest.mark.parametrize("pixel_data", ["complete", "absent"])
@pytest.mark.parametrize("width, height", [(33554432, 1), (1, 715827883)])
def test_an_image_gl_cannot_take_is_reported_with_status_one(platform, source, tmp_path,
                                                             width, height, pixel_data):
    """Refused from its header: the same line whether or not the file holds the pixels (a
    read would have failed without them), and the 2 GB block is never read into memory."""
    image = str(tmp_path / "huge.bmp")
    _huge_bmp(image, width, height, pixel_data)
    folder = working_folder(str(tmp_path / "work"), replace={"data/wall.bmp": image}, root=source)
    program = platform.start(folder)
    platform.answer(program, START, "no")
    code, peak = _wait_exit_and_peak_memory(program, 60)
    assert code == 1, f"exit code {code}, expected 1"
    assert program.stdout() == (
        f"Width of data/wall.bmp: {width}\nHeight of data/wall.bmp: {height}\n"
        f"Image in data/wall.bmp is too large for a texture: {width} x {height} pixels, "
        "sides up to 16384\n")
    # About 70 MiB here (150 in a sanitizer build); reading the 2 GB block took 2.1 GiB.
    assert peak < 1 << 30, f"peak resident memory {peak >> 20} MiB"


def _odd_file(path, kind):
    """Puts a named pipe, a directory or a listening socket at path; returns what to close."""
    if os.path.lexists(path):
        os.unlink(path)
    if kind == "named pipe":
        os.mkfifo(path)
    elif kind == "directory":
        os.mkdir(path)
    else:
        listener = socket.socket(socket.AF_UNIX)
        listener.bind(path)
        return listener
    return None


@pytest.mark.screen("640x480x16")   # F1 goes full screen without a question
@pytest.mark.parametrize("when", ["start", "F1"])
@pytest.mark.parametrize("kind", ["named pipe", "directory", "socket"])
def test_a_path_that_is_no_regular_file_is_refused_at_once(platform, source, tmp_path, kind, when):
    """data/light3.bmp is an odd file at the start, or becomes one before F1: the program does
    not block on it, prints a line naming it and ends with 1."""
    folder = working_folder(str(tmp_path / "work"), root=source)
    path = os.path.join(folder, "data/light3.bmp")
    opened = None
    try:
        if when == "start":
            opened = _odd_file(path, kind)
        program = platform.start(folder)
        platform.answer(program, START, "no")
        if when == "F1":
            window = platform.wait_window(program)
            platform.settle(window, program)
            opened = _odd_file(path, kind)
            platform.wait_for_focus(window)
            platform.hold("F1")
        code = platform.wait_exit(program, 10)
        assert code == 1, f"exit code {code}, expected 1"
        lines = "".join(size_lines(source, p) for p in IMAGES[:3])
        if when == "F1":
            lines = "".join(size_lines(source, p) for p in IMAGES) + lines
        assert program.stdout() == lines + f"data/light3.bmp is a {kind}, not an image file\n"
    finally:
        if opened is not None:
            opened.close()


@pytest.mark.screen("640x480x16")
@pytest.mark.parametrize("answer", ["yes", "no"], ids=["full screen", "window"])
def test_a_lost_display_ends_the_program_promptly(platform, source, answer):
    program = platform.start(source)
    platform.answer(program, START, answer)
    window = platform.wait_window(program)
    platform.settle(window, program)
    platform.server.process.kill()
    platform.server.process.wait(10)
    code = program.proc.wait(10)
    assert code != 0 and code > 0, f"status {code} after the display went, expected an exit"
    assert "lost the connection to the X display" in program.stderr(), program.stderr()
    assert not [p for p in os.listdir("/proc") if p.isdigit() and _session_of(p) == program.pid]


def _session_of(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[3])
    except (OSError, ValueError, IndexError):
        return None


@pytest.mark.parametrize("driver", ["dummy", "offscreen"])
@pytest.mark.parametrize("with_display", [True, False], ids=["DISPLAY set", "no DISPLAY"])
def test_a_video_driver_that_shows_nothing_is_refused(platform, source, tmp_path, driver,
                                                      with_display):
    env = display_environment(platform.server.display)
    env["SDL_VIDEODRIVER"] = driver
    if not with_display:
        env.pop("DISPLAY")
    program = Program([helper("NIGHTWALK_BINARY")], source, env, str(tmp_path / "run"),
                      preload=[helper("NIGHTWALK_KEEP_MODULES"), helper("NIGHTWALK_BOX_LOGGER")])
    platform.programs.append(program)
    code = program.wait_exit(10)
    assert code == 1, f"exit code {code}, expected 1"
    assert f'the video driver "{driver}" shows nothing on screen' in program.stderr()
    assert program.boxes() == [] and program.stdout() == ""


def test_without_any_display_the_program_says_so(platform, source, tmp_path):
    """No DISPLAY, no WAYLAND_DISPLAY, no Wayland socket where one is looked for by default:
    the layer's own line, before SDL (SDL 2 would fall back to a driver that shows nothing,
    SDL 3 fails its start with a line of its own)."""
    env = display_environment(platform.server.display)
    for name in ("DISPLAY", "SDL_VIDEODRIVER"):
        env.pop(name)
    runtime = tmp_path / "runtime"
    runtime.mkdir(mode=0o700)
    env["XDG_RUNTIME_DIR"] = str(runtime)
    program = Program([helper("NIGHTWALK_BINARY")], source, env, str(tmp_path / "run"),
                      preload=[helper("NIGHTWALK_KEEP_MODULES")], box_log=False)
    platform.programs.append(program)
    code = program.wait_exit(10)
    assert code == 1, f"exit code {code}, expected 1"
    assert "no display to open a window on" in program.stderr(), program.stderr()


# Each way the GL driver fails to load here: Mesa then falls back to indirect GLX, which Xvfb
# refuses with an X error. Each one fails on Mesa 22.3, 25.0 and 26.2 alike; a LIBGL_DRIVERS_PATH
# without the driver fails only on Mesa 22 (later ones find their software driver anyway and
# draw), and a MESA_LOADER_DRIVER_OVERRIDE naming no driver on none of them.
DRIVER_FAILURES = {
    "an unknown gallium driver": {"GALLIUM_DRIVER": "nonexistent"},
    "indirect rendering asked for": {"LIBGL_ALWAYS_INDIRECT": "1"},
    "no address space left for it": {},
}
PIXEL_FORMAT_FAILED = Box("ERROR", "Can't Set The PixelFormat.", BOX_WARNING)


def _sanitized(binary):
    with open(binary, "rb") as f:
        return b"libasan.so" in f.read()


@pytest.mark.screen("640x480x16")   # Yes goes full screen without a question
@pytest.mark.parametrize("answer", ["yes", "no"], ids=["full screen", "window"])
@pytest.mark.parametrize("failure", DRIVER_FAILURES)
def test_a_gl_driver_that_cannot_load_is_reported_in_a_box(platform, source, tmp_path, failure,
                                                           answer):
    """The window cannot have its pixel format: the creation's box, then status 0, as on a
    server without GLX; Xlib's own error handler never gets to print and exit."""
    env = dict(DRIVER_FAILURES[failure])
    if failure == "an unknown gallium driver":
        # The driver's own screen set-up leaks the options it had read when it gives up.
        suppressions = tmp_path / "driver-leaks.supp"
        suppressions.write_text("leak:swrast_dri.so\n")
        env["LSAN_OPTIONS"] = ":".join(
            filter(None, [os.environ.get("LSAN_OPTIONS"), f"suppressions={suppressions}"]))
    command = None
    if failure == "no address space left for it":
        # From the start, as a shell's ulimit -v gives it: Mesa's software driver and LLVM map well
        # over 160 MiB, the program and SDL far less. The driver is loaded while the start question
        # is up, so a limit set later would meet it half loaded.
        binary = helper("NIGHTWALK_BINARY")
        if platform.name != "linux" or _sanitized(binary):
            pytest.skip("an address-space limit from the start: the Linux build without sanitizers only "
                        "(their shadow memory needs terabytes of address space)")
        command = ["prlimit", f"--as={160 << 20}", binary]
    program = platform.start(source, env=env, command=command)
    platform.answer(program, START, answer)
    platform.answer(program, PIXEL_FORMAT_FAILED, "ok")
    code = platform.wait_exit(program)
    assert code == 0, f"exit code {code}, expected 0\nstderr: {program.stderr()}"
    assert "X Error" not in program.stderr(), program.stderr()
    assert program.stdout() == ""
    assert [b["title"] for b in program.boxes()] == ["Start FullScreen?", "ERROR"]


class _LinuxOnSmallServer(LinuxPlatform):
    """The Linux build on an X server that takes 64 clients at most."""

    xvfb_args = ("-maxclients", "64")


@pytest.fixture
def small_server(tmp_path):
    platform = _LinuxOnSmallServer("1024x768x24", tmp_path)
    try:
        yield platform
    finally:
        platform.close()


def _fill_up(server):
    """Connections to server until it takes no more; the caller closes them."""
    held = []
    while len(held) < 256:
        try:
            held.append(xdisplay.Display(server.display))
        except Xlib.error.DisplayError:
            return held
    raise AssertionError("the X server took 256 more clients")


def test_boxes_that_cannot_be_shown_are_written_to_standard_error(small_server, source):
    """New X connections fail while the program's own lives on (here the server is full, which
    a new connection meets as it meets a socket that is gone): its F1 boxes, each shown on a
    connection of its own, cannot be shown, so what they said goes to standard error. The fallback question counts as not
    answered Yes, and the program ends after "Program Will Now Close." with status 0."""
    platform = small_server
    program = platform.start(source)
    platform.answer(program, START, "no")
    window = platform.wait_window(program)
    platform.settle(window, program)
    held = _fill_up(platform.server)
    try:
        platform.wait_for_focus(window)
        platform.hold("F1")     # a 24-bit screen refuses the 16-bit mode: the fallback question
        code = platform.wait_exit(program)
    finally:
        for connection in held:
            connection.close()
    assert code == 0, f"exit code {code}, expected 0"
    # In this order, whatever SDL and zenity print between them.
    err = program.stderr()
    lost = [err.find(f"A message box could not be shown. It said:\n{box.caption}: {box.text}\n")
            for box in (FALLBACK, CLOSING)]
    assert -1 not in lost and lost == sorted(lost), err
    assert [b["title"] for b in program.boxes()] == [START.caption, FALLBACK.caption,
                                                     CLOSING.caption]


def test_a_question_closed_from_its_frame_is_still_answered(platform, source):
    """The counterpart: SDL reports a box closed from its frame (as a window manager's close
    button does it) without a button too, but this box was shown, so it answers as Escape does:
    No, a window, and nothing on standard error."""
    program = platform.start(source)
    box = platform.wait_box(program, START)
    program.wait_box(WINDOW_TIMEOUT)
    platform.desktop.close_request(box)
    window = platform.wait_window(program)
    assert platform.decorated(window), "full screen after the start question was closed"
    assert "could not be shown" not in program.stderr(), program.stderr()
    platform.quit_with_escape(program, window)
