"""A scenario whose platforms marker is misspelt, collected by the CTest entry
pytest.strict_markers: with --strict-markers (tests/pytest.ini) the collection fails, where an
unknown marker would only warn and the scenario would run on every desktop platform."""

import pytest


@pytest.mark.platfroms("linux")
def test_misspelt(platform):
    pass
