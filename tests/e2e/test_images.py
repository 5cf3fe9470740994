"""The four images: their lines on standard output, and a missing one."""

import pytest

from harness.platforms import IMAGES, START, size_lines, working_folder


@pytest.mark.platforms("desktop", "browsers")
def test_four_images_print_eight_lines(platform, source):
    program, window = platform.start_windowed(source)
    platform.settle(window, program)
    platform.quit_with_escape(program, window)
    expected = "".join(size_lines(source, p) for p in IMAGES)
    assert program.stdout() == expected


@pytest.mark.platforms("desktop", "browsers")
@pytest.mark.parametrize("missing", IMAGES)
def test_a_missing_image_ends_the_start_with_one(platform, source, tmp_path, missing):
    """The images before the missing one print their lines, then "File Not Found", status 1."""
    folder = working_folder(str(tmp_path / "work"), without=(missing,), root=source)
    program = platform.start(folder)
    platform.answer(program, START, "no")
    code = platform.wait_exit(program)
    before = IMAGES[:IMAGES.index(missing)]
    expected = "".join(size_lines(source, p) for p in before) + f"File Not Found : {missing}\n"
    assert program.stdout() == expected
    assert code == 1, f"exit code {code}, expected 1"
