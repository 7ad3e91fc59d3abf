#!/usr/bin/env python3
"""Under a virtual X server of its own: a person sets up a game against a
computer player and plays with Space (the bar's main button), sending the
first lot it is offered to auction with the mouse; the auction screen shows
the person's bid buttons, a click on "+500" bids (the person's bid plate
changes), and the game returns from the auction when it closes. Screenshots
in the working folder."""
import os
import sys
import time

import front_steps

os.environ.setdefault("FRONT_SHOTS", "1")
game = sys.argv[1]

front = front_steps.Front(game, name="auction")

# The person's plate group (seat 0 of two) is centred at x 233: its "+500"
# button at 170-188 x 478-509, its bid plate at 178-288 x 446-473.
PLUS_500 = (179, 493)
BID_PLATE = (178, 446, 110, 27)
# The control bar's "Auction" button (decline) when a lot is offered.
DECLINE = (480, 462)


def green(x, y):
    r, g, b = front.pixel(x, y)
    return g > r + 30 and g > b + 10


def red(x, y):
    r, g, b = front.pixel(x, y)
    return r > g + 50 and r > b + 50


def auction_shown():
    return green(172, 481) and green(186, 481)


def bid_plate():
    x, y, w, h = BID_PLATE
    return front.window.get_image(x, y, w, h, 0x2, 0xFFFFFFFF).data


front.past_intro()
front.choose(253)
front.add_person(list("Ann"))
front.add_computer(400)
front.start(0)
front.wait_for(lambda: front.said("the game starts with 2 players on board 0"), "the game")

deadline = time.monotonic() + 240
while time.monotonic() < deadline and front.proc.poll() is None and not auction_shown():
    if red(*DECLINE):
        front.click(*DECLINE)
        time.sleep(0.5)
    else:
        front.press("space")
        time.sleep(0.4)
front.wait_for(auction_shown, "the auction screen after declining a lot", seconds=5)
front.shot("auction")
print("a person who declines a lot sees the auction")

before = bid_plate()
bid = False
end = time.monotonic() + 40
while time.monotonic() < end and auction_shown() and not bid:
    front.click(*PLUS_500)
    wait = time.monotonic() + 1.5
    while time.monotonic() < wait and not bid:
        bid = bid_plate() != before
        time.sleep(0.1)
if not bid:
    front.shot("no-bid")
    front.finish("the person's click on +500 made no bid")
front.shot("bid")
print("the person bids with the mouse")
front.wait_for(lambda: not auction_shown(), "the end of the auction", seconds=90)
front.shot("after")
if front.proc.poll() is not None:
    front.finish(f"the game ended with {front.proc.returncode}")
print("the game returns from the auction")
front.finish()
print("3 passed, 0 failed")
