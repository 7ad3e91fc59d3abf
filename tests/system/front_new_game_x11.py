#!/usr/bin/env python3
"""Under a virtual X server of its own: a person sets up a game against a
computer player on the classic board and plays (Space is the bar's main
button), asks for a new game with Escape and Y, arrives on the front end,
sets up a second game on the next board and plays on it. Screenshots of both
games in the working folder. The computer player acts without pauses and
makes no offers of its own (play_steps.NO_OFFERS), so no trade takes the
screen from the person's keys."""
import os
import sys
import time

import front_steps
import play_steps

os.environ.setdefault("FRONT_SHOTS", "1")
game = sys.argv[1]

front = front_steps.Front(game, name="new-game", strategy=play_steps.NO_OFFERS)


def set_up(board, name):
    front.past_intro() if board == 0 else front.wait_for(front.main_screen, "the main screen")
    front.choose(253)
    front.add_person(list(name))
    front.add_computer(400)
    front.start(board)
    front.wait_for(lambda: front.said(f"the game starts with 2 players on board {board}"), f"the game on board {board}")


def play(seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end and front.proc.poll() is None:
        front.press("space")
        time.sleep(0.4)


set_up(0, "Ann")
play(4)
front.shot("first-game")
print("a person plays on the classic board")
front.press("Escape")
time.sleep(0.3)
front.press("y")
front.wait_for(front.main_screen, "the front end after the new game", seconds=15)
front.shot("front-again")
print("a new game brings the front end back")
set_up(1, "Bo")
play(2)
front.shot("second-game")
if front.proc.poll() is not None:
    front.finish(f"the game ended with {front.proc.returncode} in the second game")
print("the second game plays on the next board")
front.finish()
print("3 passed, 0 failed")
