#!/usr/bin/env python3
"""A client of a TCP game over the loopback is killed while the game runs; its
seat goes to the host's computer player. The machine started again joins the
running game under the seat's name: the seat is played there again within a
turn, and that machine rolls for it."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import loopback

peer, strategies = sys.argv[1], sys.argv[2]
SEED = 7


home = tempfile.mkdtemp(prefix="estatory-rejoin-")
procs = []
try:
    port = loopback.free_port()
    logs = {}

    def start(role, name):
        folder = os.path.join(home, name)
        shutil.copytree(strategies, folder)
        logs[name] = os.path.join(home, name + ".log")
        p = subprocess.Popen([peer, role, "tcp", str(port), str(SEED), folder + "/", logs[name]])
        procs.append(p)
        return p

    host = start("host", "host")
    loopback.wait_for_line(logs["host"], [host], "", "the host did not start")
    client = start("client", "client")
    loopback.wait_for_line(logs["client"], [client], "128 ", "the game did not start")
    client.kill()
    client.wait()
    # The host hands the seat to its computer player (text 71) before the machine comes back.
    loopback.wait_for_line(logs["host"], [host], "80 71 ", "the killed client's seat did not go to a computer player")
    rejoiner = start("rejoiner", "rejoiner")
    code = rejoiner.wait(timeout=120)
    lines = open(logs["rejoiner"]).read().splitlines()
    assert code == 0, f"the machine that came back did not play its seat: {lines}"
    local = [line for line in lines if line.startswith("local after ")]
    assert local and int(local[0].split()[2]) <= 1, f"the seat came back too late: {lines}"
    assert "rolled" in lines, lines
    print(f"the seat is played on the machine that came back ({local[0]}) and it rolled for it")
    assert host.wait(timeout=300) == 0, "the host's game did not end"
    print("1 passed, 0 failed")
finally:
    loopback.kill_running(procs)
    shutil.rmtree(home, ignore_errors=True)
