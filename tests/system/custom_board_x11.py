#!/usr/bin/env python3
"""Under a virtual X server of its own: a person sets up a game against a
computer player, takes the board screen's Custom Boards button to the board
list, chooses the board that comes with the game (the list's first) with OK,
and plays on it; then opens the menu from the control bar, its Help tab, the
quick help, and pages forward and back through it. Screenshots in the
working folder."""
import hashlib
import os
import sys
import time

from Xlib import X

import front_steps
import play_steps as ps

os.environ.setdefault("FRONT_SHOTS", "1")
game = sys.argv[1]
front = front_steps.Front(game, name="custom-board")

CUSTOM_BOARDS = (617, 245)  # the board screen's Custom Boards button
BOARD_OK = (515, 440)       # the board list's OK
MENU_BUTTON, HELP_TAB, QUICK_HELP = ps.MENU_BUTTON, ps.HELP_TAB, ps.QUICK_HELP
NEXT_PAGE, PREVIOUS_PAGE = ps.NEXT_PAGE, ps.PREVIOUS_PAGE


def box():
    """A digest of the help box's first line, where a page starts."""
    return hashlib.sha1(front.window.get_image(100, 0, 600, 18, X.ZPixmap, 0xFFFFFFFF).data).hexdigest()


def changes_from(before, what):
    front.wait_for(lambda: box() != before, what, seconds=10)
    time.sleep(0.3)
    return box()


front.past_intro()
front.choose(253)
front.add_person(list("Ann"))
front.add_computer(400)
front.wait_for(lambda: front.lit(296, 359), "the start button")
front.click(400, 359)
front.wait_for(lambda: front.lit(78, 245), "the board screen")
time.sleep(0.5)
front.click(*CUSTOM_BOARDS)
front.wait_for(lambda: front.lit(120, 130), "the board list with its first row picked")
time.sleep(0.3)
front.shot("list")
front.click(*BOARD_OK)
front.wait_for(lambda: front.lit(80, 285) and not front.lit(78, 245), "the rules choice")
front.click(185, 285)  # standard rules
front.wait_for(lambda: front.said("the game starts with 2 players on board -1"), "the game on the custom board")
time.sleep(3.0)
front.shot("game")
print("a game starts on the custom board chosen from the board list")

front.click(*MENU_BUTTON)
time.sleep(1.0)
front.click(*HELP_TAB)
front.wait_for(lambda: front.lit(300, 200), "the help page's buttons")
time.sleep(0.5)
front.shot("help")
before = box()
front.click(*QUICK_HELP)
first = changes_from(before, "the quick help's first page")
front.shot("quick-help-1")
front.click(*NEXT_PAGE)
second = changes_from(first, "the quick help's second page")
front.shot("quick-help-2")
front.click(*PREVIOUS_PAGE)
front.wait_for(lambda: box() == first, "the first page again", seconds=10)
print("the help opens from the menu and pages forward and back")
front.finish()
print("2 passed, 0 failed")
