"""The front end driven through a game's window with the mouse and keyboard:
the screens told apart by what they show, and the steps of setting up a game."""
import atexit
import os
import struct
import subprocess
import threading
import time
import zlib

from Xlib import X
from Xlib.ext import xtest

import game_settings
import x11_session


_fronts = []


@atexit.register
def _end_all():
    """A test that stops on one machine's failure ends the others' games and servers too."""
    for front in _fronts:
        front.finish()


class Front:
    def __init__(self, game, env=None, name="front", args=None, strategy=None, prefix=None):
        """The game started in a copy of its folder (with strategy, the computer players' play set there:
        game_settings.play_strategy) on an X server of its own; prefix: a command the game is started through
        (in the game's folder), its arguments after it."""
        self.name = name
        self.lines = []
        game = game_settings.game_copy(game, strategy)
        self.server = x11_session.start_server()
        self.proc = subprocess.Popen((prefix or []) + [game] + (args or []),
                                     env=dict(os.environ, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
                                              **(env or {})),
                                     cwd=os.path.dirname(game), stderr=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        self.display = x11_session.display.Display()
        self.root = self.display.screen().root
        self.finish = x11_session.finisher(self.proc, self.server)
        _fronts.append(self)
        self.window = x11_session.wait_window(self.root, self.proc)
        if self.window is None:
            self.finish(f"{name}: no game window appeared")

    def _read(self):
        for line in self.proc.stderr:
            self.lines.append(line.rstrip())

    def pixel(self, x, y):
        return x11_session.pixel(self.window, x, y)

    def lit(self, x, y):
        """A button's brass edge or red face is shown at the point."""
        r, g, b = self.pixel(x, y)
        return r > 70 and r > g + 25 and r > b + 25

    def colourful(self, x, y):
        """A lit button's face (green, red, blue) rather than grey or dark."""
        r, g, b = self.pixel(x, y)
        return max(r, g, b) - min(r, g, b) > 60

    def green(self, x, y):
        r, g, b = self.pixel(x, y)
        return g > r + 30 and g > b + 10

    def red(self, x, y):
        r, g, b = self.pixel(x, y)
        return r > g + 50 and r > b + 50

    def blue(self, x, y):
        r, g, b = self.pixel(x, y)
        return b > r + 40 and b > g + 20

    def park_pointer(self):
        """The pointer off the bar: the game draws it, and over a button it hides the colour a test reads."""
        self.window.warp_pointer(400, 150)
        self.display.sync()

    def backdrop(self):
        """A screen with a background of its own shows its brass bottom edge."""
        return self.lit(700, 447)

    def wait_for(self, test, what, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and self.proc.poll() is None:
            if test():
                return
            time.sleep(0.05)
        self.fail(f"{what} did not come")

    def fail(self, problem, shot="failed"):
        """Ends the test: the problem, the screenshot of what the window showed, the game's last log lines."""
        self.shot(shot)
        state = "ended" if self.proc.poll() is not None else "runs"
        picture = (os.path.abspath(f"{self.name}-{shot}.png") if os.environ.get("FRONT_SHOTS") else
                   "no screenshot (FRONT_SHOTS unset)")
        tail = "\n  ".join(self.lines[-8:])
        self.finish(f"{self.name}: {problem} (the game {state}; the screen: {picture}); the game's last lines:\n  {tail}")

    def said(self, text):
        return any(text in line for line in self.lines)

    def shot(self, name):
        """The window as front-<name>.png in the working folder, when FRONT_SHOTS is set."""
        if not os.environ.get("FRONT_SHOTS"):
            return
        raw = self.window.get_image(0, 0, 800, 600, X.ZPixmap, 0xFFFFFFFF).data
        rows = b"".join(b"\0" + bytes(c for i in range(y * 3200, y * 3200 + 3200, 4)
                                      for c in (raw[i + 2], raw[i + 1], raw[i])) for y in range(600))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
        with open(f"{self.name}-{name}.png", "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 800, 600, 8, 2, 0, 0, 0)) +
                    chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))

    def click(self, x, y):
        self.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.window.warp_pointer(x, y)
        self.display.sync()
        time.sleep(0.05)
        xtest.fake_input(self.display, X.ButtonPress, 1)
        self.display.sync()
        time.sleep(0.05)
        xtest.fake_input(self.display, X.ButtonRelease, 1)
        self.display.sync()

    def press(self, key):
        x11_session.press(self.display, self.window, key)

    def settled(self):
        """The window shows the same picture twice, a third of a second apart: no transition runs,
        as a person sees a screen before typing on it."""
        def picture():
            return self.window.get_image(0, 0, 800, 600, X.ZPixmap, 0xFFFFFFFF).data
        before = picture()
        time.sleep(0.33)
        return picture() == before

    # The steps.
    def baize(self, x, y):
        """The front end's green baize is shown at the point."""
        r, g, b = self.pixel(x, y)
        return g > r + 20 and g > b

    def main_screen(self):
        return self.lit(296, 253) and self.baize(100, 300)

    def past_intro(self):
        deadline = time.monotonic() + 40
        while time.monotonic() < deadline and self.proc.poll() is None and not self.main_screen():
            self.press("space")
            time.sleep(0.3)
        self.wait_for(self.main_screen, "the main screen")
        self.shot("main")

    def choose(self, main_button_y):
        """One of the main screen's buttons: 253 this machine, 325 a network game."""
        self.click(400, main_button_y)
        self.wait_for(lambda: not self.lit(296, 253), "the main screen's end")

    def add_person(self, keys):
        self.wait_for(self.backdrop, "the name entry")
        # With earlier players the list of their names comes first: a new name.
        self.wait_for(lambda: self.lit(144, 385) or self.lit(557, 301), "the name entry's frame or the name list")
        if not self.lit(144, 385):
            self.shot("names")
            self.click(611, 300)
        self.wait_for(lambda: self.lit(144, 385), "the name entry's frame")
        self.wait_for(self.settled, "the name entry at rest")
        for key in keys:
            self.press(key)
        time.sleep(0.3)
        self.shot("name")
        self.press("Return")
        self.wait_for(lambda: self.lit(521, 300), "the token screen")
        self.click(127, 391)  # the kite
        time.sleep(0.5)
        self.shot("token")
        self.click(425, 452)  # OK
        self.wait_for(lambda: not self.backdrop(), "the roster after the person")

    def add_computer(self, level_x):
        self.wait_for(lambda: self.lit(550, 286), "the roster")
        self.click(655, 286)
        self.wait_for(self.backdrop, "the computer levels")
        time.sleep(0.3)
        self.shot("levels")
        self.click(level_x, 285)
        self.wait_for(lambda: self.lit(521, 300), "the token screen of a computer player")
        time.sleep(0.3)
        self.click(425, 452)
        self.wait_for(lambda: not self.backdrop(), "the roster after a computer player")

    def local_game(self):
        """From the intro: a game on this machine of the person Ann against a computer player, on the classic
        board with the standard rules, started."""
        self.past_intro()
        self.choose(253)
        self.add_person(list("Ann"))
        self.add_computer(400)
        self.start(0)
        self.wait_for(lambda: self.said("the game starts with 2 players on board 0"), "the game")

    def start(self, board=0, lamps=None):
        """Starts the game on the classic board, or on the board that many steps along the board arrows;
        with lamps (points on the house-rules screen), with the house rules those lamps light."""
        self.wait_for(lambda: self.lit(296, 359), "the start button")
        self.shot("roster")
        self.click(400, 359)
        self.wait_for(lambda: self.lit(78, 245), "the board screen")
        self.shot("board")
        if board == 0:
            self.click(183, 245)  # the classic board
        else:
            time.sleep(0.5)
            for _ in range(board):
                self.click(469, 414)  # the next board
                time.sleep(0.2)
            self.shot("board-chosen")
            self.click(404, 452)  # OK
        self.wait_for(lambda: self.lit(80, 285) and not self.lit(78, 245), "the rules choice")
        if lamps is None:
            self.click(185, 285)  # standard rules
            return
        self.click(617, 285)  # house rules
        self.wait_for(lambda: self.lit(345, 468) and self.settled(), "the house-rules screen")
        for x, y in lamps:
            # A lamp lights red from its left edge; its value is written in its middle.
            self.click(x, y)
            self.wait_for(lambda: self.lit(x - 15, y), f"the house-rules lamp at {x}, {y}", seconds=10)
        time.sleep(0.5)
        self.shot("house-rules")
        self.click(400, 468)  # accept
