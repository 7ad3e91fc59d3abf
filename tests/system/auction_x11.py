#!/usr/bin/env python3
"""Under a virtual X server of its own: a person sets up a game against a
computer player and plays with Space (the bar's main button), sending the
first lot it is offered to auction with the mouse; the auction screen shows
the person's bid buttons, a click on "+500" bids (the person's bid plate
changes), and the game returns from the auction when it closes. The
computer player acts without pauses and makes no offers of its own
(play_steps.NO_OFFERS); play is limited in turns of the game (nothing is
dealt at the start, so every lot is for sale until bought), the seconds only
end a hang. Screenshots in the working folder."""
import os
import sys
import time

import front_steps
import play_steps as ps
import trade_steps

os.environ.setdefault("FRONT_SHOTS", "1")
game = sys.argv[1]

front = front_steps.Front(game, name="auction", strategy=ps.NO_OFFERS)
PERSON = "ann"  # the keys A, n, n type it so
TURN_LIMIT = 30  # turns in which the person is offered a lot
HANG_LIMIT = 300

# The person's plate group is the red one (the first player added takes the
# first colour).
CENTRES = ps.auction_centres(2)
BUY, DECLINE, MAIN = ps.BUY, ps.DECLINE, ps.MAIN


green, red, lit, park_pointer = front.green, front.red, front.colourful, front.park_pointer


def auction_shown():
    return ps.auction_shown(front, 2)


def person_centre():
    for c in CENTRES:
        if red(c - 90, 545):
            return c
    return None


front.local_game()

# The main button is pressed whenever it shows, except just after a decline:
# Space on an offer buys the lot. A prompt without a main button (income tax,
# the fine a third turn in jail asks) is answered by its button where the buy
# button sits: the fixed tax, the fine.
deadline = time.monotonic() + HANG_LIMIT
declined_at = None
lone_since = None
while front.proc.poll() is None and not auction_shown():
    if ps.turns(front) > TURN_LIMIT or time.monotonic() > deadline:
        front.fail(f"no lot was offered to the person in {ps.turns(front)} turns", "not-offered")
    if trade_steps.trade_open(front) or trade_steps.offer_shown(front, PERSON):
        trade_steps.answer_offer(front, PERSON)
    elif red(*DECLINE) and green(*BUY):
        front.shot("offered")
        front.click(*DECLINE)
        park_pointer()
        declined_at = time.monotonic()
        # The rules put a declined lot up for auction at once.
        front.wait_for(auction_shown, "the declined lot's auction", seconds=60)
    elif declined_at is None and lit(*MAIN):
        front.press("space")
        time.sleep(0.4)
    elif declined_at is None and green(*BUY) and not red(*DECLINE) and not lit(*MAIN):
        # Only a prompt that stays: a buy button fading in before its auction button is not one.
        lone_since = lone_since or time.monotonic()
        if time.monotonic() - lone_since > 2:
            front.shot("lone-prompt")
            front.click(*BUY)
            park_pointer()
            lone_since = None
        time.sleep(0.2)
    else:
        lone_since = None
        time.sleep(0.2)
front.wait_for(auction_shown, "the auction screen after declining a lot", seconds=10)
front.shot("auction")
centre = person_centre()
if centre is None:
    front.finish("no red plate group for the person")
print("a person who declines a lot sees the auction")

if not ps.bid(front, centre, 500, auction_shown, seconds=40):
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
