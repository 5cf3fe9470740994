"""The Windows zip, built by scripts/package from the MinGW-w64 cross-build: its files, the
executable's headers, and the unpacked nightwalk.exe run under Wine on a private Xvfb."""

import os
import re
import struct
import zipfile

import pytest

from harness.platforms import IMAGES, START, TITLE, size_lines
from packages import build_package, source_version
from wine_run import WineSession, wine_unavailable

FOLDER = f"nightwalk-{source_version()}-win64"


@pytest.fixture(scope="module")
def zip_path():
    return build_package("windows")


@pytest.fixture
def unpacked(zip_path, tmp_path):
    """The zip unpacked into a folder with a space in its name, as a user's Downloads may be."""
    where = tmp_path / "unzipped here"
    with zipfile.ZipFile(zip_path) as archive:
        archive.extractall(where)
    return str(where / FOLDER)


def pe_headers(blob):
    """(machine, optional header magic, subsystem, symbol count) of a PE file."""
    assert blob[:2] == b"MZ", "no MZ header"
    pe, = struct.unpack_from("<I", blob, 0x3C)
    assert blob[pe:pe + 4] == b"PE\0\0", "no PE signature"
    machine, _sections, _stamp, _symbols_at, symbols, _optional_size, _flags = \
        struct.unpack_from("<HHIIIHH", blob, pe + 4)
    magic, = struct.unpack_from("<H", blob, pe + 24)
    subsystem, = struct.unpack_from("<H", blob, pe + 24 + 68)
    return machine, magic, subsystem, symbols


def test_zip_holds_the_program_its_images_and_the_readme(zip_path, source):
    assert os.path.basename(zip_path) == FOLDER + ".zip"
    with zipfile.ZipFile(zip_path) as archive:
        assert archive.testzip() is None, "a member of the zip is damaged"
        files = {info.filename: info for info in archive.infolist() if not info.is_dir()}
        expected = {f"{FOLDER}/nightwalk.exe", f"{FOLDER}/README.md"} | {f"{FOLDER}/{image}" for image in IMAGES}
        assert set(files) == expected
        for image in IMAGES + ("README.md",):
            with open(os.path.join(source, image), "rb") as f:
                assert archive.read(f"{FOLDER}/{image}") == f.read(), f"the zip's {image} differs from the checkout's"
        exe = archive.read(f"{FOLDER}/nightwalk.exe")
    # x86-64, PE32+, Windows GUI subsystem, symbols stripped.
    assert pe_headers(exe) == (0x8664, 0x20B, 2, 0)


@pytest.mark.skipif(wine_unavailable() is not None, reason=str(wine_unavailable()))
def test_unpacked_exe_runs_under_wine(unpacked, source, tmp_path):
    """nightwalk.exe started in its unpacked folder under Wine: the start question (a Windows
    message box: answered with N, since Escape does nothing in a Yes/No box), the render window
    with the scene in it, the four images' lines, and Esc ending it with 27 as on Linux."""
    with WineSession(str(tmp_path)) as wine:
        program = wine.start(unpacked, os.path.join(unpacked, "nightwalk.exe"))
        box = wine.wait_window(program, START.caption)
        wine.focus(box)
        wine.desktop.key("n")
        window = wine.wait_window(program, TITLE)
        assert wine.desktop.geometry(window)[2:4] == (640, 480)
        picture = wine.scene_shown(window, program)
        assert len(picture.colours(0, 640, 8, 240, 480, 8)) > 100
        wine.focus(window)
        wine.desktop.keydown("Escape")
        try:
            code = program.wait_exit(60)
        finally:
            wine.desktop.keyup("Escape")
        assert code == 27
        # Wine passes on the program's own lines; its line ends are Windows'.
        printed = re.sub(r"\r\n", "\n", program.stdout())
        assert printed == "".join(size_lines(source, image) for image in IMAGES)
