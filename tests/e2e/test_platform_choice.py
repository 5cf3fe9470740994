"""A developer's NIGHTWALK_PLATFORMS under CTest: each entry runs the scenarios of its own platforms
that the developer's list names, and an entry left with none is skipped with the reason."""

import json
import os
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
SCENARIOS = os.path.join(HERE, "test_window_and_close.py")


def entry_environments():
    build = os.environ.get("NIGHTWALK_BUILD")
    if not build:
        pytest.skip("NIGHTWALK_BUILD is not set: run through ctest")
    shown = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, capture_output=True,
                           text=True, check=True, timeout=60)
    environments = {}
    for test in json.loads(shown.stdout)["tests"]:
        for prop in test.get("properties", []):
            if prop["name"] == "ENVIRONMENT":
                environments[test["name"]] = dict(v.split("=", 1) for v in prop["value"])
    return environments


def test_entries_leave_the_developers_choice_to_the_developer():
    environments = entry_environments()
    for name in ("e2e.window_and_close", "web.chromium"):
        if name not in environments:
            continue    # web.chromium is there where the web build is
        assert "NIGHTWALK_PLATFORMS" not in environments[name], \
            f"{name} sets NIGHTWALK_PLATFORMS itself, so a developer's choice has no effect"
    assert environments["e2e.window_and_close"]["NIGHTWALK_ENTRY_PLATFORMS"] == "linux,wine"


@pytest.mark.parametrize("entry, chosen, collected", [
    ("linux,wine", "linux", {"linux"}),
    ("linux,wine", "wine,chromium", {"wine"}),
    ("linux,wine", None, {"linux", "wine"}),
])
def test_the_scenarios_collected_are_the_entrys_that_the_developer_names(entry, chosen, collected):
    env = {k: v for k, v in os.environ.items() if k != "NIGHTWALK_PLATFORMS"}
    env["NIGHTWALK_ENTRY_PLATFORMS"] = entry
    if chosen:
        env["NIGHTWALK_PLATFORMS"] = chosen
    listed = subprocess.run([sys.executable, "-m", "pytest", "-p", "no:cacheprovider", "--collect-only",
                             "-q", SCENARIOS], cwd=TESTS, env=env, capture_output=True, text=True,
                            timeout=120)
    assert listed.returncode == 0, listed.stdout + listed.stderr
    ids = [line for line in listed.stdout.splitlines() if "::" in line]
    assert ids, listed.stdout
    platforms = {line.split("[", 1)[1].split("]")[0].split("-")[0] for line in ids if "[" in line}
    assert platforms == collected, listed.stdout


def test_an_entry_the_developer_chose_none_of_is_skipped_with_the_reason():
    env = dict(os.environ, NIGHTWALK_ENTRY_PLATFORMS="chromium", NIGHTWALK_PLATFORMS="linux")
    ran = subprocess.run([sys.executable, "-m", "pytest", "-p", "no:cacheprovider", "-q", SCENARIOS],
                         cwd=TESTS, env=env, capture_output=True, text=True, timeout=120)
    assert ran.returncode == 77, ran.stdout + ran.stderr
    assert "NIGHTWALK_PLATFORMS=linux chooses none of this entry's platforms (chromium)" in ran.stdout
