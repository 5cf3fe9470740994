"""cmake --install into a temporary prefix, then the installed launcher on a private Xvfb.

Checks the installed layout and desktop entry, then starts the program twice from an unrelated
folder: through the desktop entry's command (the launcher by name, on PATH), before and after the
whole prefix has been moved, which only works if the launcher finds everything relative to itself
and the entry names no absolute path.
Each run must load the four images from prefix/share/nightwalk/data, reach the main loop and end
cleanly on Esc.
"""

import os
import shlex
import shutil
import subprocess

import pytest

from harness.platforms import IMAGES, START, size_lines

pytestmark = pytest.mark.platforms("linux")


def desktop_entry(path):
    entry = {}
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    assert lines and lines[0] == "[Desktop Entry]", "the desktop entry has no [Desktop Entry] group"
    for line in lines[1:]:
        if line and not line.startswith("#"):
            key, _, value = line.partition("=")
            entry[key] = value
    return entry


def check_layout(prefix, source):
    for program in ("bin/nightwalk", "lib/nightwalk/nightwalk"):
        path = os.path.join(prefix, program)
        assert os.path.isfile(path) and os.access(path, os.X_OK), f"{program} is not installed"
    for image in IMAGES:
        installed = os.path.join(prefix, "share/nightwalk", image)
        assert os.path.isfile(installed), f"{image} is not installed"
        with open(installed, "rb") as a, open(os.path.join(source, image), "rb") as b:
            assert a.read() == b.read(), f"the installed {image} differs from the checkout's"
    entry = desktop_entry(os.path.join(prefix, "share/applications/nightwalk.desktop"))
    assert entry.get("Type") == "Application", "the desktop entry is not an application"
    assert entry.get("Name") == "nightwalk", f"desktop entry name {entry.get('Name')!r}"
    assert entry.get("Terminal") == "false", "the desktop entry asks for a terminal"
    return shlex.split(entry.get("Exec", ""))


def desktop_command(prefix, source):
    """The installed launcher the desktop entry runs: its Exec names the launcher, found on
    PATH as a desktop finds it with prefix/bin there (no absolute path, which would not move
    with the prefix)."""
    command = check_layout(prefix, source)
    assert len(command) == 1 and "/" not in command[0], f"the desktop entry runs {command}"
    found = shutil.which(command[0], path=os.pathsep.join([os.path.join(prefix, "bin"), "/usr/bin", "/bin"]))
    assert found == os.path.join(prefix, "bin/nightwalk"), \
        f"the desktop entry runs {found}, not the installed launcher"
    return found


def run_once(platform, command, elsewhere, prefix, expected_stdout):
    """Starts command from the folder elsewhere, answers No, checks where the program runs and
    what it printed, quits with Esc."""
    program = platform.start(elsewhere, command=[command])
    platform.answer(program, START, "no")
    window = platform.wait_window(program)
    # The launcher execs the program: same process, now the installed binary in the images' folder.
    assert os.path.realpath(f"/proc/{program.pid}/exe") == os.path.realpath(
        os.path.join(prefix, "lib/nightwalk/nightwalk")), "the running program is not the installed one"
    assert os.path.realpath(f"/proc/{program.pid}/cwd") == os.path.realpath(
        os.path.join(prefix, "share/nightwalk")), "the program does not run in share/nightwalk"
    platform.desktop.focus(window)
    code = platform.quit_with_escape(program, window)
    assert platform.window_gone(window), "the window is still there after Esc"
    assert program.stdout() == expected_stdout
    return code


def test_installed_launcher_runs_from_another_folder(platform, source, tmp_path):
    build = os.environ.get("NIGHTWALK_BUILD")
    assert build, "NIGHTWALK_BUILD names no build directory"
    expected_stdout = "".join(size_lines(source, image) for image in IMAGES)
    prefix = str(tmp_path / "first prefix")   # a space, as in many users' folders
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    code = run_once(platform, desktop_command(prefix, source), str(elsewhere), prefix, expected_stdout)
    moved = str(tmp_path / "moved")
    os.rename(prefix, moved)
    moved_code = run_once(platform, desktop_command(moved, source), str(elsewhere), moved,
                          expected_stdout)
    print(f"installed, started twice from another folder; exit codes after Esc {code}, {moved_code}")
