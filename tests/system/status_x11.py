#!/usr/bin/env python3
"""Under a virtual X server of its own: a person sets up a game against a
computer player, plays a little, and opens the status panel with the bar's
Status button; the panel's tabs switch between the players page (the seats'
plates), the properties page (its background) and the bank page (its
buildings page), and the Status button closes the panel again. The computer
player acts without pauses and makes no offers of its own
(play_steps.NO_OFFERS), so no trade takes the screen from the panel.
Screenshots in the working folder."""
import os
import sys
import time

import front_steps
import play_steps as ps

os.environ.setdefault("FRONT_SHOTS", "1")
game = sys.argv[1]
front = front_steps.Front(game, name="status", strategy=ps.NO_OFFERS)

TABS = ps.STATUS_TABS


def panel_shown():
    return ps.panel_shown(front)


def first_plate_shown():
    return ps.first_plate_shown(front)


front.local_game()
time.sleep(2.0)
front.shot("board")
assert not panel_shown(), "the panel shows before the Status button"

front.click(*ps.STATUS_BUTTON)
front.wait_for(panel_shown, "the status panel")
front.wait_for(first_plate_shown, "the players page's plates")
front.shot("players")
print("the Status button opens the panel on the players page")

front.click(*TABS["properties"])
front.wait_for(lambda: ps.properties_shown(front), "the properties page")
front.wait_for(lambda: not first_plate_shown(), "the plates' end")
front.shot("properties")
print("the properties tab shows its page")

front.click(*TABS["bank"])
front.wait_for(lambda: ps.bank_shown(front) and not first_plate_shown(), "the bank's buildings page")
front.shot("bank")
front.click(*TABS["players"])
front.wait_for(first_plate_shown, "the players page again")
print("the bank and players tabs switch pages")

front.click(*ps.STATUS_BUTTON)
front.wait_for(lambda: not panel_shown(), "the board again")
front.shot("closed")
if front.proc.poll() is not None:
    front.finish(f"the game ended with {front.proc.returncode}")
print("the Status button closes the panel")
front.finish()
print("4 passed, 0 failed")
