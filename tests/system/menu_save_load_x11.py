#!/usr/bin/env python3
"""Under a virtual X server of its own: a person sets up a game against a
computer player, plays two turns, saves the game in slot 3 from the in-game
menu, plays two turns on and saves that in slot 5, then loads slot 3 and finds the
position saved there (squares, cash, owners, buildings, as the game's log
tells them), and quits through the menu: the credits show, and a click on
them ends the program with exit code 0. The computer player acts without
pauses and makes no offers of its own (play_steps.NO_OFFERS). Screenshots in
the working folder."""
import os
import re
import sys
import time

import front_steps
import play_steps as ps
import trade_steps

os.environ.setdefault("FRONT_SHOTS", "1")
game = sys.argv[1]
front = front_steps.Front(game, name="menu", strategy=ps.NO_OFFERS)
PERSON = "ann"  # the keys A, n, n type it so

MAIN = ps.MENU_MAIN
ROW_X = 400
LIST_OK, row_y = ps.LIST_OK, ps.row_y


def menu_shown():
    return ps.menu_shown(front)


def list_shown():
    return ps.list_shown(front)


def logged(pattern):
    for line in front.lines:
        match = re.search(pattern, line)
        if match:
            return match
    return None


def trades_opened():
    return sum(1 for line in front.lines if line.endswith(" opens a trade"))


def play(count):
    ps.play_turns(front, PERSON, count)


def open_menu():
    ps.open_menu(front)


def save(slot, title):
    """Saves into the slot; the host may ask for a moment (a decision that can still be undone): then play on a
    little and ask again."""
    pattern = rf"saved the game in slot {slot}: (.*)"
    for _ in range(6):
        open_menu()
        trades_before = trades_opened()
        front.click(*MAIN["save"])
        front.wait_for(list_shown, "the save list")
        front.click(ROW_X, row_y(slot))
        time.sleep(0.2)
        for key in title:
            front.press(key)
        time.sleep(0.2)
        front.shot(f"save-{slot}")
        front.press("Return")
        deadline = time.monotonic() + 8
        while time.monotonic() < deadline and not logged(pattern):
            time.sleep(0.1)
        # The list closed with OK: back to the main page, then the board. A
        # trade the computer player opens meanwhile (to raise cash) takes the
        # screen instead: the one step for it answers it.
        front.wait_for(lambda: menu_shown() or trades_opened() > trades_before, "the main page after the save list")
        if trades_opened() > trades_before:
            trade_steps.answer_offer(front, PERSON)
        else:
            front.click(*MAIN["resume"])
        if logged(pattern):
            return logged(pattern).group(1)
        play(1)
    front.finish(f"no save into slot {slot} was written: {front.lines[-5:]}")


front.local_game()
time.sleep(1.0)
play(2)
saved = save(3, "Three")
print(f"slot 3 holds the position {saved}")

play(2)
later = save(5, "Five")
if later == saved:
    front.finish(f"the game did not move on after the save: {later}")
print("the game played on to another position, saved in slot 5")

open_menu()
front.click(*MAIN["load"])
front.wait_for(list_shown, "the load list")
front.click(ROW_X, row_y(3))
time.sleep(0.3)
front.shot("load")
front.click(*LIST_OK)
front.wait_for(lambda: logged(r"a loaded game is in play: (.*)"), "the loaded game")
loaded = logged(r"a loaded game is in play: (.*)").group(1)
if loaded != saved:
    front.finish(f"the loaded position differs from slot 3's:\n  saved  {saved}\n  loaded {loaded}")
print("loading slot 3 brings back the position saved there")

time.sleep(1.0)
ps.quit_through_credits(front)
print("quitting through the menu shows the credits, and a click ends the program with exit code 0")
print("4 passed, 0 failed")
