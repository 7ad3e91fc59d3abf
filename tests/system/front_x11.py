#!/usr/bin/env python3
"""Under a virtual X server of its own, with the mouse and keyboard alone: the
intro is skipped, a person types a name and picks a token, two computer
players are added, the classic board and the standard rules are chosen, and
the game starts (the game folder's account history is begun anew). A
screenshot of each front-end screen passed through is written to the
working folder (front-*.png) when FRONT_SHOTS is set."""
import os
import struct
import sys
import time
import zlib

from Xlib import X
from Xlib.ext import xtest

import x11_session

game = sys.argv[1]
history = os.path.join(os.path.dirname(game), "acchist.txt")

session = x11_session.Session(game)
proc, d, root, window, finish = session.proc, session.display, session.root, session.window, session.finish


def pixel(x, y):
    return x11_session.pixel(window, x, y)


def brass_or_red(x, y):
    """A button's brass edge or red face is shown at the point."""
    r, g, b = pixel(x, y)
    return r > 70 and r > g + 25 and r > b + 25


def wait_for(test, what, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and proc.poll() is None:
        if test():
            return
        time.sleep(0.05)
    shot("failed")
    finish(f"{what} did not come (the game {'ended' if proc.poll() is not None else 'runs'})")


def shot(name):
    if not os.environ.get("FRONT_SHOTS"):
        return
    raw = window.get_image(0, 0, 800, 600, X.ZPixmap, 0xFFFFFFFF).data
    rows = b"".join(b"\0" + bytes(c for i in range(y * 3200, y * 3200 + 3200, 4) for c in (raw[i + 2], raw[i + 1], raw[i]))
                    for y in range(600))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(f"front-{name}.png", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 800, 600, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def click(x, y):
    window.warp_pointer(x, y)
    d.sync()
    time.sleep(0.05)
    xtest.fake_input(d, X.ButtonPress, 1)
    d.sync()
    time.sleep(0.05)
    xtest.fake_input(d, X.ButtonRelease, 1)
    d.sync()


def press_and_wait(x, y, gone, what):
    """Clicks a button and waits until the screen it belongs to has gone."""
    click(x, y)
    wait_for(lambda: not brass_or_red(*gone), what)


# Past the intro: a key on the splash and the videos.
deadline = time.monotonic() + 40
while time.monotonic() < deadline and proc.poll() is None and not brass_or_red(296, 253):
    x11_session.press(d, window, "space")
    time.sleep(0.3)
wait_for(lambda: brass_or_red(296, 253), "the main screen")
shot("main")
began = os.path.getmtime(history) if os.path.exists(history) else 0
print("the front end shows after the intro")

def backdrop():
    """A screen with a background of its own shows its brass top edge."""
    return brass_or_red(400, 2)


press_and_wait(400, 253, (296, 253), "the name entry")
wait_for(backdrop, "the name entry")
wait_for(lambda: brass_or_red(144, 385), "the name entry's frame")
for key in ["A", "n", "n"]:
    x11_session.press(d, window, key)
time.sleep(0.3)
shot("name")
x11_session.press(d, window, "Return")
wait_for(lambda: brass_or_red(521, 300), "the token screen")
click(127, 391)  # the kite
time.sleep(0.5)
shot("token")
click(425, 452)  # OK
wait_for(lambda: not backdrop(), "the roster after the person")
print("a person typed a name and picked a token")

for level in [(400, 285), (160, 285)]:
    wait_for(lambda: brass_or_red(550, 286), "the roster")
    click(655, 286)  # add a computer player
    wait_for(backdrop, "the computer levels")
    time.sleep(0.3)
    shot("levels")
    click(*level)
    wait_for(lambda: brass_or_red(521, 300), "the token screen of a computer player")
    time.sleep(0.3)
    click(425, 452)  # OK
    wait_for(lambda: not backdrop(), "the roster after a computer player")
print("two computer players were added")

wait_for(lambda: brass_or_red(296, 359), "the start button")
shot("roster")
press_and_wait(400, 359, (296, 359), "the board screen")
wait_for(lambda: brass_or_red(78, 245), "the board screen")
shot("board")
press_and_wait(183, 245, (78, 245), "the rules choice")
wait_for(lambda: brass_or_red(80, 285), "the rules choice")
click(185, 285)  # standard rules
wait_for(lambda: os.path.exists(history) and os.path.getmtime(history) > began, "the game's start")
time.sleep(1.0)
shot("started")
if proc.poll() is not None:
    finish(f"the game ended with {proc.returncode} after its start")
print("the game starts with the standard rules")
finish()
print("4 passed, 0 failed")
