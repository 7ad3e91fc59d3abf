#!/usr/bin/env python3
"""Under a virtual X server of its own (an 800 x 600 screen): the game opens
one 800 x 600 window titled "Estatory", keeps that very window (a window remade
after it appears loses what was sent to the first, a close request say), shows
the intro's first picture in it, whole (the brass edge along its top, the
baize below; the picture is kept as game_window_x11.png in the working
folder), and the window's close request ends it with exit code 0."""
import os
import struct
import zlib
import subprocess
import sys
import time

from Xlib import X, protocol

import x11_session
import game_settings

game = sys.argv[1]
game = game_settings.game_copy(game)

session = x11_session.Session(game)
proc, d, root, window, finish = session.proc, session.display, session.root, session.window, session.finish
WM_PROTOCOLS = d.intern_atom("WM_PROTOCOLS")
WM_DELETE = d.intern_atom("WM_DELETE_WINDOW")
geometry = window.get_geometry()
print(f"window {geometry.width} x {geometry.height} at {geometry.x},{geometry.y}")
assert (geometry.width, geometry.height) == (800, 600)

# Through the first frames, the window found first stays the game's window.
watch_until = time.monotonic() + 1.5
while time.monotonic() < watch_until and proc.poll() is None:
    now = x11_session.find(root)
    if now is None or now.id != window.id:
        finish("the game remade its window after showing it")
    time.sleep(0.01)

def write_png(path, width, height, rgb_rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + row for row in rgb_rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))

# The frame as shown: the splash over the whole window once the display is up.
def brass(rgb):
    r, g, b = rgb
    return r > 150 and r > g > b + 40


def baize(rgb):
    r, g, b = rgb
    return g > r + 20 and g > b


def splash_shown(rows):
    pixel = lambda x, y: tuple(rows[y][3 * x:3 * x + 3])
    return (all(brass(pixel(x, 1)) and brass(pixel(x, 598)) for x in (2, 400, 797)) and
            all(baize(pixel(x, y)) for x, y in ((10, 300), (400, 450), (790, 200))))


rows = []
for attempt in range(20):
    time.sleep(0.25)
    data = window.get_image(0, 0, 800, 600, X.ZPixmap, 0xFFFFFFFF).data
    rows = []
    for y in range(600):
        line = data[y * 3200:(y + 1) * 3200]
        rgb = bytearray(2400)
        rgb[0::3] = line[2::4]
        rgb[1::3] = line[1::4]
        rgb[2::3] = line[0::4]
        rows.append(bytes(rgb))
    if splash_shown(rows):
        break
write_png(os.path.join(os.getcwd(), "game_window_x11.png"), 800, 600, rows)
if not splash_shown(rows):
    finish("the window does not show the intro's first picture whole")
print("the window shows the intro's first picture")

event = protocol.event.ClientMessage(window=window, client_type=WM_PROTOCOLS,
                                     data=(32, [WM_DELETE, X.CurrentTime, 0, 0, 0]))
window.send_event(event, event_mask=X.NoEventMask)
d.flush()
try:
    code = proc.wait(timeout=60)
except subprocess.TimeoutExpired:
    finish("the game did not stop on the window's close request")
print(f"exit code {code}")
finish()
assert code == 0
print("1 passed, 0 failed")
