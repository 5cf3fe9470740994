"""SIGTERM, SIGINT, SIGHUP and SIGQUIT end the program as its close button does, wherever it is:
at the start question (the box goes with it), in a window and in full screen. Nothing is left
running or on screen. A second signal while the first is handled ends it at once."""

import os
import signal
import time

import pytest

from harness.platforms import IMAGES, START, size_lines
from harness.xdisplay import wait_until
from e2e_checks import session_processes

SIGNALS = ["SIGTERM", "SIGINT", "SIGHUP", "SIGQUIT"]


def _start_at(platform, source, where):
    """The program at the start question, in a window or in full screen (640x480x16)."""
    program = platform.start(source)
    if where == "question":
        platform.wait_box(program, START)
        return program
    platform.answer(program, START, "yes" if where == "full screen" else "no")
    window = platform.wait_window(program)
    platform.settle(window, program)
    return program


@pytest.mark.platforms("linux")
@pytest.mark.screen("640x480x16")
@pytest.mark.parametrize("where", ["question", "window", "full screen"])
@pytest.mark.parametrize("name", SIGNALS)
def test_a_quit_signal_ends_the_program_like_a_close(platform, source, where, name):
    program = _start_at(platform, source, where)
    os.kill(program.pid, getattr(signal, name))
    code = platform.wait_exit(program, 10)
    assert code == 0, f"exit code {code} after {name} at the {where}"
    assert not platform.windows(), "the render window is still shown"
    # The box's process is killed with the program: its windows go as the server sees its
    # connection close, a moment after the program's exit.
    wait_until(lambda: not platform.desktop.find_windows(START.caption), 5, "the start question to go")
    left = session_processes(program.pid)
    assert not left, f"processes left running after {name}: {left}"
    assert platform.screen_size() == (640, 480)


@pytest.mark.platforms("linux")
def test_a_program_killed_at_the_question_takes_the_question_with_it(platform, source):
    """SIGKILL runs no handler of the program's: the box's process (and a zenity it started)
    goes with the program all the same, so no question is left on screen with nobody to
    answer it, and nothing of the program's is left running."""
    program = platform.start(source)
    platform.wait_box(program, START)
    os.kill(program.pid, signal.SIGKILL)
    program.proc.wait(10)
    wait_until(lambda: not platform.desktop.find_windows(START.caption), 10,
               "the start question to go with the killed program")
    wait_until(lambda: not session_processes(program.pid), 10,
               "the program's processes to end after its SIGKILL")


@pytest.mark.platforms("linux")
def test_the_gl_library_loads_while_the_question_is_up(platform, source):
    """The GL driver is loaded while the start question waits for its answer, so the first
    frame after it comes without that wait."""
    program = platform.start(source)
    platform.wait_box(program, START)

    def gl_loaded():
        program.check_running("the GL library to load")
        with open(f"/proc/{program.pid}/maps") as f:
            return "libGLX_mesa" in f.read()
    wait_until(gl_loaded, 20, "Mesa's GL library in the program during the question")
    assert program.boxes()[-1]["answer"] is None, "the question went before the library loaded"
    assert platform.desktop.find_windows(START.caption), "the question is not on screen"
    program.kill()


@pytest.mark.platforms("linux")
def test_a_second_signal_while_the_first_is_handled_ends_at_once(platform, source):
    """Both arrive before the program runs again (it is stopped meanwhile): the second one
    kills it rather than waiting for the teardown the first one asked for."""
    program, window = platform.start_windowed(source)
    platform.settle(window, program)
    os.kill(program.pid, signal.SIGSTOP)
    os.kill(program.pid, signal.SIGTERM)
    os.kill(program.pid, signal.SIGINT)
    os.kill(program.pid, signal.SIGCONT)
    status = program.proc.wait(10)
    assert status in (-signal.SIGTERM, -signal.SIGINT), \
        f"status {status}, expected death by the second signal"


@pytest.mark.platforms("linux")
def test_image_lines_survive_a_kill(platform, source):
    """Standard output goes out line by line, also into a file: a session killed outright has
    printed its eight image lines."""
    program, window = platform.start_windowed(source)
    platform.settle(window, program)
    os.kill(program.pid, signal.SIGKILL)
    program.proc.wait(10)
    time.sleep(0.1)
    assert program.stdout() == "".join(size_lines(source, p) for p in IMAGES)
