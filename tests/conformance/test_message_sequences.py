"""Message sequences of one small Win32 program (message_log.cpp) on our layer and on Wine,
compared step by step.

Both builds run on the same kind of screen (Xvfb 1024x768x24 with openbox, so minimising and
close requests are real), driven by the same X input: keys through XTest, and through the window
manager a resize, a minimise, a restore (as a task bar activates a window) and a close request.

What is compared: every message the layer declares in platform/win32.h (the ones the walkthrough
can see or acts on), with its deterministic parameters and whether it was sent or posted, and
every call result the program prints. Messages the layer does not declare (painting, IME,
non-client hit tests, icons, WM_DISPLAYCHANGE, ...) go to DefWindowProc in the walkthrough and
are not part of the layer's model; they are listed in the output, not compared.

Where Wine departs from Windows, the table WINE below says what Windows does instead, why Wine
differs and where Microsoft documents it; the layer's own deliberate departures are in
LAYER_DECISIONS. Any other difference fails.
"""

import os
import re
import time

import pytest

from harness import wine
from harness.program import helper, source_dir
from harness.xdisplay import Failure, WINDOW_TIMEOUT, wait_until

SCREEN = "1024x768x24"
MODE = "1024x768x32"          # full-screen part: the screen's own size, Windows' name of 24-bit
TITLE = "Message Log"
STEP_TIMEOUT = 60.0

# (step, what Wine sends, what Windows sends (and our layer), why, Microsoft's documentation)
WINE = [
    ("minimise",
     ["msg WM_NCACTIVATE 0 - sent", "msg WM_ACTIVATE 0,0 null sent", "msg WM_ACTIVATEAPP 0 - sent",
      "msg WM_KILLFOCUS null 0 sent",
      "msg WM_SYSCOMMAND 0xF020 - sent", "msg WM_WINDOWPOSCHANGING - - sent",
      "msg WM_GETMINMAXINFO - - sent", "msg WM_NCCALCSIZE 1 - sent",
      "msg WM_WINDOWPOSCHANGED - - sent", "msg WM_MOVE - - sent", "msg WM_SIZE 1 0x0 sent"],
     ["msg WM_SYSCOMMAND 0xF020 - sent", "msg WM_WINDOWPOSCHANGING - - sent",
      "msg WM_GETMINMAXINFO - - sent", "msg WM_NCCALCSIZE 1 - sent",
      "msg WM_WINDOWPOSCHANGED - - sent", "msg WM_MOVE - - sent", "msg WM_SIZE 1 0x0 sent",
      "msg WM_NCACTIVATE 0 - sent", "msg WM_ACTIVATE 0,1 null sent", "msg WM_ACTIVATEAPP 0 - sent",
      "msg WM_KILLFOCUS null 0 sent"],
     "On X the window manager moves the focus away before it iconifies the window, and Wine "
     "turns that focus loss into the deactivation, while the window is not minimised yet. On "
     "Windows SC_MINIMIZE minimises first and the deactivation follows, with the high word of "
     "WM_ACTIVATE's wParam saying the window is minimised.",
     "https://learn.microsoft.com/windows/win32/inputdev/wm-activate (wParam high word: "
     "minimized state); https://learn.microsoft.com/windows/win32/menurc/wm-syscommand"),
    ("restore",
     ["msg WM_ACTIVATEAPP 1 - sent", "msg WM_NCACTIVATE 0 - sent", "msg WM_ACTIVATE 1,1 null sent",
      "msg WM_SETFOCUS null 0 sent",
      "msg WM_SYSCOMMAND 0xF120 - sent", "msg WM_QUERYOPEN - - sent",
      "msg WM_WINDOWPOSCHANGING - - sent", "msg WM_GETMINMAXINFO - - sent",
      "msg WM_NCCALCSIZE 1 - sent", "msg WM_WINDOWPOSCHANGED - - sent", "msg WM_MOVE - - sent",
      "msg WM_SIZE 0 800x600 sent", "msg WM_ACTIVATE 1,0 null sent"],
     ["msg WM_SYSCOMMAND 0xF120 - sent", "msg WM_QUERYOPEN - - sent",
      "msg WM_WINDOWPOSCHANGING - - sent", "msg WM_GETMINMAXINFO - - sent",
      "msg WM_NCCALCSIZE 1 - sent", "msg WM_WINDOWPOSCHANGED - - sent", "msg WM_MOVE - - sent",
      "msg WM_SIZE 0 800x600 sent", "msg WM_ACTIVATEAPP 1 - sent", "msg WM_NCACTIVATE 1 - sent",
      "msg WM_ACTIVATE 1,0 null sent", "msg WM_SETFOCUS null 0 sent"],
     "On X the window manager maps and focuses the window before Wine sees it restored: Wine "
     "activates the still minimised window first (WM_ACTIVATE high word 1), restores it, then "
     "activates it again. A restore on Windows sends WM_QUERYOPEN, restores and then "
     "activates once.",
     "https://learn.microsoft.com/windows/win32/winmsg/wm-queryopen; "
     "https://learn.microsoft.com/windows/win32/inputdev/wm-activate"),
    ("box_yes_no_escape",
     ["call MessageBoxA 2"], ["call MessageBoxA 6"],
     "Wine 8.0 closes a Yes/No box on Escape with IDCANCEL. Windows ignores Escape in a box "
     "without a Cancel button; the driver then presses Return, which gives IDYES.",
     "https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-messageboxa (Return "
     "value: 'If the message box has no Cancel button, pressing ESC will no effect')"),
    ("box_ok_escape",
     ["call MessageBoxA 2"], ["call MessageBoxA 1"],
     "Wine 8.0 answers Escape in an OK box with IDCANCEL; Windows returns IDOK there.",
     "https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-messageboxa (Return "
     "value: 'If an MB_OK button is displayed and the user presses ESC, the return value will "
     "be IDOK')"),
]

