#!/usr/bin/env python3
"""Under a virtual X server of its own: a person plays a game against a
computer player that proposes a trade whenever it can (the test's strategy
files, see "Test aids" in the README). At the person's first turn the
computer player's offer comes while the person has a decision: it waits, and
the person's clicks all take effect: the roll, the buy at the lot landed on,
a mortgage pick of a lot dealt at the start, and a trade of the person's own
composed (a deed, and cash on the keypad, its amount shown as it is typed)
and cancelled by the click right after the keypad's Accept. Once the person ends the turn the waiting offer is
made and shown on the trade screen, and the person turns it down.

The game is started with the test aid "-gameseed 40000" and the house rule that
deals two lots to every seat: the person plays first and lands on a lot
nobody owns. Screenshots in the working folder (offer-NN-step.png)."""
import os
import re
import sys
import time

import front_steps
import game_settings
import play_steps as ps
import trade_steps

os.environ.setdefault("FRONT_SHOTS", "1")
SEED = "40000"
PERSON = "ann"
TWO_LOTS_EACH = [(28 + 43 * 1, 106 + 22 * 15)]  # the house-rules lamp: two lots dealt to every seat
CANCEL = (356, 435)  # the trade screen's Cancel
PERSON_PANEL = (140, 565, 165, 25)  # the person's panel on the bar (the first seat added), its cash
# A computer player that proposes at every chance it has.
ALWAYS_PROPOSES = {"PROPOSE TRADE PROBABILITY": "1", "ESTATORY TRADE PROBABILITY": "1"}


def always_proposing(folder):
    for name in os.listdir(folder):
        if not name.endswith(".AI"):
            continue
        path = os.path.join(folder, name)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for key, value in ALWAYS_PROPOSES.items():
            text = re.sub(rf"^{key} = .*$", f"{key} = {value}", text, flags=re.M)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


game = game_settings.game_copy(os.path.abspath(sys.argv[1]))
always_proposing(os.path.dirname(game))
front = front_steps.Front(game, name="offer", args=["-gameseed", SEED])
bar = ps.Bar(front)
trade = trade_steps.Trade(front)
steps = [0]


def shot(step):
    steps[0] += 1
    front.park_pointer()
    time.sleep(0.2)
    front.shot(f"{steps[0]:02d}-{step}")


def click(point):
    front.click(*point)
    front.park_pointer()


def others_opened(since):
    return trade_steps.others_opened(front, PERSON, since)


def check_no_offer(since, what):
    """No other seat's trade opened after line since: the person's click was not taken from them."""
    if others_opened(since):
        shot("interrupted")
        front.finish(f"an offer took the screen during {what}: {front.lines[since:][-8:]}")


def end_of_turn():
    """The turn's last choices: OK, and Mortgage (the person holds bare lots)."""
    return bar.green(*ps.MAIN) and bar.blue(*ps.MORTGAGE) and not bar.offer()


def bar_face():
    return ps.near(front.pixel(*ps.MENU_BUTTON), (90, 101, 115)) or ps.near(front.pixel(*ps.STATUS_BUTTON),
                                                                           (90, 101, 115))


front.past_intro()
front.choose(253)
front.add_person(list("Ann"))
front.add_computer(640)
front.start(0, lamps=TWO_LOTS_EACH)
front.wait_for(lambda: front.said("the game starts with 2 players on board 0"), "the game")
front.wait_for(bar_face, "the board's bar")
front.wait_for(lambda: ps.position(front) is not None, "the first turn")
first, _, lots = ps.position(front)
turns = [line for line in front.lines if "the turn of " in line]
if not turns or not turns[0].endswith(f"the turn of {PERSON}"):
    front.finish(f"seed {SEED} no longer gives the person the first turn: {front.lines[-5:]}")
person = first
computer = 1 - person
mine = sorted(q for q, (owner, _, _) in lots.items() if owner == person)
if not mine:
    front.finish("the person was dealt no lot")

# The roll prompt: the computer player's offer comes and waits.
front.wait_for(lambda: bar.green(*ps.MAIN) or bar.lit(*ps.MAIN), "the person's roll")
since = len(front.lines)
waits = ps.wait_log(front, r"(.*)'s offer waits until the person here is free \((0x[0-9a-f]+)\)",
                    "the computer player's offer waiting", 0, seconds=60)
