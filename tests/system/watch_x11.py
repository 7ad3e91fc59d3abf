#!/usr/bin/env python3
"""Under a virtual X server of its own: a game of two computer players,
started on the board by the watch switch with a one-minute time limit, is
watched in the window with every animation on until the rules end it. The
picture keeps changing and the turns keep coming all along (the scene never
stalls), the control bar shows the game over, and the person quits from it
through the credits with exit code 0. Screenshots in the working folder."""
import os
import sys
import time

import front_steps
import play_steps

os.environ.setdefault("FRONT_SHOTS", "1")
game = sys.argv[1]
TIME_LIMIT = 60      # seconds of game time
STILL_LIMIT = 20     # seconds the picture may stand still
TURN_LIMIT = 60      # seconds between turns at most
GAME_LIMIT = 240     # seconds for the whole game on a loaded machine

front = front_steps.Front(game, name="watch", args=["-watchgame", "-watchseconds", str(TIME_LIMIT)])
front.wait_for(lambda: front.said("the game starts with 2 players"), "the watched game's start", seconds=60)
started = time.monotonic()
print("the watch switch starts a game of two computer players on the board")


def picture():
    return front.window.get_image(0, 0, 800, 600, 0x2, 0xFFFFFFFF).data


def turns():
    return sum("the turn of " in line for line in front.lines)


last = picture()
changed_at = time.monotonic()
seen_turns, turn_at = turns(), time.monotonic()
changes = 0
shots = 0
while not front.said("the game is over") and front.proc.poll() is None:
    now = time.monotonic()
    if now - started > GAME_LIMIT:
        front.shot("late")
        front.finish(f"the game did not end within {GAME_LIMIT} s: {front.lines[-5:]}")
    time.sleep(0.5)
    now_picture = picture()
    if now_picture != last:
        last, changed_at = now_picture, time.monotonic()
        changes += 1
    elif time.monotonic() - changed_at > STILL_LIMIT:
        front.shot("still")
        front.finish(f"the picture stood still for {STILL_LIMIT} s: {front.lines[-5:]}")
    if turns() != seen_turns:
        seen_turns, turn_at = turns(), time.monotonic()
    elif time.monotonic() - turn_at > TURN_LIMIT:
        front.shot("stalled")
        front.finish(f"no turn for {TURN_LIMIT} s: {front.lines[-5:]}")
    if time.monotonic() - started > 15 * shots:
        front.shot(f"play-{shots}")
        shots += 1
if front.proc.poll() is not None:
    front.finish(f"the game ended with {front.proc.returncode}: {front.lines[-5:]}")
took = time.monotonic() - started
print(f"the game ended by its time limit after {took:.0f} s and {seen_turns} turns, "
      f"the picture changing {changes} times")
if seen_turns < 4:
    front.finish(f"only {seen_turns} turns were played")
print("the scene plays every turn in the window to the game's end")

# The game-over bar: a green "New Game" button, and "Quit" where the roll button stood.
MAIN = (412, 462)
NEW_GAME = (290, 462)


def over_bar():
    r, g, b = front.pixel(*NEW_GAME)
    return g > r + 30 and g > b + 30 and front.lit(*MAIN)


front.wait_for(over_bar, "the game-over bar", seconds=30)
time.sleep(1)
front.shot("over")
print("the control bar shows the game over")
front.click(*MAIN)
time.sleep(0.5)
front.shot("quit-asked")
front.press("y")
# A confirmed quit shows the credits; the next key ends the program.
play_steps.end_through_credits(front, lambda: front.press("space"))
print("the person quits from the game-over bar with exit code 0")
print("4 passed, 0 failed")
