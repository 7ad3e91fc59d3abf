#!/usr/bin/env python3
"""Under a virtual X server of its own: the game's save folder is a disk too
small for a saved game (a tmpfs of 4 kB in a mount namespace of the game's
own); a person sets up a game against a computer player, plays a little and
saves into slot 2 from the in-game menu. The save is not written, and the
person is told so and why (the disk is full) in the chat panel, which stays
on the board (the picture is kept as menu-full-told.png in the working
folder); the log names the slot and the system's reason. Then the person
quits through the menu, exit code 0."""
import os
import re
import sys
import time

import front_steps
import play_steps as ps

os.environ.setdefault("FRONT_SHOTS", "1")
game = sys.argv[1]
TOLD = "The game was not saved: the disk is full."
NOT_SAVED = r"the game was not saved in slot 2 \(.*\): No space left on device"
# The save folder, in the game's folder, mounted over by a full-sized tmpfs
# where only the game sees it; a user namespace gives a non-root test the mount.
MOUNT = 'mkdir -p savegame && mount -t tmpfs -o size=4k tmpfs savegame && exec "$@"'
prefix = ["unshare", "-m"] if os.geteuid() == 0 else ["unshare", "-r", "-m"]
front = front_steps.Front(game, name="menu-full", prefix=prefix + ["sh", "-c", MOUNT, "sh"])


def logged(pattern):
    return any(re.search(pattern, line) for line in front.lines)


def play(seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and front.proc.poll() is None:
        front.press("space")
        time.sleep(0.4)


front.local_game()
time.sleep(1.0)
play(8)

# The host may ask for a moment (a decision that can still be undone): play on a little and ask again.
for attempt in range(6):
    ps.open_menu(front)
    front.click(*ps.MENU_MAIN["save"])
    front.wait_for(lambda: ps.list_shown(front), "the save list")
    front.click(400, ps.row_y(2))
    time.sleep(0.2)
    for key in "Two":
        front.press(key)
    front.press("Return")
    deadline = time.monotonic() + 8
    while time.monotonic() < deadline and not logged(NOT_SAVED):
        time.sleep(0.1)
    front.wait_for(lambda: ps.menu_shown(front) or logged(" opens a trade"), "the main page after the save list")
    if ps.menu_shown(front):
        front.click(*ps.MENU_MAIN["resume"])
    if logged(NOT_SAVED):
        break
    play(3)
else:
    front.finish(f"no save into slot 2 was told as not written: {front.lines[-5:]}")
print("the save into slot 2 was not written, and the log says why")

front.wait_for(lambda: logged(r"chat: .*: " + re.escape(TOLD)), "the notice in the chat panel")
front.wait_for(lambda: not ps.menu_shown(front), "the board after the menu")
time.sleep(1.5)  # the panel stays up past many interface timer ticks
front.shot("told")
if logged(r"saved the game in slot 2"):
    front.finish("a save was reported written on a full disk")
print("the person is told in the chat panel that the game was not saved because the disk is full")

time.sleep(0.5)
ps.quit_through_credits(front)
print("quitting through the menu ends the program with exit code 0")
print("3 passed, 0 failed")
