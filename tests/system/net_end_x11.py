#!/usr/bin/env python3
"""Two games, each under a virtual X server of its own, started with the
README's commands for a TCP game over the loopback, play one game to its end:
each person picks a network game and takes a seat, the host's person starts
it with short-game house rules (starting cash $500 spent on the lots dealt at
the start, no salary, high taxes). Each person types a line into the chat
window that the other machine shows; the person whose turn comes first
proposes a lot for a lot of the other's and $10 (when either has it) on the trade screen by
clicks, and the other accepts on the bar; then both persons answer whatever
their control bars ask (a person short of cash mortgages every lot, then goes
bankrupt) until one of them cannot pay. At the start, after the trade, every
few turns and at the end both machines' copies of the game (their logs'
positions) and their player panels (names and cash, pixel for pixel) agree,
and both show the game's end with the same winner. Screenshots in the
working folder."""
import os
import re
import sys
import time

import front_steps
import loopback
import play_steps as ps
import trade_steps

os.environ.setdefault("FRONT_SHOTS", "1")
game = sys.argv[1]
port = str(loopback.free_port())
# A position the log tells: at a turn's start or a trade's close.
POSITION = re.compile(r"the position(?: at seat \d+'s turn)?: (.*)")
# The short game's rules end it in a few rounds: play is limited in turns,
# the seconds only end a hang.
TURN_LIMIT = 60
HANG_LIMIT = 600

# The house-rules lamps: a row every 22 pixels from y 106, four lamps 43 apart from x 28.
def lamp(row, column):
    return 28 + 43 * column, 106 + 22 * row


SHORT_GAME = [lamp(4, 0),    # starting cash $500
              lamp(5, 0),    # no salary for passing Start
              lamp(6, 3),    # income tax 15%
              lamp(7, 3),    # or $400
              lamp(8, 3),    # luxury levy $300
              lamp(15, 3)]   # every lot dealt at the start, as far as the cash goes

host = front_steps.Front(game, {"ESTATORY_NET_ANSWERS": ""}, "host",
                         ["-winsock", "-server", "-tcpport", port, "-playername", "Ann"])
client = None


def finish(message=None):
    if client:
        client.finish()
    host.finish(message)


host.wait_for(lambda: host.said("hosting on"), "the host listening")
client = front_steps.Front(game, {}, "client",
                           ["-winsock", "-client", "-ipaddress", "127.0.0.1", "-tcpport", port, "-playername", "Bo"])
client.wait_for(lambda: client.said("joined the game at 127.0.0.1:" + port), "the client joined")
host.past_intro()
client.past_intro()
host.choose(325)
host.add_person([])  # the name box holds the -playername
client.choose(325)
client.add_person([])
print("both persons pick a network game and take their seats")

host.start(lamps=SHORT_GAME)
deadline = time.monotonic() + 30
while time.monotonic() < deadline and not (host.said("the game starts with 2") and client.said("the game starts with 2")):
    time.sleep(0.1)
if not (host.said("the game starts with 2") and client.said("the game starts with 2")):
    finish(f"the game did not start on both: {host.lines[-3:]} {client.lines[-3:]}")
print("the host starts the game for both with short-game house rules")

# The control bar's places (the main button between the buy button's place and
# the decline's; a prompt without a main button, the income tax, is answered at
# the buy button's place: the fixed tax), as the other whole-game tests have them.
BUY, DECLINE, MAIN, MORTGAGE = ps.BUY, ps.DECLINE, ps.MAIN, ps.MORTGAGE
STACKS = (35, 88, 143, 197, 251, 305, 507, 561, 615, 669, 723)
PERSONS = {"host": "Ann", "client": "Bo"}  # the names -playername gave
other = {"host": client, "client": host}


def positions(front):
    """The machine's copy of the game told in its log at each turn's start and each trade's close."""
    return [match.group(1) for match in (POSITION.search(line) for line in front.lines) if match]


def parse(position):
    """Cash by seat and owner by lot of a position line: "seats 0@5$120 ...; lots 1:0/0 3:1/0m ..."."""
    seats, lots = position.split("; lots")
    cash = {int(p.split("@")[0]): int(p.split("$")[1]) for p in seats.split()[1:]}
    owners = {int(p.split(":")[0]): int(p.split(":")[1].split("/")[0]) for p in lots.split()}
    return cash, owners


