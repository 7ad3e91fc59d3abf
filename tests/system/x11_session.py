"""A virtual X server of a test's own, the game started on it, and the game's
window found among the server's windows."""
import os
import subprocess
import sys
import time

from Xlib import X, XK, display
from Xlib.ext import xtest


def start_server(screen="800x600x24"):
    """Starts Xvfb with a screen of the size on a free display (it tells the number through a pipe) and
    points DISPLAY at it; returns the server's process."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
                              pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            sys.exit("the X server did not start")
        number += chunk
    os.close(read_end)
    os.environ["DISPLAY"] = ":" + number.decode().strip()
    return server


def start_game(game):
    return subprocess.Popen([game], env=dict(os.environ, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy"),
                            cwd=os.path.dirname(game))


def find(win):
    """The viewable window titled Estatory at or under win, or None."""
    try:
        if win.get_wm_name() == "Estatory" and win.get_attributes().map_state == X.IsViewable:
            return win
        for child in win.query_tree().children:
            found = find(child)
            if found:
                return found
    except Exception:
        pass
    return None


def wait_window(root, proc, seconds=60):
    window = None
    deadline = time.monotonic() + seconds
    while window is None and time.monotonic() < deadline and proc.poll() is None:
        window = find(root)
        if window is None:
            time.sleep(0.01)
    return window


def finisher(proc, server):
    """A function that ends the game and the server, and the test with a message when one is given."""
    def finish(message=None):
        if proc.poll() is None:
            proc.kill()
            proc.wait(timeout=20)
        server.terminate()
        server.wait(timeout=20)
        if message:
            sys.exit(message)
    return finish


def pixel(window, x, y):
    """Red, green and blue of a window's pixel (a 24-bit server keeps them as blue, green, red bytes)."""
    raw = window.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
    return raw[2], raw[1], raw[0]


def press(display_, window, key):
    """A key pressed and released in the window."""
    code = display_.keysym_to_keycode(XK.string_to_keysym(key))
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    xtest.fake_input(display_, X.KeyPress, code)
    xtest.fake_input(display_, X.KeyRelease, code)
    display_.sync()


class Session:
    """A server, the game started on it and its window; the test ends with a message when no window comes."""
    def __init__(self, game, screen="800x600x24"):
        self.server = start_server(screen)
        self.proc = start_game(game)
        self.display = display.Display()
        self.root = self.display.screen().root
        self.finish = finisher(self.proc, self.server)
        self.window = wait_window(self.root, self.proc)
        if self.window is None:
            if self.proc.poll() is not None:
                self.finish(f"the game ended with {self.proc.returncode} before its window appeared")
            self.finish("no window titled Estatory appeared")
