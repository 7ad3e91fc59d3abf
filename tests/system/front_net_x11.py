#!/usr/bin/env python3
"""Two games, each under a virtual X server of its own, set up one network
game through their front ends over the loopback: each picks a network game
(the network dialogs answered beforehand), seats a person of its own, and
the host starts the game once both seats are taken."""
import os
import socket
import sys
import time

import front_steps
import loopback

game = sys.argv[1]


session_port = str(loopback.free_port(socket.SOCK_DGRAM))
host = front_steps.Front(game, {"ESTATORY_SESSION_PORT": session_port,
                                "ESTATORY_NET_ANSWERS": "host=1;connection=Loopback"}, "host")
host.past_intro()
host.choose(325)
host.wait_for(lambda: host.said("hosting the session"), "the hosted session")
host.add_person(["H", "o", "s", "t"])
print("the host seats its person")

client = front_steps.Front(game, {"ESTATORY_SESSION_PORT": session_port,
                                  "ESTATORY_NET_ANSWERS": "host=0;connection=Loopback;session=0"}, "client")


def finish(message=None):
    client.finish()
    host.finish(message)


client.past_intro()
client.choose(325)
client.wait_for(lambda: client.said("joined the session"), "the joined session")
client.add_person(["J", "o"])
print("the client joins and seats its person")

host.start()
deadline = time.monotonic() + 30
while time.monotonic() < deadline and not (host.said("the game starts with 2") and client.said("the game starts with 2")):
    time.sleep(0.1)
host.shot("started")
client.shot("started")
if host.proc.poll() is not None or client.proc.poll() is not None:
    finish("a game ended during the set-up")
if not (host.said("the game starts with 2") and client.said("the game starts with 2")):
    finish(f"the game did not start on both: {host.lines[-3:]} {client.lines[-3:]}")
print("the host starts the game for both")
finish()
print("3 passed, 0 failed")
