"""Fixtures of the end-to-end suites beyond tests/conftest.py: the displays of
tests/harness/extra_displays.py, each for one test.

  xorg_dummy  the Linux build on Xorg's dummy driver, a display that really changes mode
  weston      the Linux build as a native Wayland client of a nested weston
"""

import pytest

from harness import extra_displays


def _opened(cls, tmp_path):
    """An open cls for one test, closed after it; skips when cls is unavailable here."""
    reason = cls.unavailable()
    if reason:
        pytest.skip(f"{cls.name}: {reason}")
    platform = cls(tmp_path)
    try:
        yield platform
    finally:
        platform.close()


@pytest.fixture
def xorg_dummy(tmp_path):
    yield from _opened(extra_displays.LinuxOnXorgDummy, tmp_path)


@pytest.fixture
def weston(tmp_path):
    yield from _opened(extra_displays.LinuxOnWeston, tmp_path)
