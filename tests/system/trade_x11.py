#!/usr/bin/env python3
"""Under a virtual X server of its own: a person sets up a game against two
computer players with house rules that deal two lots to every seat at the
start, and on the person's turn proposes a trade with the mouse: the bar's
Trade button, a computer player in the partner list (the pointer resting
on one of the partner's deeds pops it up, leaving it takes it down), one of
the person's deeds and one of the partner's, $100 on the cash keypad,
Propose; before the offer, the help panel's deal buttons each open their
picker. The host
opens the trade and the computer player answers it (accepts, rejects or
counters). The computer players act without pauses and make no offers of
their own (play_steps.NO_OFFERS); one that comes all the same (to raise
cash) is answered by the window helpers' one step for it, and the person's
offer made again. Screenshots in the working folder."""
import os
import sys
import time

import front_steps
import play_steps
import trade_steps

os.environ.setdefault("FRONT_SHOTS", "1")
game = sys.argv[1]
front = front_steps.Front(game, name="trade", strategy=play_steps.NO_OFFERS)

PERSON = "ann"  # the keys A, n, n type it so
TWO_LOTS_EACH = [(28 + 43 * 1, 106 + 22 * 15)]  # the house-rules lamp: two lots dealt to every seat
DEALS = [(557, 106 + 22 * 3)]  # the toggle lamp that allows future-rent and immunity deals
# The control bar: the main button (roll, done) between the buy button's
# place and the decline's.
BUY = (300, 462)
DECLINE = (480, 462)
MAIN = (412, 462)

green, red, lit, park_pointer = front.green, front.red, front.colourful, front.park_pointer
screen = trade_steps.Trade(front)
trade_shown = screen.shown


Interrupted = trade_steps.Interrupted


def last_turn():
    turns = [line for line in front.lines if "the turn of " in line]
    return turns[-1].split("the turn of ", 1)[1] if turns else None


def wait_for_roll():
    """The computer players play their turns; the person's prompts before its own turn are answered as they
    come (Space on the main button; a prompt with only the buy button's place lit, by that button; another
    seat's trade, by the one step for it), till the person's roll waits with no trade open. The seconds only
    end a hang."""
    park_pointer()
    deadline = time.monotonic() + 120
    lone_since = roll_since = None
    while time.monotonic() < deadline and front.proc.poll() is None:
        if (last_turn() == PERSON and lit(*MAIN) and not green(*BUY) and not trade_shown()
                and not trade_steps.trade_open(front)):
            # The roll stays offered: no prompt of the turn's start is still on its way.
            roll_since = roll_since or time.monotonic()
            if time.monotonic() - roll_since > 1:
                return
            time.sleep(0.1)
            continue
        roll_since = None
        if trade_steps.trade_open(front) or trade_steps.offer_shown(front, PERSON):
            trade_steps.answer_offer(front, PERSON)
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
    front.fail("the person's roll did not come", "no-turn")


def hover_popup(offer):
    """The pointer rests on one of the partner's deeds: the deed pops up over the pickers' panel, and goes when
    the pointer leaves."""
    point = next(((x, y) for x, y in trade_steps.deed_slots(trade_steps.HOLDINGS["partner"]) if offer.light(x, y)),
                 None)
    if point is None:
        front.shot("no-deed-to-hover")
        front.finish("no deed of the partner's to rest the pointer on")

    def popup():
        """The deed's paper over most of the pickers' panel."""
        return sum(offer.light(x, y) for x in range(615, 790, 25) for y in range(30, 210, 30)) > 24

    if popup():
        front.finish("a deed popped up before the pointer rested on one")
    front.window.warp_pointer(*point)
    front.display.sync()
    offer.until(popup, "the hovered deed's popup", seconds=5)
    front.shot("hover")
    park_pointer()
    offer.until(lambda: not popup(), "the popup's going once the pointer left", seconds=5)


def propose(since, report):
    """The person's offer made with the mouse and proposed, till the host opens it."""
    offer = trade_steps.Trade(front, PERSON, since)
    until = offer.until
    offer.open()
    until(offer.partner_list_shown, "the trade screen's partner list")
    time.sleep(0.3)
    front.shot("partners")
    front.click(*trade_steps.FIRST_PARTNER)
    park_pointer()
    until(lambda: not offer.partner_list_shown(), "the partner list's end")
    until(lambda: offer.deeds_held("partner"), "the partner's deeds")
    front.shot("partner")
    report("the Trade button opens the trade screen, and a click in the partner list picks a computer player")

    hover_popup(offer)
    report("the pointer resting on a deed pops the deed up over the pickers' panel; leaving it takes it down")

    for kind in ("future rent", "immunity"):
        offer.start_deal(kind)
    report("the help panel's drawn Future Rent and Immunity buttons open their deal pickers")

    offer.offer_deed("person")
    offer.offer_deed("partner")
    front.shot("deeds")
    report("a click on a deed of either side's holdings puts it into the offer")

    offer.offer_cash(100)
    front.shot("offer")
    report("the cash keypad adds $100 to the person's offer")

    opened_at = offer.propose(PERSON, since)
    front.shot("proposed")
    report("Propose sends the offer: the host opens the person's trade")
    return opened_at


front.past_intro()
front.choose(253)
front.add_person(list("Ann"))
front.add_computer(400)
front.add_computer(400)
front.start(0, lamps=TWO_LOTS_EACH + DEALS)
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
        trade_steps.answer_offer(front, PERSON)
        print("a computer player's trade opened first; the person starts the offer again")
else:
    front.fail("a computer player's trade came before the person's at every try")



def answers():
    """The partner's answers in the log: a close with its outcome, or a counter-offer."""
    return ["a counter-offer" if line.endswith(" makes a counter-offer") else line.split("the trade closes: ", 1)[1]
            for line in front.lines[opened_at:] if "the trade closes: " in line or line.endswith(" makes a counter-offer")]


front.wait_for(answers, "the computer player's answer", seconds=60)
answer = answers()[0]
time.sleep(1)
front.shot("answer")
if answer not in ("accepted", "rejected", "a counter-offer"):
    front.finish(f"the trade closed without an answer: {answer}")
if front.proc.poll() is not None:
    front.finish(f"the game ended with {front.proc.returncode}")
print(f"the computer player answers the offer: {answer}")
front.finish()
print("7 passed, 0 failed")
