"""The Debian package, built by scripts/package as a user would: its files and their modes, its
control fields (Depends as dpkg-shlibdeps computes it), lintian and appstreamcli over it, apt's
answer to installing it, and the launcher of a copy unpacked into a scratch root (dpkg -x),
started from another folder on a private Xvfb."""

import hashlib
import os
import re
import shlex
import subprocess
import xml.etree.ElementTree as ElementTree

import pytest

from harness.platforms import IMAGES, START, size_lines
from packages import build_package, changelog_version, gunzip_text, icon_sizes, read_png, source_version

LAUNCHER = "usr/bin/nightwalk"
PROGRAM = "usr/lib/nightwalk/nightwalk"
DESKTOP = "usr/share/applications/nightwalk.desktop"
# Named by its component id, reverse-DNS as AppStream 1.0 asks; the first release's was "nightwalk".
COMPONENT_ID = "example.c_seed_92249fe6.nightwalk"
METAINFO = f"usr/share/metainfo/{COMPONENT_ID}.metainfo.xml"
# Depends entries not computed from the program's ELF file, and why: SDL loads libGL.so.1 itself.
NAMED_BY_HAND = {"libgl1"}


def expected_files():
    """Every file of the package and its mode."""
    files = {LAUNCHER: "-rwxr-xr-x", PROGRAM: "-rwxr-xr-x"}
    for path in [DESKTOP, METAINFO, "usr/share/man/man6/nightwalk.6.gz",
                 "usr/share/doc/nightwalk/README.md", "usr/share/doc/nightwalk/copyright",
                 "usr/share/doc/nightwalk/changelog.gz"]:
        files[path] = "-rw-r--r--"
    for image in IMAGES:
        files["usr/share/nightwalk/" + image] = "-rw-r--r--"
    for size in icon_sizes():
        files[f"usr/share/icons/hicolor/{size}x{size}/apps/nightwalk.png"] = "-rw-r--r--"
    return files


@pytest.fixture(scope="module")
def deb():
    return build_package("deb")


@pytest.fixture(scope="module")
def root(deb, tmp_path_factory):
    """The package unpacked with dpkg -x into a scratch root (a space in its path, as in many
    users' folders)."""
    where = tmp_path_factory.mktemp("deb") / "scratch root"
    subprocess.run(["dpkg", "-x", deb, str(where)], check=True)
    return str(where)


def control_member(deb, member):
    """A file of the package's control archive, as dpkg-deb -I shows it."""
    return subprocess.run(["dpkg-deb", "-I", deb, member], check=True, capture_output=True, text=True).stdout


def control(deb):
    text = control_member(deb, "control")
    fields, key = {}, None
    for line in text.splitlines():
        if line.startswith(" ") and key:
            fields[key] += "\n" + line
        else:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return fields


def depends(field):
    """A Depends field as a list of clauses, each a list of (package, version condition)."""
    clauses = []
    for clause in field.split(","):
        alternatives = []
        for alternative in clause.split("|"):
            match = re.fullmatch(r"\s*([a-z0-9][a-z0-9.+-]*)(?::\S+)?\s*(?:\(([^)]*)\))?\s*", alternative)
            assert match, f"unreadable Depends entry {alternative!r}"
            alternatives.append((match.group(1), match.group(2)))
        clauses.append(alternatives)
    return clauses


def owner(path):
    """The installed package that holds a library file (merged /usr: either spelling)."""
    candidates = [path, os.path.realpath(path)]
    candidates += [re.sub(r"^/usr/lib/", "/lib/", p) for p in candidates]
    for candidate in candidates:
        found = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if found.returncode == 0:
            return found.stdout.split(":")[0].split(",")[0].strip()
    return None


def needed_libraries(binary):
    """The libraries the ELF file names (NEEDED), each with the file the loader takes for it."""
    headers = subprocess.run(["objdump", "-p", binary], check=True, capture_output=True, text=True).stdout
    needed = re.findall(r"^\s*NEEDED\s+(\S+)$", headers, re.M)
    resolved = subprocess.run(["ldd", binary], check=True, capture_output=True, text=True).stdout
    paths = dict(re.findall(r"^\s*(\S+) => (/\S+)", resolved, re.M))
    missing = [name for name in needed if name not in paths]
    assert not missing, f"ldd does not resolve {missing}"
    return {name: paths[name] for name in needed}


