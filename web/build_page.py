#!/usr/bin/env python3
"""web/build_page.py - makes the page's files of one web build, after the program's link:

    build_page.py <build folder> <web folder> <data folder>

From the linked nightwalk.js and nightwalk.wasm, the images of <data folder> and the page's own
files in <web folder> (shell.html, loader.js, page.css) it writes nightwalk.html,
nightwalk-loader.js, nightwalk.css and nightwalk.data into <build folder>, and stamps nightwalk.js
and nightwalk.wasm in place.

Every file of a build carries the build's id (16 hex digits of a SHA-256 over all of them), so
that the page can tell a file of another build (a deploy half copied, an old file from a cache)
from its own, and a file that came in short from one of another version: nightwalk.wasm and nightwalk.data end in the 31 bytes
"nightwalk-build" + id (in the wasm as the payload of a custom section), nightwalk.js ends in a
statement that sets Module.nightwalkBuild to them, the loader begins with the id, and the page asks for every file with "?v=" + id, so that a new build is never taken from the
HTTP cache of an old one. The page holds the build's list of its files (their sizes, and where
each image lies in nightwalk.data) in a JSON block, which the page's loader reads; nothing reads
emscripten's generated code.
"""

import hashlib
import json
import os
import sys

MARK = b"nightwalk-build"
ID_LENGTH = 16
TRAILER = len(MARK) + ID_LENGTH
JS_STAMP_START = b'\nModule.nightwalkBuild="'
JS_STAMP_END = b'";'


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path + ".new", "wb") as f:
        f.write(data)
    os.replace(path + ".new", path)


def leb128(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def wasm_stamp(build_id):
    """A custom section named "nightwalk-build" whose payload is the id: the module's last bytes
    are then the mark and the id."""
    content = leb128(len(MARK)) + MARK + build_id
    return b"\x00" + leb128(len(content)) + content


def unstamped_js(js):
    at = js.rfind(JS_STAMP_START)
    if at >= 0 and js.endswith(JS_STAMP_END) and len(js) - at == len(JS_STAMP_START) + TRAILER + len(JS_STAMP_END):
        return js[:at]
    return js


def unstamped_wasm(wasm, build_id_length=ID_LENGTH):
    stamp = wasm_stamp(b"0" * build_id_length)
    if len(wasm) > len(stamp) and wasm[-TRAILER:-ID_LENGTH] == MARK and \
            wasm[-len(stamp):-TRAILER] == stamp[:-TRAILER]:
        return wasm[:-len(stamp)]
    return wasm


def package(data_folder):
    """nightwalk.data's images (every regular file below the folder, by name) and their list."""
    files, blobs, offset = [], [], 0
    for root, dirs, names in os.walk(data_folder, followlinks=True):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(root, name)
            blob = read(path)
            relative = os.path.relpath(path, os.path.dirname(data_folder.rstrip("/")))
            files.append({"name": relative.replace(os.sep, "/"), "start": offset, "end": offset + len(blob)})
            blobs.append(blob)
            offset += len(blob)
    return files, b"".join(blobs)


def main():
    build, web, data_folder = sys.argv[1:4]
    js = unstamped_js(read(os.path.join(build, "nightwalk.js")))
    wasm = unstamped_wasm(read(os.path.join(build, "nightwalk.wasm")))
    shell = read(os.path.join(web, "shell.html")).decode("utf-8")
    loader = read(os.path.join(web, "loader.js"))
    css = read(os.path.join(web, "page.css"))
    images, data = package(data_folder)

    digest = hashlib.sha256()
    for part in (js, wasm, data, shell.encode(), loader, css):
        digest.update(hashlib.sha256(part).digest())
    build_id = digest.hexdigest()[:ID_LENGTH].encode()

    js += JS_STAMP_START + MARK + build_id + JS_STAMP_END
    wasm += wasm_stamp(build_id)
    data += MARK + build_id
    loader = b'"use strict";\nvar nightwalkLoaderBuild = "' + build_id + b'";\n' + loader
    listing = {"build": build_id.decode(),
               "sizes": {"nightwalk.js": len(js), "nightwalk.wasm": len(wasm), "nightwalk.data": len(data)},
               "images": images}
    # "</" never appears in the JSON's names, so the block cannot end early.
    page = shell.replace("@BUILD@", build_id.decode()).replace(
        "@FILES@", json.dumps(listing, separators=(",", ":")))
    write(os.path.join(build, "nightwalk.js"), js)
    write(os.path.join(build, "nightwalk.wasm"), wasm)
    write(os.path.join(build, "nightwalk.data"), data)
    write(os.path.join(build, "nightwalk-loader.js"), loader)
    write(os.path.join(build, "nightwalk.css"), css)
    write(os.path.join(build, "nightwalk.html"), page.encode("utf-8"))


if __name__ == "__main__":
    main()
