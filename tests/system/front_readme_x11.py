#!/usr/bin/env python3
"""Two games, each under a virtual X server of its own, started with the
README's commands for a TCP game over the loopback: the host listens, the
client joins at its start, its person waits on the main screen longer than
the host's limit for silent machines, then both persons pick a network game,
take their seats, the host starts, and both persons play their turns with
the main button (Space); every roll shows its dice on both machines."""
import sys
import time

from Xlib import X

import front_steps
import loopback

game = sys.argv[1]
port = str(loopback.free_port())
SEATLESS_LIMIT = 60  # seconds the host keeps a machine without a seat that says nothing

host = front_steps.Front(game, {}, "host",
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
print("the client joins the host at its start")
time.sleep(SEATLESS_LIMIT + 5)
if host.said("took no seat") or client.proc.poll() is not None:
    finish(f"the waiting client was dropped: {host.lines[-3:]}")
print("the client's person takes its time on the main screen and stays joined")

host.choose(325)
# The name boxes hold the names the command lines gave: Return takes them.
host.add_person([])
client.choose(325)
client.add_person([])
print("both persons pick a network game and take their seats under their -playername")

host.start()
deadline = time.monotonic() + 30
while time.monotonic() < deadline and not (host.said("the game starts with 2") and client.said("the game starts with 2")):
    time.sleep(0.1)
if not (host.said("the game starts with 2") and client.said("the game starts with 2")):
    finish(f"the game did not start on both: {host.lines[-3:]} {client.lines[-3:]}")
print("the host starts the game for both")


def dice_rolled(front):
    """Both dice faces stand still in the control bar's gap: a roll shown, not
    the roll prompt's rolling dice, which change faces every tenth of a second."""
    def faces():
        return front.window.get_image(400, 496, 46, 22, X.ZPixmap, 0xFFFFFFFF).data
    r, g, b = front.pixel(411, 498)
    if not (r > 200 and g > 200 and b > 200):
        return False
    before = faces()
    time.sleep(0.25)
    return faces() == before


deadline = time.monotonic() + 90
while time.monotonic() < deadline and not (dice_rolled(host) and dice_rolled(client)):
    for front in (host, client):
        front.press("space")
    time.sleep(0.4)
host.shot("played")
client.shot("played")
if host.proc.poll() is not None or client.proc.poll() is not None:
    finish("a game ended while the persons played")
if not (dice_rolled(host) and dice_rolled(client)):
    finish("no roll was shown on both machines")
print("the persons play their turns and both machines show the rolls")
finish()
print("4 passed, 0 failed")