def installed_closure(clauses):
    """The installed packages that Depends clauses bring in through Depends and Pre-Depends, as
    apt would choose them: of each clause's alternatives the first one installed, real or
    provided by an installed package."""
    listing = subprocess.run(
        ["dpkg-query", "-W", "-f", "${db:Status-Abbrev}\t${Package}\t${Provides}\t${Depends}, ${Pre-Depends}\n"],
        check=True, capture_output=True, text=True).stdout
    needs, providers = {}, {}
    for line in listing.splitlines():
        status, package, provides, wanted = line.split("\t")
        if not status.startswith("ii"):
            continue
        wanted = wanted.strip(", ")
        needs[package] = depends(wanted) if wanted else []
        providers.setdefault(package, set()).add(package)
        for provided in filter(None, (p.split("(")[0].strip() for p in provides.split(","))):
            providers.setdefault(provided, set()).add(package)
    seen, todo = set(), list(clauses)
    while todo:
        clause = todo.pop()
        chosen = next((providers[name] for name, _ in clause if name in providers), set())
        for package in chosen - seen:
            seen.add(package)
            todo.extend(needs[package])
    return seen


def test_files_modes_owners_and_sums(deb, root, source):
    listing = subprocess.run(["dpkg-deb", "-c", deb], check=True, capture_output=True, text=True).stdout
    files = {}
    for line in listing.splitlines():
        mode, owners, _size, _day, _time, path = line.split(None, 5)
        assert owners == "root/root", f"{path} belongs to {owners}"
        path = path[2:] if path.startswith("./") else path
        if mode.startswith("d"):
            assert mode == "drwxr-xr-x", f"directory {path} has mode {mode}"
        else:
            files[path] = mode
    assert files == expected_files()
    # md5sums, which dpkg --verify checks an installed copy against: every file, its right sum.
    sums = dict(reversed(line.split(None, 1)) for line in control_member(deb, "md5sums").splitlines())
    assert set(sums) == set(files)
    for path, digest in sums.items():
        with open(os.path.join(root, path), "rb") as f:
            assert hashlib.md5(f.read()).hexdigest() == digest, f"md5sums is wrong for {path}"
    for image in IMAGES:
        with open(os.path.join(root, "usr/share/nightwalk", image), "rb") as a, \
                open(os.path.join(source, image), "rb") as b:
            assert a.read() == b.read(), f"the packaged {image} differs from the checkout's"
    # The program is stripped, and a 64-bit ELF file for this machine's architecture.
    described = subprocess.run(["file", "-b", os.path.join(root, PROGRAM)], check=True,
                               capture_output=True, text=True).stdout
    assert "ELF 64-bit" in described and ", stripped" in described, described


