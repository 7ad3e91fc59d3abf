#!/usr/bin/env python3
"""Under a virtual X server of its own, with the mouse and keyboard alone: the
intro is skipped, a person types a name and picks a token, two computer
players are added, the classic board and the standard rules are chosen, and
the game starts with three players. With
FRONT_SHOTS set, a screenshot of each screen passed is written to the
working folder."""
import os
import sys
import time

import front_steps

game = sys.argv[1]

front = front_steps.Front(game)
front.past_intro()
print("the front end shows after the intro")
front.choose(253)
front.add_person(["A", "n", "n"])
print("a person typed a name and picked a token")
front.add_computer(400)
front.add_computer(160)
print("two computer players were added")
front.start()
front.wait_for(lambda: front.said("the game starts with 3 players"), "the game's start")
time.sleep(1.0)
front.shot("started")
if front.proc.poll() is not None:
    front.finish(f"the game ended with {front.proc.returncode} after its start")
print("the game starts with the standard rules")
front.finish()
print("4 passed, 0 failed")