# Dropped from Wine's log wherever it comes (at any time after a window shows, depending on the
# load): a move without a change of size, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED and WM_MOVE.
# Wine reports the window manager placing its frame around the window (an X ConfigureNotify) as
# a move; on Windows no window manager moves a window by itself after it is shown. (The layer
# reports no moves: nothing in the walkthrough reads them.)
WINE_FRAME_MOVE = ["msg WM_WINDOWPOSCHANGING - - sent", "msg WM_WINDOWPOSCHANGED - - sent",
                   "msg WM_MOVE - - sent"]
WINE_FRAME_MOVE_SOURCE = "https://learn.microsoft.com/windows/win32/winmsg/wm-windowposchanged"

# (step, what our layer does, what Windows does, why it is our decision, where it is written)
LAYER_DECISIONS = [
    ("box_yes_no_escape",
     ["call MessageBoxA 7"], ["call MessageBoxA 6"],
     "On the Linux desktops the layer serves, Escape means No in a Yes/No box; Windows ignores "
     "it (so Return, pressed next, answers Yes there).",
     "README.md (Escape answers No on the Linux build's boxes)"),
]


def declared_messages():
    """The WM_ names platform/win32.h declares (WM_USER is a range, not a message)."""
    with open(os.path.join(source_dir(), "platform", "win32.h")) as f:
        names = set(re.findall(r"^#define (WM_[A-Z]+) 0x", f.read(), re.M))
    return names - {"WM_USER"}


def steps_of(lines, declared):
    """{step: [compared lines]} and {step: [undeclared message names]} of one log."""
    steps, others, step = {}, {}, None
    for line in lines:
        fields = line.split(" ")
        if fields[0] == "step":
            step = fields[1]
            steps[step], others[step] = [], []
        elif step is None:
            continue
        elif fields[0] == "msg":
            if fields[1] in declared:
                steps[step].append(" ".join(fields[:5]))   # without the calling function
            else:
                others[step].append(fields[1])
        elif fields[0] in ("call", "loop", "timeout"):
            steps[step].append(line)
    return steps, others


def replace_run(sequence, old, new):
    """sequence with its first contiguous run equal to old replaced by new; None if absent."""
    for i in range(len(sequence) - len(old) + 1):
        if sequence[i:i + len(old)] == old:
            return sequence[:i] + new + sequence[i + len(old):]
    return None


class Driver:
    """Runs message_log on a platform and gives it, at each waiting step, the input it waits
    for. Returns the log's lines."""

    def __init__(self, platform, program):
        self.platform, self.program = platform, program
        self.window = None

    def the_window(self):
        found = self.platform.client_windows(TITLE)
        if not found:
            self.window = self.platform.wait_window(self.program, title=TITLE)
        else:
            self.window = found[-1]
        return self.window

    def key(self, key):
        window = self.the_window()
        self.platform.wait_for_focus(window)
        self.platform.desktop.key(key)

    def box(self, caption, key, then=None):
        def probe():
            self.program.check_running(f"the box {caption!r}")
            found = self.platform.client_windows(caption)
            return found[-1] if found else None
        window = wait_until(probe, WINDOW_TIMEOUT, f"the box {caption!r}")
        try:
            self.platform.wait_for_focus(window)
        except Failure:
            self.platform.desktop.focus(window)
        answered = self.program.stdout().count("call MessageBoxA")
        self.platform.desktop.key(key)
        if then is not None:
            # A box that ignores the first key has not returned a while later. (Its window
            # cannot tell: the next box may get the same window id.)
            time.sleep(1.0)
            if self.program.stdout().count("call MessageBoxA") == answered:
                self.platform.desktop.key(then)

    def act(self, step):
        platform = self.platform
        if step.endswith("key_letter"):
            self.key("a")
        elif step.endswith("key_f1"):
            self.key("F1")
        elif step.endswith("key_escape"):
            self.key("Escape")
        elif step == "resize":
            platform.resize(self.the_window(), 800, 600)
        elif step == "minimise":
            platform.minimise(self.the_window())
        elif step == "restore":
            platform.activate(self.window)
        elif step == "close_request":
            window = self.the_window()
            platform.take_focus(window)
            platform.close_request(window)
        elif step == "box_yes_no_return":
            self.box("Message Log Yes/No", "Return")
        elif step == "box_yes_no_escape":
            self.box("Message Log Yes/No", "Escape", then="Return")
        elif step == "box_ok_escape":
            self.box("Message Log OK", "Escape")
        else:
            raise Failure(f"message_log waits in step {step!r}, which the driver does not know")

    def run(self):
        done, step, deadline = 0, None, time.monotonic() + STEP_TIMEOUT
        while True:
            # Whether it still runs, asked before reading: what it printed before it ended is read.
            running = self.program.running()
            text = self.program.stdout()
            complete = text[:text.rfind("\n") + 1].splitlines()
            for line in complete[done:]:
                if line.startswith("step "):
                    step = line[5:]
                    deadline = time.monotonic() + STEP_TIMEOUT
                elif line == "waiting":
                    self.act(step)
                elif line == "done":
                    code = self.platform.wait_exit(self.program)
                    if code != 0:
                        raise Failure(f"message_log ended with {code}")
                    return complete
            done = len(complete)
            if not running:
                self.program.check_running(f"the end of step {step!r}")
            if time.monotonic() > deadline:
                raise Failure(f"step {step!r} did not end within {STEP_TIMEOUT:.0f} s:\n{text}")
            time.sleep(0.02)