def panels(front):
    """The players' panels under the bar: names and cash."""
    return front.window.get_image(130, 562, 495, 32, 0x2, 0xFFFFFFFF).data


def agree(what, seconds=15):
    """Once both machines have told the same number of positions and their windows rest: the same positions,
    and the same player panels pixel for pixel."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and not (
            len(positions(host)) == len(positions(client)) and panels(host) == panels(client)):
        time.sleep(0.2)
    for front in (host, client):
        front.park_pointer()
        front.shot(what)
    if positions(host) != positions(client):
        finish(f"{what}: the machines' copies of the game differ: {positions(host)[-2:]} {positions(client)[-2:]}")
    if panels(host) != panels(client):
        finish(f"{what}: the machines show different names or cash")
    return positions(host)[-1] if positions(host) else None


host.wait_for(lambda: positions(host), "the first turn")
client.wait_for(lambda: positions(client), "the first turn")
agree("start")
print("both machines show the same positions, names and cash at the start")

# The chat: a click on the chat window's entry line (the window at its
# place, top left), a line typed and Return; a click on the window's log
# then gives the keys back to the bar.
CHAT_ENTRY = (120, 100)
CHAT_LOG = (120, 50)


def chat(front, text):
    front.click(*CHAT_ENTRY)
    time.sleep(0.2)
    for key in text:
        front.press("space" if key == " " else key)
    time.sleep(0.2)
    front.shot("chat-typed")
    front.press("Return")
    line = f"chat: {PERSONS[front.name]}: {text}"
    other[front.name].wait_for(lambda: other[front.name].said(line), f"the chat line of {front.name}'s person")
    front.click(*CHAT_LOG)
    front.park_pointer()
    time.sleep(0.5)
    other[front.name].shot("chat-received")


chat(host, "hello bo")
chat(client, "hi ann good luck")
print("each person's chat line shows on the other machine")


def last_turn(front):
    turns = [line for line in front.lines if "the turn of " in line]
    return turns[-1].split("the turn of ", 1)[1] if turns else None


# The trade: the person whose turn comes first, while the roll waits, puts
# a lot of its own, $10 and a lot of the other's into the offer and proposes
# it; the other person accepts on the bar over its trade screen.
proposer = host if last_turn(host) == PERSONS["host"] else client
partner = other[proposer.name]
roll_since = []


def roll_waits():
    """The roll offered for a second: no prompt of the turn's start is on its way."""
    if not (proposer.green(*MAIN) and not proposer.green(*BUY)):
        roll_since.clear()
        return False
    roll_since[:] = roll_since or [time.monotonic()]
    return time.monotonic() - roll_since[0] > 1


proposer.wait_for(roll_waits, "the roll")
before = positions(proposer)[-1]
cash_before, owners_before = parse(before)
# Seats sit in the order of the roll for it: the first turn is seat 0's. The
# $10 comes from the proposer, or from the partner when the proposer has less;
# when the lots dealt at the start took both sides' cash to the last dollar the
# trade is lot for lot (a side paying cash it lacks raises it before the close).
payer = "person" if cash_before[0] >= 10 else "partner" if cash_before[1] >= 10 else None
offer = trade_steps.Trade(proposer)
offer.open()
offer.until(lambda: offer.shown() and offer.deeds_held("partner"), "the trade screen with the partner's deeds")
proposer.shot("trade")
offer.offer_deed("person")
offer.offer_deed("partner")
if payer:
    offer.offer_cash(10, payer)
proposer.shot("offer")
offer.propose(PERSONS[proposer.name], 0)
review = trade_steps.Trade(partner)
review.until(lambda: partner.said(f"{PERSONS[proposer.name]} opens a trade") and review.shown() and
             review.deed_in(trade_steps.OFFERS["person"]) and review.deed_in(trade_steps.OFFERS["partner"]),
             "the offer on the partner's trade screen", seconds=20)
