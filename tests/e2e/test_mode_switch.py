"""A display that really changes mode (Xorg's dummy driver, 1024x768 at 16 bits): full screen
switches it to 640x480, and every way out of full screen gives 1024x768 back: with a second copy
in full screen too, after a death no handler can turn into the teardown, and across Ctrl+Z."""

import os
import signal

import pytest

from harness.platforms import START
from harness.xdisplay import wait_until
from e2e_checks import process_state, session_processes

DESKTOP, FULL = (1024, 768), (640, 480)


def _full_screen(platform, source):
    program = platform.start(source)
    platform.answer(program, START, "yes")
    window = platform.wait_window(program)
    platform.settle(window, program)
    assert platform.mode() == FULL, f"mode {platform.mode()} in full screen, expected {FULL}"
    return program, window


def test_f1_both_ways_and_escape_restore_the_mode(xorg_dummy, source):
    assert xorg_dummy.mode() == DESKTOP
    program, full = _full_screen(xorg_dummy, source)
    xorg_dummy.wait_for_focus(full)
    xorg_dummy.hold("F1")
    windowed = xorg_dummy.wait_window(program, exclude=(full,))
    xorg_dummy.settle(windowed, program)
    assert xorg_dummy.mode() == DESKTOP, f"mode {xorg_dummy.mode()} after F1 to a window"
    xorg_dummy.wait_for_focus(windowed)
    xorg_dummy.hold("F1")
    again = xorg_dummy.wait_window(program, exclude=(full, windowed))
    xorg_dummy.settle(again, program)
    assert xorg_dummy.mode() == FULL, f"mode {xorg_dummy.mode()} after F1 back to full screen"
    xorg_dummy.quit_with_escape(program, again)   # its status is the last message's wParam
    assert xorg_dummy.mode() == DESKTOP, f"mode {xorg_dummy.mode()} after Escape"


@pytest.mark.parametrize("ending", ["close", "SIGTERM", "SIGINT", "SIGHUP", "SIGQUIT"])
def test_leaving_full_screen_restores_the_mode(xorg_dummy, source, ending):
    """The close button and each quit signal end the program with 0 and the desktop mode."""
    program, window = _full_screen(xorg_dummy, source)
    if ending == "close":
        xorg_dummy.close_request(window)
    else:
        os.kill(program.pid, getattr(signal, ending))
    code = xorg_dummy.wait_exit(program, 10)
    assert code == 0, f"exit code {code} after {ending}"
    assert xorg_dummy.mode() == DESKTOP, f"mode {xorg_dummy.mode()} after {ending}"


def _quit(platform, program, window):
    platform.close_request(window)
    code = platform.wait_exit(program, 10)
    assert code == 0, f"exit code {code}"


def _switch(platform, program, window, seen):
    platform.desktop.focus(window)
    platform.hold("F1")
    new = platform.wait_window(program, exclude=seen)
    platform.settle(new, program)
    seen.append(new)
    return new


# (the second copy's answer, the steps): each step is followed by the mode it must leave.
TWO_COPIES = {
    "the first quits first": ("yes", [("quit", 0, DESKTOP), ("quit", 1, DESKTOP)]),
    "the second quits first": ("yes", [("quit", 1, DESKTOP), ("quit", 0, DESKTOP)]),
    "the second goes full screen later": ("no", [("quit", 0, DESKTOP), ("F1", 1, FULL),
                                                 ("F1", 1, DESKTOP), ("quit", 1, DESKTOP)]),
}


@pytest.mark.parametrize("case", TWO_COPIES)
def test_two_copies_give_the_desktop_its_own_mode_back(xorg_dummy, source, case):
    """A second copy starts while the first is full screen (the display at 640x480, which is
    what it finds at its start): leaving full screen, whoever does it and in whatever order,
    gives the desktop's 1024x768, never the other copy's full-screen mode."""
    answer, steps = TWO_COPIES[case]
    first, first_window = _full_screen(xorg_dummy, source)
    second = xorg_dummy.start(source)
    xorg_dummy.answer(second, START, answer)
    seen = [first_window]
    second_window = xorg_dummy.wait_window(second, exclude=seen)
    xorg_dummy.settle(second_window, second)
    seen.append(second_window)
    copies = [[first, first_window], [second, second_window]]
    for step, (action, which, expected) in enumerate(steps):
        program, window = copies[which]
        if action == "quit":
            _quit(xorg_dummy, program, window)
        else:
            copies[which][1] = _switch(xorg_dummy, program, window, seen)
        assert xorg_dummy.mode() == expected, \
            f"mode {xorg_dummy.mode()} after step {step + 1} ({action} of copy {which + 1})"


@pytest.mark.parametrize("name, whole_group", [
    *((name, False) for name in ["SIGKILL", "SIGSEGV", "SIGABRT", "SIGUSR1", "SIGUSR2", "SIGALRM",
                                 "SIGXCPU"]),
    ("SIGKILL", True),  # the whole process group at once, as a supervisor's kill
], ids=lambda value: {True: "whole_group", False: "program"}.get(value, value))
def test_a_death_without_teardown_gives_the_desktop_mode_back(xorg_dummy, source, name, whole_group):
    """Killed in full screen by a signal no handler turns into the teardown: within a second
    the desktop has its mode again and nothing of the program is left running."""
    program, _ = _full_screen(xorg_dummy, source)
    (os.killpg if whole_group else os.kill)(program.pid, getattr(signal, name))
    program.proc.wait(10)
    wait_until(lambda: xorg_dummy.mode() == DESKTOP, 1.0, f"the desktop mode after {name}")
    wait_until(lambda: not session_processes(program.pid), 1.0,
               f"the program's processes to end after {name}")


def test_ctrl_z_leaves_full_screen_until_continued(xorg_dummy, source):
    """SIGTSTP in full screen: the desktop mode comes back, the window goes, the process stops.
    SIGCONT: full screen again, drawing on; it ends as usual. Twice, as a user may."""
    program, window = _full_screen(xorg_dummy, source)
    for _ in range(2):
        os.kill(program.pid, signal.SIGTSTP)
        wait_until(lambda: process_state(program.pid) == "T", 10, "the program to stop")
        assert xorg_dummy.mode() == DESKTOP, f"mode {xorg_dummy.mode()} while stopped"
        assert xorg_dummy.window_gone(window), "the full-screen window covers the desktop"
        os.kill(program.pid, signal.SIGCONT)
        wait_until(lambda: not xorg_dummy.window_gone(window), 10, "the window to come back")
        xorg_dummy.settle(window, program)
        assert xorg_dummy.mode() == FULL, f"mode {xorg_dummy.mode()} after SIGCONT"
        assert xorg_dummy.geometry(window) == (0, 0, 640, 480)
    _quit(xorg_dummy, program, window)
    assert xorg_dummy.mode() == DESKTOP
