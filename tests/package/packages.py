"""What the package tests share: building a package with scripts/package as a user would, and
reading the files every package carries."""

import gzip
import os
import re
import struct
import subprocess
import zlib

from harness.program import source_dir


def build_package(kind):
    """Runs scripts/package <kind> ("deb" or "windows") into a folder of the test build; returns
    the package's path (the last line scripts/package prints)."""
    build = os.environ.get("NIGHTWALK_BUILD")
    assert build, "NIGHTWALK_BUILD names no build directory"
    env = dict(os.environ, NIGHTWALK_PACKAGE_BUILD=os.path.join(os.path.abspath(build), "package-test"),
               NIGHTWALK_JOBS="4")
    done = subprocess.run([os.path.join(source_dir(), "scripts", "package"), kind], env=env,
                          capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, f"scripts/package {kind} failed:\n{done.stdout}\n{done.stderr}"
    path = done.stdout.splitlines()[-1]
    assert os.path.isfile(path), f"scripts/package {kind} printed {path!r}, which is no file"
    return path


def changelog_version(text):
    """The version of the top entry of a Debian changelog."""
    match = re.match(r"nightwalk \(([^)]+)\) ", text)
    assert match, f"the changelog does not start with a nightwalk entry: {text[:60]!r}"
    return match.group(1)


def source_version():
    with open(os.path.join(source_dir(), "packaging", "changelog"), encoding="utf-8") as f:
        return changelog_version(f.read())


def gunzip_text(path):
    with gzip.open(path, "rt", encoding="utf-8") as f:
        return f.read()


def icon_sizes():
    """The sizes of the icon files in packaging/icons (nightwalk-<size>.png)."""
    names = os.listdir(os.path.join(source_dir(), "packaging", "icons"))
    sizes = sorted(int(m.group(1)) for m in map(re.compile(r"nightwalk-(\d+)\.png$").match, names) if m)
    assert sizes, "packaging/icons holds no icon"
    return sizes


def read_png(path):
    """Checks a PNG file's structure (signature, chunk CRCs, IHDR first, IEND last, the image
    data's length for its size) and returns (width, height, colour type, rows of raw bytes)."""
    with open(path, "rb") as f:
        blob = f.read()
    assert blob[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: no PNG signature"
    pos, chunks = 8, []
    while pos < len(blob):
        length, kind = struct.unpack(">I4s", blob[pos:pos + 8])
        data = blob[pos + 8:pos + 8 + length]
        crc, = struct.unpack(">I", blob[pos + 8 + length:pos + 12 + length])
        assert zlib.crc32(kind + data) == crc, f"{path}: bad CRC in chunk {kind!r}"
        chunks.append((kind, data))
        pos += 12 + length
    kinds = [kind for kind, _ in chunks]
    assert kinds[0] == b"IHDR" and kinds[-1] == b"IEND", f"{path}: chunks {kinds}"
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    assert (depth, interlace) == (8, 0), f"{path}: depth {depth}, interlace {interlace}"
    channels = {2: 3, 6: 4}[colour]
    raw = zlib.decompress(b"".join(data for kind, data in chunks if kind == b"IDAT"))
    stride = 1 + width * channels
    assert len(raw) == height * stride, f"{path}: {len(raw)} bytes of image data for {width}x{height}"
    return width, height, colour, [raw[y * stride:(y + 1) * stride] for y in range(height)]
