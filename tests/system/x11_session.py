"""A virtual X server of a test's own, the game started on it, and the game's
window found among the server's windows."""
import os
import subprocess
import sys
import time

from Xlib import X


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
