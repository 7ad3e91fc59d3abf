#!/usr/bin/env python3
"""Under a virtual X server of its own: a person sets up a game against two
computer players with house rules that deal two lots to every seat at the
start, and on the person's turn proposes a trade with the mouse: the bar's
Trade button, a computer player in the partner list, one of the person's
deeds and one of the partner's, $100 on the cash keypad, Propose. The host
opens the trade and the computer player answers it (accepts, rejects or
counters). A computer player's own offer that comes first is turned down
and the person's made again. Screenshots in the working folder."""
import os
import sys
import time

import front_steps
import play_steps as ps

os.environ.setdefault("FRONT_SHOTS", "1")
game = sys.argv[1]
front = front_steps.Front(game, name="trade")

PERSON = "ann"  # the keys A, n, n type it so
TWO_LOTS_EACH = [(28 + 43 * 1, 106 + 22 * 15)]  # the house-rules lamp: two lots dealt to every seat
TRADE_BUTTON, BUY, DECLINE, MAIN, REJECT = ps.TRADE_BUTTON, ps.BUY, ps.DECLINE, ps.MAIN, ps.REJECT
FIRST_PARTNER, HOLDINGS, OFFERS = ps.FIRST_PARTNER, ps.HOLDINGS, ps.OFFERS
PERSON_CASH, KEYPAD_100, KEYPAD_ACCEPT = ps.PERSON_CASH, ps.KEYPAD_100, ps.KEYPAD_ACCEPT
PROPOSE, OFFERED_CASH_PLATE, deed_slots = ps.PROPOSE, ps.OFFERED_CASH_PLATE, ps.deed_slots


green, red, lit, park_pointer = front.green, front.red, front.colourful, front.park_pointer


def light(x, y):
    return ps.paper(front, x, y)


def image(x, y, w, h):
    return ps.image(front, x, y, w, h)


def trade_shown():
    return ps.trade_shown(front)


def partner_list_shown():
    return ps.partner_list_shown(front)


def deed_in(area):
    return ps.deed_in(front, area)


Interrupted = ps.TradeInterrupted


def trade_open_in_log():
    return ps.trade_open(front)


def until(test, what, since, seconds=10):
    return ps.until(front, PERSON, test, what, since, seconds)


def offer_deed(side, since):
    """A click on a deed of the side's holdings, till the side's offer shows a deed."""
    for x, y in deed_slots(HOLDINGS[side]):
        if not light(x, y):
            continue
        front.click(x, y)
        park_pointer()
        if until(lambda: deed_in(OFFERS[side]), None, since, seconds=2):
            time.sleep(0.3)  # the deed's slide ends
            return
    front.shot(f"no-{side}-deed")
    front.finish(f"no deed of the {side}'s holdings went into the offer")


def last_turn():
    turns = [line for line in front.lines if "the turn of " in line]
    return turns[-1].split("the turn of ", 1)[1] if turns else None


def wait_for_roll():
    """The computer players play their turns; the person's prompts before its own turn are answered as they
    come (Space on the main button; a prompt with only the buy button's place lit, by that button; an offer
    of a computer player, by Reject), till the person's roll waits with no trade open."""
    park_pointer()
    deadline = time.monotonic() + 60
    lone_since = roll_since = None
    while time.monotonic() < deadline and front.proc.poll() is None:
        if last_turn() == PERSON and lit(*MAIN) and not green(*BUY) and not trade_shown() and not trade_open_in_log():
            # The roll stays offered: no prompt of the turn's start is still on its way.
            roll_since = roll_since or time.monotonic()
            if time.monotonic() - roll_since > 1:
                return
            time.sleep(0.1)
            continue
        roll_since = None
        if trade_shown():
            # The bar's Reject answers an offer to the person; one between computer players is waited out.
            front.shot("their-offer")
            front.click(*REJECT)
            park_pointer()
            time.sleep(2)
        elif last_turn() != PERSON and lit(*MAIN):
            front.press("space")
            time.sleep(0.4)
        elif green(*BUY) and not red(*DECLINE) and not lit(*MAIN):
            lone_since = lone_since or time.monotonic()
            if time.monotonic() - lone_since > 2:
                front.click(*BUY)
                park_pointer()
                lone_since = None
            time.sleep(0.2)
        else:
            lone_since = None
            time.sleep(0.2)
    front.shot("no-turn")
    front.finish(f"the person's turn did not come: {front.lines[-5:]}")


