#!/usr/bin/env python3
"""Under a virtual X server of its own: once the intro is skipped, the game's
window shows the mouse pointer where the mouse is. The test moves the mouse
from place to place and compares the window's pictures there: each place
shows the pointer's picture at the mouse once the mouse comes, and not
before."""
import sys
import time

from Xlib import X
from Xlib.ext import xtest

import x11_session
import game_settings
import os

game = sys.argv[1]
game = game_settings.game_copy(game)

session = x11_session.Session(game)
proc, d, root, window, finish = session.proc, session.display, session.root, session.window, session.finish
origin = window.translate_coords(root, 0, 0)


def move(x, y):
    xtest.fake_input(d, X.MotionNotify, x=x - origin.x, y=y - origin.y)
    d.sync()


def area(x, y):
    """The window's picture in the 48 x 48 square around a point."""
    return window.get_image(x - 24, y - 24, 48, 48, X.ZPixmap, 0xFFFFFFFF).data


def settled(x, y, seconds=10):
    """The picture around a point once two looks a moment apart agree."""
    deadline = time.monotonic() + seconds
    last = area(x, y)
    while time.monotonic() < deadline and proc.poll() is None:
        time.sleep(0.3)
        now = area(x, y)
        if now == last:
            return now
        last = now
    return last


def pixel(x, y):
    return x11_session.pixel(window, x, y)


# Skip the intro: a key press ends the splash, another the video.
time.sleep(1.0)
x11_session.press(d, window, "space")
time.sleep(2.0)
x11_session.press(d, window, "space")
time.sleep(2.0)

# The pointer's picture has its hot spot at its top left.
places = [(200, 420), (560, 170), (120, 90), (700, 500)]
move(*places[0])
settled(*places[0])
mark = pixel(places[0][0] + 3, places[0][1] + 3)
for x, y in places[1:]:
    before = settled(x, y)
    if pixel(x + 3, y + 3) == mark:
        finish("the pointer's colour was at %d,%d before the mouse came" % (x, y))
    move(x, y)
    after = settled(x, y)
    if after == before:
        finish("the picture at %d,%d did not change when the mouse came" % (x, y))
    if pixel(x + 3, y + 3) != mark:
        finish("the pointer's picture is not at the mouse at %d,%d" % (x, y))
if proc.poll() is not None:
    finish("the game ended early")
print("the pointer follows the mouse")
finish()
print("1 passed, 0 failed")
