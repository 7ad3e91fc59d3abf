#!/usr/bin/env python3
"""Under a virtual X server of its own: a person sets up a game against two
computer players on the next board, plays a little, saves it in slot 2 from
the in-game menu and loads it again; then the menu's New Game and Yes reach the front end, as they do in a
game that was not loaded. Screenshots in the working folder."""
import os
import re
import sys
import time

import front_steps
import play_steps as ps

os.environ.setdefault("FRONT_SHOTS", "1")
game = sys.argv[1]
front = front_steps.Front(game, name="new-after-load")
MAIN = ps.MENU_MAIN
NEW_GAME = (400, 144)
SLOT = 2


def menu_shown():
    return ps.menu_shown(front)


def saved_line(since):
    return ps.logged(front, rf"saved the game in slot {SLOT}: (.*)", since)


def save_once():
    """The menu's Save into the slot; the save's position, or None when the host asked for a moment."""
    since = len(front.lines)
    ps.open_menu(front)
    front.click(*MAIN["save"])
    front.wait_for(lambda: ps.list_shown(front), "the save list")
    front.click(400, ps.row_y(SLOT))
    time.sleep(0.2)
    for key in "Two":
        front.press(key)
    front.press("Return")
    ps.pause_until(lambda: saved_line(since), 8)
    front.wait_for(lambda: menu_shown() or ps.trade_open(front), "the main page after the save list")
    if menu_shown():
        front.click(*MAIN["resume"])
    front.wait_for(lambda: not menu_shown(), "the board after the save")
    match = saved_line(since)
    return match.group(1) if match else None


front.past_intro()
front.choose(253)
front.add_person(list("Ann"))
front.add_computer(160)
front.add_computer(640)
front.start(1)
front.wait_for(lambda: front.said("the game starts with 3 players on board"), "the game")
deadline = time.monotonic() + 15
while time.monotonic() < deadline and front.proc.poll() is None:
    front.press("space")
    time.sleep(0.4)
saved = None
for _ in range(6):
    saved = save_once()
    if saved:
        break
    front.press("space")
    time.sleep(2)
if not saved:
    front.finish(f"no save into slot {SLOT} was written: {front.lines[-5:]}")
print(f"slot {SLOT} holds {saved}")
if not any(text == f"Saved the game in slot {SLOT}. " for _, text in ps.history(front)):
    front.finish(f"no line in the history tells of the save: {ps.history(front)[-3:]}")
print("the history tells of the save")

since = len(front.lines)
ps.open_menu(front)
front.click(*MAIN["load"])
front.wait_for(lambda: ps.list_shown(front), "the load list")
front.click(400, ps.row_y(SLOT))
time.sleep(0.3)
front.click(*ps.LIST_OK)
ps.wait_log(front, r"a loaded game is in play: (.*)", "the loaded game", since)
time.sleep(1.5)
front.shot("loaded")
print("the saved game is loaded")

ps.open_menu(front)
front.click(*NEW_GAME)
time.sleep(0.6)
front.shot("new-game-asked")
front.click(*ps.QUIT_YES)
front.wait_for(front.main_screen, "the front end after New Game in the loaded game", seconds=20)
front.shot("front-end")
print("New Game in a loaded game reaches the front end")
front.finish()
