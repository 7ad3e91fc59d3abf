#!/usr/bin/env python3
"""Under a virtual X server of its own: a person sets up a game against a
computer player, plays a little, and opens the status panel with the bar's
Status button; the panel's tabs switch between the players page (the seats'
plates), the properties page (its background) and the bank page (its
buildings page), and the Status button closes the panel again. Screenshots in the working folder."""
import os
import sys
import time

import front_steps

os.environ.setdefault("FRONT_SHOTS", "1")
game = sys.argv[1]
front = front_steps.Front(game, name="status")

STATUS_BUTTON = (760, 470)
TABS = {"players": (92, 530), "properties": (184, 530), "bank": (275, 530)}
GROUND = (0x16, 0x1B, 0x23)  # the panel's slate
PLATE = (0x20, 0x27, 0x33)   # the properties page's plate
WELL = (0x10, 0x14, 0x1A)    # the wells of the bank pages


def near(rgb, want, slack=12):
    return all(abs(a - b) <= slack for a, b in zip(rgb, want))


def panel_shown():
    return near(front.pixel(600, 300), GROUND) or near(front.pixel(600, 300), PLATE)


def properties_shown():
    return near(front.pixel(10, 440), PLATE)


def buildings_shown():
    """The well under the buildings page's totals."""
    return near(front.pixel(30, 250), WELL, 6)


def first_plate_shown():
    """The first plate's frame in its seat's colour at the left of the players page."""
    rgb = front.pixel(4, 330)
    return max(rgb) - min(rgb) > 100


front.past_intro()
front.choose(253)
front.add_person(list("Ann"))
front.add_computer(400)
front.start(0)
front.wait_for(lambda: front.said("the game starts with 2 players on board 0"), "the game")
time.sleep(2.0)
front.shot("board")
assert not panel_shown(), "the panel shows before the Status button"

front.click(*STATUS_BUTTON)
front.wait_for(panel_shown, "the status panel")
front.wait_for(first_plate_shown, "the players page's plates")
front.shot("players")
print("the Status button opens the panel on the players page")

front.click(*TABS["properties"])
front.wait_for(properties_shown, "the properties page")
front.wait_for(lambda: not first_plate_shown(), "the plates' end")
front.shot("properties")
print("the properties tab shows its page")

front.click(*TABS["bank"])
front.wait_for(lambda: buildings_shown() and not first_plate_shown(), "the bank's buildings page")
front.shot("bank")
front.click(*TABS["players"])
front.wait_for(first_plate_shown, "the players page again")
print("the bank and players tabs switch pages")

front.click(*STATUS_BUTTON)
front.wait_for(lambda: not panel_shown(), "the board again")
front.shot("closed")
if front.proc.poll() is not None:
    front.finish(f"the game ended with {front.proc.returncode}")
print("the Status button closes the panel")
front.finish()
print("4 passed, 0 failed")
