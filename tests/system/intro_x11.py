#!/usr/bin/env python3
"""Under a virtual X server of its own: after its splash the game plays the
first intro video over its whole window (a frame of it is compared
with the picture the video's maker draws), and a key press skips the intro."""
import os
import sys
import time


import x11_session
import game_settings

game = sys.argv[1]
game = game_settings.game_copy(game)

session = x11_session.Session(game)
proc, d, root, window, finish = session.proc, session.display, session.root, session.window, session.finish


def pixel(x, y):
    return x11_session.pixel(window, x, y)


# The first video's background: red rising down the picture, green 30, blue 60
# (within what 16-bit pixels and the video codec keep).
# The game runs at 16 bits a pixel, where the 400 x 300 video fills the
# 800 x 600 screen, each of its pixels shown twice over in both directions.
def background_ok(x, y):
    shade = 40 + 120 * (y // 2) // 300
    r, g, b = pixel(x, y)
    return abs(r - shade) <= 16 and abs(g - 30) <= 16 and abs(b - 60) <= 16


points = [(10, 20), (10, 300), (10, 580), (790, 20), (790, 580)]
deadline = time.monotonic() + 40
seen = False
while time.monotonic() < deadline and proc.poll() is None and not seen:
    seen = all(background_ok(x, y) for x, y in points)
    if not seen:
        if os.environ.get("INTRO_TRACE"):
            print(round(time.monotonic(), 1), [pixel(x, y) for x, y in points])
        time.sleep(0.1)
if not seen:
    finish("no frame of the first intro video was shown: " + str([pixel(x, y) for x, y in points]))
print("a frame of the first intro video is shown")

# A key press ends the intro: the second video, due within seconds of the
# first one's end, never comes (nothing draws over the last frame yet).
def second_video(x, y):
    shade = 40 + 120 * (y // 2) // 300
    r, g, b = pixel(x, y)
    return abs(r - 20) <= 16 and abs(g - shade) <= 16 and abs(b - 60) <= 16


if not os.environ.get("INTRO_NO_KEY"):
    x11_session.press(d, window, "space")
deadline = time.monotonic() + 8
while time.monotonic() < deadline and proc.poll() is None:
    if all(second_video(x, y) for x, y in points):
        finish("the intro went on to its second video after a key press")
    time.sleep(0.1)
print("a key press ends the intro")
finish()
print("2 passed, 0 failed")