def test_icon_desktop_entry_and_metainfo_agree(deb, root, source):
    fields = control(deb)
    with open(os.path.join(root, DESKTOP), encoding="utf-8") as f:
        lines = f.read().splitlines()
    assert lines[0] == "[Desktop Entry]"
    entry = dict(line.split("=", 1) for line in lines[1:] if "=" in line)
    # By name, found on PATH, so that the entry moves with its prefix as the launcher does.
    assert shlex.split(entry["Exec"]) == [os.path.basename(LAUNCHER)]
    assert entry["Icon"] == "nightwalk"
    for size in icon_sizes():
        path = os.path.join(root, f"usr/share/icons/hicolor/{size}x{size}/apps/{entry['Icon']}.png")
        width, height, colour, rows = read_png(path)
        assert (width, height, colour) == (size, size, 6), f"{path}: {width}x{height}, colour type {colour}"
        with open(path, "rb") as a, open(os.path.join(source, f"packaging/icons/nightwalk-{size}.png"), "rb") as b:
            assert a.read() == b.read(), f"the packaged {size}-pixel icon differs from packaging/icons"
        # A rounded square: transparent corners, an opaque middle, a picture of many colours.
        assert rows[0][4] == 0 and rows[-1][-1] == 0, f"{path}: the corners are not transparent"
        middle = rows[size // 2][1:]
        assert set(middle[3::4][size // 4:3 * size // 4]) == {255}, f"{path}: the middle is not opaque"
        colours = {bytes(row[1 + 4 * x:4 + 4 * x]) for row in rows for x in range(size) if row[4 + 4 * x] == 255}
        assert len(colours) > 4 * size, f"{path}: only {len(colours)} colours"
    component = ElementTree.parse(os.path.join(root, METAINFO)).getroot()
    assert component.get("type") == "desktop-application"
    assert component.findtext("id") == COMPONENT_ID
    # The old id is taken over the way AppStream documents a rename.
    assert [e.text for e in component.findall("provides/id")] == ["nightwalk"]
    assert [e.text for e in component.findall("replaces/id")] == ["nightwalk"]
    assert re.fullmatch(r"https://\S+", component.findtext("url[@type='homepage']") or ""), \
        "no homepage URL"
    assert component.findtext("launchable") == os.path.basename(DESKTOP)
    assert component.findtext("icon") == entry["Icon"]
    assert component.findtext("provides/binary") == os.path.basename(LAUNCHER)
    assert component.find("releases/release").get("version") == fields["Version"]
    assert component.findtext("project_license") == "MIT"
    validated = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic",
                                os.path.join(root, METAINFO)], capture_output=True, text=True)
    report = validated.stdout + validated.stderr
    print(f"appstreamcli validate --pedantic:\n{report}")
    assert not re.search(r"^E:", report, re.M), report
    # Changelog and manual page: compressed, readable, the same version as the package.
    assert changelog_version(gunzip_text(os.path.join(root, "usr/share/doc/nightwalk/changelog.gz"))) \
        == fields["Version"]
    manual = gunzip_text(os.path.join(root, "usr/share/man/man6/nightwalk.6.gz"))
    assert re.search(r"^\.TH NIGHTWALK 6 ", manual, re.M), "the manual page has no .TH NIGHTWALK 6 line"


def test_control_fields_and_computed_depends(deb, root):
    fields = control(deb)
    architecture = subprocess.run(["dpkg", "--print-architecture"], check=True, capture_output=True,
                                  text=True).stdout.strip()
    assert (fields["Package"], fields["Version"], fields["Architecture"]) == \
        ("nightwalk", source_version(), architecture)
    assert re.fullmatch(r".+ <[^@\s]+@[^@\s]+>", fields["Maintainer"]), fields["Maintainer"]
    synopsis, *long_lines = fields["Description"].splitlines()
    assert synopsis and len(long_lines) >= 3, fields["Description"]
    assert all(len(line) <= 80 for line in long_lines), fields["Description"]
    # Every library the program links is named, through the package that holds it...
    clauses = depends(fields["Depends"])
    named = {package for clause in clauses for package, _ in clause}
    owners = {}
    for soname, path in needed_libraries(os.path.join(root, PROGRAM)).items():
        owners[soname] = owner(path)
        assert owners[soname], f"no installed package holds {path} ({soname})"
        assert owners[soname] in named, f"{soname} is in {owners[soname]}, which Depends does not name"
    # ...and nothing else but the entries named by hand.
    for clause in clauses:
        assert {p for p, _ in clause} & (set(owners.values()) | NAMED_BY_HAND), \
            f"Depends entry {clause} holds none of the linked libraries"
    # The message boxes need the X core fonts where the X server runs, which need not be here.
    assert [p for clause in depends(fields["Recommends"]) for p, _ in clause] == ["xfonts-base"]
    # dpkg-shlibdeps takes lowest versions from the symbols the program uses.
    libc = [condition for clause in clauses for package, condition in clause if package == "libc6"]
    assert libc and libc[0] and libc[0].startswith(">="), f"libc6 without a lowest version: {libc}"
    print(f"Depends: {fields['Depends']}")


def test_copyright_file_is_machine_readable_with_the_mit_licence(root, source):
    """Debian's machine-readable format: a header paragraph, a Files paragraph for everything
    under the MIT licence (Debian's name for it: Expat) and that licence's text, the LICENSE
    file's own."""
    with open(os.path.join(root, "usr/share/doc/nightwalk/copyright"), encoding="utf-8") as f:
        paragraphs = [dict(re.findall(r"^([A-Za-z-]+): ?(.*(?:\n .*)*)", block, re.M))
                      for block in f.read().strip().split("\n\n")]
    header, files, licence = paragraphs
    assert header["Format"] == "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    assert header["Upstream-Name"] == "nightwalk"
    assert (files["Files"], files["License"]) == ("*", "Expat")
    assert files["Copyright"].startswith("2026 ")
    name, *text = licence["License"].split("\n")
    assert name == "Expat"
    with open(os.path.join(source, "LICENSE"), encoding="utf-8") as f:
        permission = f.read().split("\n\n", 2)[2]
    words = lambda lines: " ".join(line.strip() for line in lines if line.strip() not in ("", ".")).split()
    assert words(text) == words(permission.splitlines()), "the copyright file's licence is not LICENSE's"


def test_lintian_reports_no_errors_or_warnings(deb, tmp_path):
    # lintian leaves a cache file in its temporary folder: the test's own, which pytest prunes.
    checked = subprocess.run(["lintian", "--pedantic", "--display-info", "--display-experimental", deb],
                             capture_output=True, text=True, timeout=300,
                             env={**os.environ, "TMPDIR": str(tmp_path)})
    tags = [line for line in checked.stdout.splitlines() if re.match(r"^[EWIPXO]: ", line)]
    print("lintian --pedantic --display-info --display-experimental:\n" + "\n".join(tags or ["(no tags)"]))
    assert checked.returncode in (0, 1), checked.stderr
    bad = [line for line in tags if line[0] in "EW"]
    assert not bad, "\n".join(bad)


def test_apt_would_install_it(deb):
    simulated = subprocess.run(["apt-get", "install", "--simulate", "--no-install-recommends", deb],
                               capture_output=True, text=True, timeout=120)
    assert simulated.returncode == 0, simulated.stdout + simulated.stderr
    assert re.search(r"^(Inst nightwalk|nightwalk is already)", simulated.stdout, re.M), simulated.stdout


@pytest.mark.platforms("linux")
def test_unpacked_launcher_starts_the_program_from_another_folder(deb, root, source, platform, tmp_path):
    """The launcher of the unpacked package, started from an unrelated folder: the start
    question answered No, the window shows the start view, every library the running program
    has loaded (also the ones SDL and Mesa load themselves) comes from a package that Depends
    brings in, and Esc ends it with 27."""
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    program = platform.start(str(elsewhere), command=[os.path.join(root, LAUNCHER)])
    platform.answer(program, START, "no")
    window = platform.wait_window(program)
    assert os.path.realpath(f"/proc/{program.pid}/exe") == os.path.realpath(os.path.join(root, PROGRAM))
    assert os.path.realpath(f"/proc/{program.pid}/cwd") == os.path.realpath(
        os.path.join(root, "usr/share/nightwalk"))
    assert platform.geometry(window)[2:] == (640, 480)
    picture = platform.settle(window, program)
    # Sky above, textured ground and buildings below: many colours, not an empty window.
    assert len(picture.colours(0, 640, 8, 240, 480, 8)) > 100
    loaded = set()
    with open(f"/proc/{program.pid}/maps", encoding="utf-8") as f:
        for line in f:
            fields = line.split(None, 5)
            if len(fields) == 6 and re.match(r"/(usr/)?lib/\S*\.so(\.[\d.]+)?$", fields[5].strip()):
                loaded.add(fields[5].strip())
    assert any("libGL.so.1" in path for path in loaded), "SDL has not loaded libGL.so.1"
    closure = installed_closure(depends(control(deb)["Depends"]))
    strays = {path: owner(path) for path in loaded if owner(path) not in closure}
    assert not strays, f"loaded from packages that Depends does not bring in: {strays}"
    assert platform.quit_with_escape(program, window) == 27
    assert platform.window_gone(window)
    assert program.stdout() == "".join(size_lines(source, image) for image in IMAGES)