time.sleep(1)
partner.shot("offer-received")
partner.click(*trade_steps.REVIEW_ACCEPT)
partner.park_pointer()
for front in (host, client):
    front.wait_for(lambda: front.said("the trade closes: accepted"), "the accepted trade's close")
after = agree("traded")
cash_after, owners_after = parse(after)
moved = sorted((owners_before.get(q), owner) for q, owner in owners_after.items() if owners_before.get(q) != owner)
paid = sorted(cash_after[seat] - cash_before[seat] for seat in cash_before)
if moved != [(0, 1), (1, 0)] or paid != ([-10, 10] if payer else [0, 0]):
    finish(f"the trade did not swap one lot each way{' for $10' if payer else ''}: {before} -> {after}")
print(f"the {proposer.name}'s person proposes a lot for a lot" + (f" and $10 ({payer} pays)" if payer else "") +
      f" on the trade screen, the {partner.name}'s accepts: on both machines the lots change hands"
      + (" and the cash moves" if payer else ""))


def raise_cash(front):
    """Short of cash: every lot of the person's mortgaged (a click on each card of the deed strip), then Done."""
    front.shot("raise-cash")
    ps.raise_cash(front, [(x, y) for x in STACKS for y in (500, 508, 516, 524, 540)])


def over(front):
    return front.said("the game is over")


CHECK_EVERY = 2  # turns between the checks that the machines agree
lone_since = {}
started = time.monotonic()
checked = len(positions(host))
while not (over(host) and over(client)):
    played = sum("the turn of " in line for line in host.lines)
    if played > TURN_LIMIT or time.monotonic() - started > HANG_LIMIT:
        limit = f"{TURN_LIMIT} turns" if played > TURN_LIMIT else f"{HANG_LIMIT} s (a hang)"
        client.shot("late")
        client_tail = "\n  ".join(client.lines[-6:])
        host.fail(f"the game did not end in {limit} (client's screen: client-late.png; the client's last lines:\n"
                  f"  {client_tail}\n)", "late")
    if host.proc.poll() is not None or client.proc.poll() is not None:
        finish(f"a game ended while the persons played: {host.lines[-4:]} {client.lines[-4:]}")
    if len(positions(host)) >= checked + CHECK_EVERY and not over(host):
        # Nothing moves while the persons wait: both machines come to rest.
        time.sleep(1)
        agree(f"turn-{len(positions(host))}")
        checked = len(positions(host))
    for front in (host, client):
        if over(front):
            continue
        if ps.Bar(front).raising_cash():
            raise_cash(front)
        elif front.lit(*DECLINE) and not front.green(*BUY) and not front.blue(*MORTGAGE):
            front.shot("bankrupt")
            front.click(*DECLINE)
            front.park_pointer()
        elif front.lit(*MAIN) or front.green(*MAIN):
            front.press("space")
            lone_since.pop(front.name, None)
        elif front.green(*BUY):
            since = lone_since.setdefault(front.name, time.monotonic())
            if time.monotonic() - since > 2:
                front.shot("lone-prompt")
                front.click(*BUY)
                front.park_pointer()
                lone_since.pop(front.name, None)
        else:
            lone_since.pop(front.name, None)
    time.sleep(0.3)
took = time.monotonic() - started
turns = sum("the turn of " in line for line in host.lines)
print(f"the game ended after {took:.0f} s and {turns} turns; "
      f"both machines agreed at the start, after the trade and every {CHECK_EVERY} turns")


def winner(front):
    return [line for line in front.lines if "the game is over: " in line][-1].split("the game is over: ", 1)[1]


if winner(host) != winner(client) or "wins" not in winner(host):
    finish(f"the machines tell different ends: {winner(host)!r} and {winner(client)!r}")
print(f"both machines end the game: {winner(host)}")


def over_bar(front):
    """The game-over bar: a green "New Game" button, and "Quit" where the roll button stood."""
    return front.green(290, 462) and front.lit(*MAIN)


for front in (host, client):
    front.wait_for(lambda: over_bar(front), "the game-over bar", seconds=30)
    front.shot("over")
print("both control bars show the game over")
agree("end")
print("both machines show the same positions, names and cash at the end")
finish()
print("9 passed, 0 failed")