def run_on(platform, start):
    return Driver(platform, start()).run()


@pytest.fixture
def wine_platform(tmp_path):
    reason = wine.WinePlatform.unavailable()
    exe = wine.windows_exe("tests/conformance/message_log.exe")
    if reason is None and not (exe and os.path.exists(exe)):
        reason = f"the cross-built message_log.exe is missing ({exe})"
    if reason:
        pytest.skip(f"wine: {reason}")
    (tmp_path / "wine").mkdir()
    platform = wine.WinePlatform(SCREEN, tmp_path / "wine")
    yield platform, exe
    platform.close()


@pytest.fixture
def linux_platform(tmp_path):
    (tmp_path / "linux").mkdir()
    platform = wine.ManagedLinuxPlatform(SCREEN, tmp_path / "linux")
    yield platform
    platform.close()


def test_message_sequences_match_wine_step_by_step(wine_platform, linux_platform, tmp_path):
    wine_run, exe = wine_platform
    env = {"MESSAGE_LOG_MODE": MODE}
    ours = run_on(linux_platform, lambda: linux_platform.start(
        source_dir(), env=env, command=[helper("NIGHTWALK_MESSAGE_LOG")]))
    theirs = run_on(wine_run, lambda: wine_run.start(source_dir(), env=env, exe=exe))
    (tmp_path / "linux.log").write_text("\n".join(ours) + "\n")
    (tmp_path / "wine.log").write_text("\n".join(theirs) + "\n")

    declared = declared_messages()
    our_steps, our_others = steps_of(ours, declared)
    wine_steps, wine_others = steps_of(theirs, declared)
    assert list(our_steps) == list(wine_steps), "the two runs went through different steps"

    problems, applied = [], []
    frame_moves = 0
    for step in our_steps:
        expected = wine_steps[step]
        while True:
            dropped = replace_run(expected, WINE_FRAME_MOVE, [])
            if dropped is None:
                break
            expected, frame_moves = dropped, frame_moves + 1
        for table, name in ((WINE, "wine"), ):
            for entry_step, old, new, _why, _source in table:
                if entry_step == step:
                    replaced = replace_run(expected, old, new)
                    if replaced is None:
                        problems.append(f"{step}: the {name} table's entry no longer applies "
                                        f"(Wine sent {expected})")
                    else:
                        expected = replaced
                        applied.append(f"{name}: {step}")
        actual = our_steps[step]
        for entry_step, old, new, _why, _source in LAYER_DECISIONS:
            if entry_step == step:
                replaced = replace_run(actual, old, new)
                if replaced is None:
                    problems.append(f"{step}: the layer decision no longer applies "
                                    f"(the layer sent {actual})")
                else:
                    actual = replaced
                    applied.append(f"layer decision: {step}")
        if actual != expected:
            problems.append(f"step {step}:\n  our layer: {our_steps[step]}\n"
                            f"  Wine{' (as Windows)' if expected != wine_steps[step] else ''}: "
                            f"{expected}")
    print(f"steps compared: {', '.join(our_steps)}")
    print(f"known differences applied: {applied}; window-manager moves dropped: {frame_moves}")
    for step in our_steps:
        extra = sorted(set(wine_others[step]) - set(our_others[step]))
        if extra:
            print(f"not compared ({step}): Wine also sent {', '.join(extra)}")
    assert not problems, "message sequences differ:\n" + "\n".join(problems) + \
        f"\nlogs: {tmp_path}"
