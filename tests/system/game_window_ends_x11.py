#!/usr/bin/env python3
"""How a game in a window ends, each case under a virtual X server of its own
and in a copy of the game folder: its X server killed under the running game,
or the server closing the game's connection, ends the game with a line in the
log and exit code 1; SIGTERM ends the game in its window within a second
(measured from the signal), exit code 0; an empty data file shows the
engine's box (kept as game_window_ends_box.png in the working folder), and
closing the box ends the start with exit code 1."""
import atexit
import os
import signal
import struct
import subprocess
import sys
import threading
import time
import zlib

from Xlib import X, display, protocol

import game_settings
import x11_session

STOP_SECONDS = 1.0  # the bound of an answer to a stop signal
DEADLINE = 30.0     # against a hang only

game = sys.argv[1]
failures = []
passed = 0


def check(name, ok, detail):
    global passed
    if ok:
        passed += 1
        print(f"ok: {name}")
    else:
        failures.append(name)
        print(f"FAILED: {name}: {detail}")


def find_titled(win, title):
    """The viewable window with the title at or under win, or None."""
    try:
        if win.get_wm_name() == title and win.get_attributes().map_state == X.IsViewable:
            return win
        for child in win.query_tree().children:
            found = find_titled(child, title)
            if found:
                return found
    except Exception:
        pass
    return None


_runs = []


@atexit.register
def _end_all():
    """A case that stops on an error leaves no game or server behind."""
    for run in _runs:
        run.finish()


class WindowedGame:
    """A server, the game on it with its stderr read, and a connection of the test's own."""

    def __init__(self, exe):
        _runs.append(self)
        self.server = x11_session.start_server()
        self.lines = []
        self.proc = subprocess.Popen([exe], env=dict(os.environ, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy"),
                                     cwd=os.path.dirname(exe), stderr=subprocess.PIPE, text=True, errors="replace")
        threading.Thread(target=self._read, daemon=True).start()
        self.display = display.Display()
        self.root = self.display.screen().root

    def _read(self):
        for line in self.proc.stderr:
            self.lines.append(line.rstrip())

    def wait_window(self, title):
        deadline = time.monotonic() + DEADLINE
        while time.monotonic() < deadline and self.proc.poll() is None:
            window = find_titled(self.root, title)
            if window is not None:
                return window
            time.sleep(0.02)
        return None

    def wait_end(self):
        try:
            return self.proc.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return "still running"

    def said(self, text):
        time.sleep(0.1)  # the reader takes the last lines
        return any(text in line for line in self.lines)

    def finish(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.server.poll() is None:
            self.server.terminate()
            self.server.wait(timeout=20)

    def tail(self):
        return self.lines[-5:]


def in_play(game_run):
    """The game's window shown and the game running a while in it."""
    window = game_run.wait_window("Estatory")
    if window is not None:
        time.sleep(1.0)
    return window


def server_killed(exe):
    run = WindowedGame(exe)
    shown = in_play(run)
    run.server.kill()
    run.server.wait()
    code = run.wait_end()
    check("the X server killed under the running game ends it with a log line and exit code 1",
          shown is not None and code == 1 and run.said("the display was lost"), f"exit {code}, stderr {run.tail()}")
    run.finish()


def connection_closed(exe):
    run = WindowedGame(exe)
    shown = in_play(run)
    if shown is not None:
        shown.kill_client()
        run.display.sync()
    code = run.wait_end()
    check("the server closing the game's connection ends it with a log line and exit code 1",
          shown is not None and code == 1 and run.said("the display was lost"), f"exit {code}, stderr {run.tail()}")
    run.finish()


def stopped(exe):
    run = WindowedGame(exe)
    shown = in_play(run)
    sent = time.monotonic()
    run.proc.send_signal(signal.SIGTERM)
    code = run.wait_end()
    seconds = time.monotonic() - sent
    check(f"SIGTERM ends the game in its window within {STOP_SECONDS} s, exit code 0",
          shown is not None and code == 0 and seconds <= STOP_SECONDS, f"{seconds:.2f} s, exit {code}, {run.tail()}")
    run.finish()


def write_png(window, path):
    """The window's picture as a PNG (a 24-bit server keeps pixels as blue, green, red, pad)."""
    geometry = window.get_geometry()
    w, h = geometry.width, geometry.height
    raw = window.get_image(0, 0, w, h, X.ZPixmap, 0xFFFFFFFF).data
    rows = b"".join(b"\0" + bytes(c for i in range(y * w * 4, (y + 1) * w * 4, 4)
                                  for c in (raw[i + 2], raw[i + 1], raw[i])) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def empty_data_file(exe):
    with open(os.path.join(os.path.dirname(exe), "Dat_Est", "dat_main.dat"), "wb"):
        pass
    run = WindowedGame(exe)
    box = run.wait_window("Library Code Fatal Message")
    if box is not None:
        time.sleep(0.5)  # its first frames drawn
        write_png(box, os.path.join(os.getcwd(), "game_window_ends_box.png"))
        delete = run.display.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=box, client_type=run.display.intern_atom("WM_PROTOCOLS"),
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        box.send_event(event, event_mask=X.NoEventMask)
        run.display.sync()
    code = run.wait_end()
    check("an empty data file shows the engine's box, naming it, and ends the start with exit code 1",
          box is not None and code == 1 and run.said("dat_main.dat") and run.said("rebuild it or reinstall it"),
          f"box {box is not None}, exit {code}, stderr {run.tail()}")
    run.finish()


for case in (server_killed, connection_closed, stopped, empty_data_file):
    case(game_settings.game_copy(game))

print(f"{passed} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