print(f"{waits.group(1)}'s offer waits while the person decides ({waits.group(2)})")
shot("roll-prompt")
rolled_at = len(front.lines)
click(ps.MAIN)
front.wait_for(bar.offer, "the buy prompt after the roll", seconds=40)
shot("buy-prompt")
check_no_offer(since, "the roll")
click(ps.BUY)
front.wait_for(end_of_turn, "the end of the turn's choices after the purchase")
shot("bought")
check_no_offer(since, "the buy decision")

# A mortgage pick: the bar's Mortgage, the first dealt lot's card (the person's cash grows), Done.
click(ps.MORTGAGE)
front.wait_for(lambda: not bar.blue(*ps.MORTGAGE), "the mortgage pick")
shot("mortgage-pick")
cash = ps.image(front, *PERSON_PANEL)
front.click(*ps.card_point(mine[0]))
front.park_pointer()
front.wait_for(lambda: ps.image(front, *PERSON_PANEL) != cash, "the mortgage's cash")
shot("mortgaged")
click(ps.MAIN)
front.wait_for(end_of_turn, "the end of the turn's choices after the pick")
check_no_offer(since, "the mortgage pick")

# A trade of the person's own: the screen, a deed of the partner's into the offer, Cancel.
trade.open()
trade.until(trade.shown, "the person's trade screen")
trade.until(lambda: trade.deeds_held("partner"), "the partner's deeds")
time.sleep(0.5)
trade.offer_deed("partner")
# The cash keypad: the amount shows on the offer's plate as it is typed, and
# the click right after its Accept (Cancel) is the screen's.
plate_at = trade_steps.OFFERED_CASH_PLATE["person"]
plate = trade.image(*plate_at)
click(trade_steps.CASH["person"])
time.sleep(0.5)
click(trade_steps.KEYPAD[100])
trade.until(lambda: trade.image(*plate_at) != plate, "the amount on the plate as it is typed", seconds=3)
shot("own-trade")
check_no_offer(since, "the person's own trade")
front.click(*trade_steps.KEYPAD_ACCEPT)
click(CANCEL)
trade.until(lambda: not trade.shown(), "the board after Cancel, the click right after the keypad's Accept",
            seconds=3)
check_no_offer(since, "the person's own trade")
if any(line.endswith(f" {PERSON} opens a trade") for line in front.lines[since:]):
    front.finish("the cancelled trade was proposed")

# The end of the turn: the waiting offer is made and shown.
front.wait_for(end_of_turn, "the person's Done")
ended_at = len(front.lines)
click(ps.MAIN)
made = ps.wait_log(front, r"(.*)'s waiting offer is made", "the waiting offer made", ended_at, seconds=60)
ps.wait_log(front, rf"{re.escape(made.group(1))} opens a trade", "the waiting offer's trade", ended_at, seconds=30)
trade.until(trade.shown, "the offer on the trade screen", seconds=30)
time.sleep(1.0)
shot("offer-shown")
print("the waiting offer is shown once the person ends the turn")

# What the person's clicks did, as the next turn's position tells.
front.wait_for(lambda: bar.lit(*trade_steps.REVIEW_REJECT) or bar.green(*trade_steps.REVIEW_REJECT),
               "the bar's answers to the offer", seconds=30)
click(trade_steps.REVIEW_REJECT)
ps.wait_log(front, r"the trade closes: rejected", "the offer turned down", ended_at, seconds=30)
shot("offer-rejected")
front.wait_for(lambda: (person, f"{PERSON} turns the trade down. ") in ps.history(front),
               "the history's line for the offer turned down", seconds=10)
print("the history tells the offer was turned down")
pos = ps.wait_log(front, rf"the position at seat {computer}'s turn: seats(.*); lots(.*)", "the computer's turn",
                  ended_at, seconds=60)
after = {int(q): (int(o), int(l), m == "m") for q, o, l, m in re.findall(r" (\d+):(\d+)/(\d+)(m?)", pos.group(2))}
square = {int(s): int(q) for s, q, _ in re.findall(r" (\d+)@(\d+)\$(-?\d+)", pos.group(1))}[person]
problems = []
if after.get(square, (None,))[0] != person:
    problems.append(f"the lot at square {square} was not bought: {after.get(square)}")
if not after.get(mine[0], (None, 0, False))[2]:
    problems.append(f"the lot at square {mine[0]} was not mortgaged: {after.get(mine[0])}")
if problems:
    front.finish("; ".join(problems))
print("the roll, the purchase, the mortgage and the person's own trade all took effect")
front.finish()
