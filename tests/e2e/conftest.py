"""Fixtures of the end-to-end suites beyond tests/conftest.py: the displays of
tests/harness/extra_displays.py, each for one test.

  xorg_dummy  the Linux build on Xorg's dummy driver, a display that really changes mode
  weston      the Linux build as a native Wayland client of a nested weston
"""

import pytest

from harness import extra_displays


def _opened(cls, tmp_path):
    reason = cls.unavailable()
    if reason:
        pytest.skip(f"{cls.name}: {reason}")
    return cls(tmp_path)


@pytest.fixture
def xorg_dummy(tmp_path):
    platform = _opened(extra_displays.LinuxOnXorgDummy, tmp_path)
    try:
        yield platform
    finally:
        platform.close()


@pytest.fixture
def weston(tmp_path):
    platform = _opened(extra_displays.LinuxOnWeston, tmp_path)
    try:
        yield platform
    finally:
        platform.close()
