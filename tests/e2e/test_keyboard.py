"""The keyboard as real desktops have it: bursts of input faster than the program draws, and
keyboard layouts other than the US one, switched while the program runs. Keys go in by X key
code through XTest, as a keyboard sends them."""

import os
import subprocess
import time

import pytest
from Xlib import X
from Xlib.ext import xtest

from harness.xdisplay import Failure

# Mean pixel difference between two captures that counts as a moved picture (a steady one stays
# below 0.5, see Platform.settle).
MOVED = 2.0


def still(platform, window, program, pause=0.4, captures=3):
    """Whether the picture stays as it is over a while, after it has come to rest (a key left
    down keeps it moving, so it never rests)."""
    try:
        first = platform.settle(window, program)
    except Failure:
        return False
    for _ in range(captures):
        time.sleep(pause)
        if platform.capture_after_sync(window, program).mean_abs_difference(first) >= 0.5:
            return False
    return True


def moves(platform, window, program, keycode, pulses=5):
    """Whether holding the key (by key code) moves the picture; the hold grows from a quarter
    of a second, so a slow build still takes enough frame steps."""
    before = platform.settle(window, program)
    hold = 0.25
    for _ in range(pulses):
        send(platform, [(X.KeyPress, keycode)])
        time.sleep(hold)
        send(platform, [(X.KeyRelease, keycode)])
        if platform.settle(window, program).mean_abs_difference(before) > MOVED:
            return True
        hold *= 2
    return False


def send(platform, events):
    """XTest key events (type, key code), queued back to back, then one round trip."""
    desktop = platform.desktop
    for kind, keycode in events:
        xtest.fake_input(desktop.x, kind, keycode)
    desktop.x.sync()


def set_layout(platform, layout):
    subprocess.run(["setxkbmap", "-display", platform.server.display, *layout.split()],
                   check=True, capture_output=True, timeout=30,
                   env={**os.environ, "DISPLAY": platform.server.display})


@pytest.mark.platforms("linux")
@pytest.mark.parametrize("letters, rounds", [
    ("d", 5000),                  # 10,000 events of one key: D was left down
    ("thdcegijkmnop", 385),       # 10,010 events over 13 letters, pressed together, then released
])
def test_a_burst_of_key_input_leaves_no_key_down(platform, source, letters, rounds):
    """Keys pressed and released far faster than the program draws: once the burst is over
    the view rests (a lost release would keep T walking or D turning), and the keys still
    work."""
    program, window = platform.start_windowed(source)
    platform.settle(window, program)
    platform.wait_for_focus(window)
    codes = [platform.desktop.keycode(letter) for letter in letters]
    started = time.monotonic()
    burst = []
    for _ in range(rounds):
        burst += [(X.KeyPress, code) for code in codes] + [(X.KeyRelease, code) for code in codes]
    send(platform, burst)
    sent = time.monotonic() - started
    assert still(platform, window, program), \
        (f"the view keeps moving after {len(burst)} key events over {letters!r} "
         f"(sent in {sent:.1f} s): a release was lost")
    assert moves(platform, window, program, codes[0]), \
        f"{letters[0]!r} no longer moves the view after the burst"
    assert still(platform, window, program), f"the view keeps moving after {letters[0]!r}"
    platform.quit_with_escape(program, window)


# Each layout is switched to while the program runs (it starts on the US layout). Keys by their
# place on a US keyboard: those that must turn or walk, and those that must not (their label
# names a key the program has no use for).
LAYOUTS = [
    ("ru", "d t", ""),                 # Cyrillic labels: letters by position
    ("gr", "a h", ""),                 # Greek
    ("us", "d b", "e"),
    ("fr", "q d", "a"),                # AZERTY: A sits where a US Q is, and Q where A is
    ("de", "d f", "y"),                # QWERTZ: Z (nothing) where a US Y is
    ("us dvorak", "h j", "d"),         # Dvorak: D where a US H is, H where J is, E where D is
]


@pytest.mark.platforms("linux")
@pytest.mark.parametrize("layout, moving, resting", LAYOUTS, ids=[row[0] for row in LAYOUTS])
def test_letter_keys_follow_the_layout(platform, source, layout, moving, resting):
    """After the switch, the navigation keys work: on a Latin layout by their label, on a
    layout without Latin letters by their place. A Cyrillic layout switched in between
    leaves no trace once the Latin layout is back."""
    set_layout(platform, "us")
    codes = {letter: platform.desktop.keycode(letter) for letter in "abcdefghijklmnopqrstuvwxyz"}
    program, window = platform.start_windowed(source)
    platform.wait_for_focus(window)
    # First a key on the US layout, so the program has seen that layout before the switch.
    assert moves(platform, window, program, codes["d"]), "D does not turn the view on the US layout"
    assert still(platform, window, program), "the view keeps moving after D came up"
    switches = ["ru", layout] if layout not in ("ru", "gr") else [layout]
    for switched in switches:
        set_layout(platform, switched)
    platform.sync(window)
    for position in moving.split():
        assert moves(platform, window, program, codes[position]), \
            f"{layout}: the key where a US keyboard has {position!r} does not move the view"
        assert still(platform, window, program), \
            f"{layout}: the view keeps moving after the key at {position!r} came up"
    for position in resting.split():
        before = platform.settle(window, program)
        send(platform, [(X.KeyPress, codes[position])])
        time.sleep(0.5)
        send(platform, [(X.KeyRelease, codes[position])])
        after = platform.settle(window, program)
        assert after.mean_abs_difference(before) < 0.5, \
            (f"{layout}: the key where a US keyboard has {position!r} moved the view; its "
             "label names another key")
    platform.quit_with_escape(program, window)
