"""The web build in headless Chromium: each scenario of tests/web/web_tests.js (node and
puppeteer-core, which drive the page) as one pytest test.

The web build is made by the CTest fixture web.build in $NIGHTWALK_BUILD/web, or given by
NIGHTWALK_WEB_BUILD. By hand:
    cd tests && NIGHTWALK_WEB_BUILD=../build/web pytest-3 web/test_browser.py
"""

import os
import shutil
import subprocess

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "web_tests.js")
SOURCE = os.environ.get("NIGHTWALK_SOURCE", os.path.dirname(os.path.dirname(HERE)))
NODE = shutil.which("node")


def web_build():
    given = os.environ.get("NIGHTWALK_WEB_BUILD")
    if given:
        return os.path.abspath(given)
    build = os.environ.get("NIGHTWALK_BUILD")
    return os.path.join(build, "web") if build else None


def scenarios():
    if NODE is None:
        return []
    listed = subprocess.run([NODE, SCRIPT, "--list"], capture_output=True, text=True, timeout=60)
    return listed.stdout.split() if listed.returncode == 0 else []


def test_the_scenario_list_is_read():
    assert NODE is not None, "node is missing: scripts/setup test installs it"
    assert scenarios(), f"node {SCRIPT} --list gave no scenarios"


@pytest.mark.parametrize("scenario", scenarios())
def test_scenario(scenario):
    build = web_build()
    assert build and os.path.exists(os.path.join(build, "nightwalk.html")), \
        f"no web build at {build}: run the web.build CTest entry or set NIGHTWALK_WEB_BUILD"
    result = subprocess.run([NODE, SCRIPT, "--build", build, "--root", SOURCE, scenario],
                            capture_output=True, text=True, timeout=240)
    print(result.stdout)
    assert result.returncode == 0 and f"PASS {scenario}" in result.stdout, result.stdout + result.stderr
