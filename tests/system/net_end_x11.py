#!/usr/bin/env python3
"""Two games, each under a virtual X server of its own, started with the
README's commands for a TCP game over the loopback, play one game to its end:
each person picks a network game and takes a seat, the host's person starts
it with short-game house rules (starting cash $500 spent on the lots dealt at
the start, no salary, high taxes), and both persons answer whatever their
control bars ask (a person short of cash mortgages every lot, then goes
bankrupt) until one of them cannot pay. Both machines show the game's end
with the same winner, names and cash. Screenshots in the working folder."""
import os
import sys
import time

import front_steps
import loopback

os.environ.setdefault("FRONT_SHOTS", "1")
game = sys.argv[1]
port = str(loopback.free_port())
GAME_LIMIT = 240  # seconds of play on a loaded machine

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
host.add_person(["A", "n", "n"])
client.choose(325)
client.add_person(["B", "o"])
print("both persons pick a network game and take their seats")

host.start(lamps=SHORT_GAME)
deadline = time.monotonic() + 30
while time.monotonic() < deadline and not (host.said("the game starts with 2") and client.said("the game starts with 2")):
    time.sleep(0.1)
if not (host.said("the game starts with 2") and client.said("the game starts with 2")):
    finish(f"the game did not start on both: {host.lines[-3:]} {client.lines[-3:]}")
print("the host starts the game for both with short-game house rules")

# The control bar: the main button (roll, done, buy, go bankrupt) between
# the buy button's place and the decline's. A prompt without a main button
# (the income tax) is answered at the buy button's place: the fixed tax.
BUY = (300, 462)
DECLINE = (480, 462)
MAIN = (412, 462)


def green(front, x, y):
    r, g, b = front.pixel(x, y)
    return g > r + 30 and g > b + 10


MORTGAGE = (515, 462)
STACKS = (35, 88, 143, 197, 251, 305, 507, 561, 615, 669, 723)


def blue(front, x, y):
    r, g, b = front.pixel(x, y)
    return b > r + 40 and b > g + 20


def raise_cash(front):
    """Short of cash: every lot of the person's mortgaged (a click on each card of the deed strip), then Done."""
    front.shot("raise-cash")
    front.click(*MORTGAGE)
    time.sleep(0.5)
    for x in STACKS:
        for y in (500, 508, 516, 524, 540):
            front.click(x, y)
    time.sleep(0.5)
    front.click(*MAIN)
    front.window.warp_pointer(400, 150)
    front.display.sync()
    time.sleep(1)


def over(front):
    return front.said("the game is over")


lone_since = {}
started = time.monotonic()
while not (over(host) and over(client)):
    if time.monotonic() - started > GAME_LIMIT:
        host.shot("late")
        client.shot("late")
        finish(f"the game did not end within {GAME_LIMIT} s: {host.lines[-4:]} {client.lines[-4:]}")
    if host.proc.poll() is not None or client.proc.poll() is not None:
        finish(f"a game ended while the persons played: {host.lines[-4:]} {client.lines[-4:]}")
    for front in (host, client):
        if over(front):
            continue
        if blue(front, *MORTGAGE) and not (front.lit(*MAIN) or green(front, *MAIN)) and not green(front, *BUY):
            raise_cash(front)
        elif front.lit(*DECLINE) and not green(front, *BUY) and not blue(front, *MORTGAGE):
            front.shot("bankrupt")
            front.click(*DECLINE)
            front.window.warp_pointer(400, 150)
            front.display.sync()
        elif front.lit(*MAIN) or green(front, *MAIN):
            front.press("space")
            lone_since.pop(front.name, None)
        elif green(front, *BUY):
            since = lone_since.setdefault(front.name, time.monotonic())
            if time.monotonic() - since > 2:
                front.shot("lone-prompt")
                front.click(*BUY)
                front.window.warp_pointer(400, 150)
                front.display.sync()
                lone_since.pop(front.name, None)
        else:
            lone_since.pop(front.name, None)
    time.sleep(0.3)
took = time.monotonic() - started
turns = sum("the turn of " in line for line in host.lines)
print(f"the game ended after {took:.0f} s and {turns} turns")


def winner(front):
    return [line for line in front.lines if "the game is over: " in line][-1].split("the game is over: ", 1)[1]


if winner(host) != winner(client) or "wins" not in winner(host):
    finish(f"the machines tell different ends: {winner(host)!r} and {winner(client)!r}")
print(f"both machines end the game: {winner(host)}")


def over_bar(front):
    """The game-over bar: a green "New Game" button, and "Quit" where the roll button stood."""
    return green(front, 290, 462) and front.lit(*MAIN)


for front in (host, client):
    front.wait_for(lambda: over_bar(front), "the game-over bar", seconds=30)
    front.shot("over")
print("both control bars show the game over")


def panels(front):
    """The players' panels under the bar: names and cash."""
    return front.window.get_image(130, 562, 495, 32, 0x2, 0xFFFFFFFF).data


deadline = time.monotonic() + 10
while panels(host) != panels(client) and time.monotonic() < deadline:
    time.sleep(0.2)
if panels(host) != panels(client):
    finish("the machines show different names or cash at the end")
print("both machines show the same names and cash at the end")
finish()
print("5 passed, 0 failed")
