"""Standard streams as launchers and shells hand them over: closed (`nightwalk >&-`), or a pipe
whose reader has gone (`nightwalk | head -n 8`). Either way the program runs as usual: it
draws, loads its images again at F1 and ends with 0 at its close button."""

import os

import pytest

from harness.platforms import IMAGES, START, size_lines
from harness.program import helper
from harness.xdisplay import wait_until


def _runs_on(platform, program, at_first_frames=None):
    """Answers No, draws, runs at_first_frames(), switches with F1 (which prints the image
    lines again) and draws there too, then ends through the close request with 0."""
    platform.answer(program, START, "no")
    window = platform.wait_window(program)
    platform.settle(window, program)
    if at_first_frames is not None:
        at_first_frames()
    platform.wait_for_focus(window)
    platform.hold("F1")
    full = platform.wait_window(program, exclude=(window,))
    platform.settle(full, program)
    platform.close_request(full)
    code = platform.wait_exit(program, 10)
    assert code == 0, f"exit code {code}"


@pytest.mark.platforms("linux")
@pytest.mark.screen("640x480x16")
@pytest.mark.parametrize("closed", [(1,), (2,), (0, 1, 2)], ids=[">&-", "2>&-", "all three"])
def test_closed_standard_streams_become_dev_null(platform, source, closed):
    """Each closed stream is /dev/null while the program runs (not its X connection)."""
    redirections = " ".join(f"{fd}>&-" if fd else "<&-" for fd in closed)
    command = ["sh", "-c", f'exec "$0" {redirections}', helper("NIGHTWALK_BINARY")]
    program = platform.start(source, command=command)
    platform.wait_box(program, START)
    for fd in closed:
        target = os.readlink(f"/proc/{program.pid}/fd/{fd}")
        assert target == "/dev/null", f"descriptor {fd} is {target}, expected /dev/null"
    _runs_on(platform, program)
    if 1 not in closed:
        eight = "".join(size_lines(source, p) for p in IMAGES)
        assert program.stdout() == eight * 2, f"standard output:\n{program.stdout()}"


@pytest.mark.platforms("linux")
@pytest.mark.screen("640x480x16")
@pytest.mark.parametrize("lines_read", [0, 8], ids=["before any line", "after the first eight"])
def test_a_reader_that_has_gone_costs_only_its_lines(platform, source, tmp_path, lines_read):
    """Standard output is a pipe (a named one, so the harness runs the program as usual) whose
    reader takes lines_read lines and goes: the image lines written after that, at the start
    or at F1, are lost and the program runs on."""
    fifo = str(tmp_path / "stdout")
    os.mkfifo(fifo)
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    received = b""

    def read_and_go():
        nonlocal received

        def enough():
            nonlocal received
            try:
                received += os.read(reader, 4096)
            except BlockingIOError:
                pass
            return received.count(b"\n") >= lines_read
        wait_until(enough, 20, f"{lines_read} lines on the pipe")
        os.close(reader)

    try:
        command = ["sh", "-c", 'exec "$0" >"$1"', helper("NIGHTWALK_BINARY"), fifo]
        program = platform.start(source, command=command)
        # The question is up once the shell has opened the pipe and started the program.
        platform.wait_box(program, START)
    except BaseException:
        os.close(reader)
        raise
    if lines_read:
        _runs_on(platform, program, read_and_go)
        eight = "".join(size_lines(source, p) for p in IMAGES)
        assert received.decode() == eight, f"the reader got {received!r}"
    else:
        read_and_go()
        _runs_on(platform, program)