def propose(since, report):
    """The person's offer made with the mouse and proposed, till the host opens it."""
    front.click(*TRADE_BUTTON)
    park_pointer()
    until(partner_list_shown, "the trade screen's partner list", since)
    time.sleep(0.3)
    front.shot("partners")
    front.click(*FIRST_PARTNER)
    park_pointer()
    until(lambda: not partner_list_shown(), "the partner list's end", since)
    until(lambda: any(light(x, y) for x, y in deed_slots(HOLDINGS["partner"])), "the partner's deeds", since)
    front.shot("partner")
    report("the Trade button opens the trade screen, and a click in the partner list picks a computer player")

    offer_deed("person", since)
    offer_deed("partner", since)
    front.shot("deeds")
    report("a click on a deed of either side's holdings puts it into the offer")

    plate = image(*OFFERED_CASH_PLATE)
    front.click(*PERSON_CASH)
    time.sleep(0.5)
    front.click(*KEYPAD_100)
    time.sleep(0.3)
    front.shot("keypad")
    front.click(*KEYPAD_ACCEPT)
    park_pointer()
    until(lambda: image(*OFFERED_CASH_PLATE) != plate, "the offered cash's plate", since)
    time.sleep(0.5)
    front.shot("offer")
    report("the cash keypad adds $100 to the person's offer")

    # The host takes a proposal only at a decision; the roll waits, so the first click counts.
    opened = f" {PERSON} opens a trade"
    for _ in range(3):
        front.click(*PROPOSE)
        park_pointer()
        if until(lambda: any(line.endswith(opened) for line in front.lines[since:]), None, since, seconds=5):
            break
    else:
        front.shot("not-proposed")
        front.finish(f"the host did not open the person's trade: {front.lines[-5:]}")
    front.shot("proposed")
    report("Propose sends the offer: the host opens the person's trade")
    return next(i for i in range(since, len(front.lines)) if front.lines[i].endswith(opened))


front.past_intro()
front.choose(253)
front.add_person(list("Ann"))
front.add_computer(400)
front.add_computer(400)
front.start(0, lamps=TWO_LOTS_EACH)
front.wait_for(lambda: front.said("the game starts with 3 players on board 0"), "the game")
print("a person sets up a game against two computer players, two lots dealt to each")

# A computer player may open a trade of its own while the person makes the
# offer; then the person answers it and starts again (after a trade the
# computer players wait a while before they offer the next).
reported = set()


def report(text):
    if text not in reported:
        reported.add(text)
        print(text)


for attempt in range(4):
    wait_for_roll()
    front.shot("turn")
    report("the person's turn comes, the roll waiting")
    try:
        opened_at = propose(len(front.lines), report)
        break
    except Interrupted:
        front.shot(f"interrupted-{attempt + 1}")
        print("a computer player's trade opened first; the person starts the offer again")
else:
    front.finish("a computer player's trade came before the person's at every try")



def answers():
    """The partner's answers in the log: a close with its outcome, or a counter-offer."""
    return ["a counter-offer" if line.endswith(" makes a counter-offer") else line.split("the trade closes: ", 1)[1]
            for line in front.lines[opened_at:] if "the trade closes: " in line or line.endswith(" makes a counter-offer")]


front.wait_for(answers, "the computer player's answer", seconds=40)
answer = answers()[0]
time.sleep(1)
front.shot("answer")
if answer not in ("accepted", "rejected", "a counter-offer"):
    front.finish(f"the trade closed without an answer: {answer}")
if front.proc.poll() is not None:
    front.finish(f"the game ended with {front.proc.returncode}")
print(f"the computer player answers the offer: {answer}")
front.finish()
print("6 passed, 0 failed")
