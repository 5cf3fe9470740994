"""The Windows zip, built by scripts/package from the MinGW-w64 cross-build: its files, the
executable's headers, and the unpacked nightwalk.exe run under Wine (the harness's "wine"
platform) from its own folder."""

import os
import struct
import zipfile

import pytest

from harness.platforms import IMAGES, START, size_lines
from packages import build_package, source_version

FOLDER = f"nightwalk-{source_version()}-win64"


@pytest.fixture(scope="module")
def zip_path():
    return build_package("windows")


@pytest.fixture(scope="module")
def unpacked(zip_path, tmp_path_factory):
    """The zip unpacked into a folder with a space in its name, as a user's Downloads may be;
    the Wine platform runs its nightwalk.exe."""
    where = tmp_path_factory.mktemp("zip") / "unzipped here"
    with zipfile.ZipFile(zip_path) as archive:
        archive.extractall(where)
    folder = str(where / FOLDER)
    with pytest.MonkeyPatch.context() as patch:
        patch.setenv("NIGHTWALK_WINDOWS_EXE", os.path.join(folder, "nightwalk.exe"))
        yield folder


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
        files = {info.filename for info in archive.infolist() if not info.is_dir()}
        expected = {f"{FOLDER}/nightwalk.exe", f"{FOLDER}/README.md", f"{FOLDER}/LICENSE"} | \
            {f"{FOLDER}/{image}" for image in IMAGES}
        assert files == expected
        for name in IMAGES + ("README.md", "LICENSE"):
            with open(os.path.join(source, name), "rb") as f:
                assert archive.read(f"{FOLDER}/{name}") == f.read(), f"the zip's {name} differs from the checkout's"
        exe = archive.read(f"{FOLDER}/nightwalk.exe")
    # x86-64, PE32+, Windows GUI subsystem, symbols stripped.
    assert pe_headers(exe) == (0x8664, 0x20B, 2, 0)


@pytest.mark.platforms("wine")
def test_unpacked_exe_runs_under_wine(unpacked, platform, source):
    """nightwalk.exe started in its unpacked folder: the start question answered No (with N: in
    a Windows Yes/No box Escape does nothing), the render window with the scene in it, the four
    images' lines, and Esc ending it with 27 as on Linux."""
    program = platform.start(unpacked, exe=os.path.join(unpacked, "nightwalk.exe"))
    platform.answer(program, START, "no")
    window = platform.wait_window(program)
    assert platform.geometry(window)[2:] == (640, 480)
    picture = platform.settle(window, program)
    # Sky above, textured ground and buildings below: many colours, not an empty window.
    assert len(picture.colours(0, 640, 8, 240, 480, 8)) > 100
    assert platform.quit_with_escape(program, window) == 27
    assert platform.window_gone(window)
    assert program.stdout() == "".join(size_lines(source, image) for image in IMAGES)
