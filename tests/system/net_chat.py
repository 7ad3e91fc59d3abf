#!/usr/bin/env python3
"""Three machines on the loopback chat: a person on each sends a line to
everyone, a private line to the next person and a canned phrase. Every
machine shows the three lines and phrases for everyone; a private line shows
only on the machine of the person it is for, and as the sender's own echo."""
import os
import subprocess
import sys
import tempfile
import shutil
import time

import loopback

peer, game = sys.argv[1], os.path.abspath(sys.argv[2])
PRIVATE = "(privately)"
PHRASES = {"Ada": "Good luck, all.", "Bea": "Nice to meet you.", "Cyd": "Ready when you are."}
NEXT = {"Ada": "Bea", "Bea": "Cyd", "Cyd": "Ada"}


def expected(name):
    lines = set()
    for who in ("Ada", "Bea", "Cyd"):
        lines.add(f"{who}: everyone, from {who} \u00e0 \u20ac \U0001F600")
        lines.add(f"{who}: {PHRASES[who]}")
    before = [w for w, n in NEXT.items() if n == name][0]
    lines.add(f"{before}: {PRIVATE} only for {name}")
    lines.add(f"{name}: {PRIVATE} only for {NEXT[name]}")
    return lines


home = tempfile.mkdtemp(prefix="estatory-netchat-")
procs = {}
try:
    port = loopback.free_port()
    logs = {}
    for role, name in (("host", "Ada"), ("client", "Bea"), ("client", "Cyd")):
        folder = os.path.join(home, name)
        os.makedirs(folder)
        logs[name] = os.path.join(home, name + ".log")
        procs[name] = subprocess.Popen([peer, role, str(port), name, NEXT[name], folder + "/", logs[name], game])
        if role == "host":
            end = time.monotonic() + 60
            while not os.path.exists(logs[name] + ".ready") and procs[name].poll() is None and time.monotonic() < end:
                time.sleep(0.05)
    codes = {name: p.wait(timeout=120) for name, p in procs.items()}
    assert codes == {"Ada": 0, "Bea": 0, "Cyd": 0}, f"exit codes {codes}"
    for name in ("Ada", "Bea", "Cyd"):
        # The host's notice of a machine that left comes whenever a client
        # ends, before or after its log is written: not a chat line.
        shown = [line for line in open(logs[name], encoding="utf-8").read().splitlines()
                 if not (line.startswith("the Bank: The machine at ") and line.endswith(" left the game."))]
        want = expected(name)
        assert len(shown) == len(set(shown)), f"{name} shows a line twice: {shown}"
        assert set(shown) == want, f"{name}:\n  shown {sorted(shown)}\n  wanted {sorted(want)}"
        print(f"{name}: {len(shown)} lines, as they should be")
finally:
    loopback.kill_running(procs.values())
    shutil.rmtree(home, ignore_errors=True)
print("1 passed, 0 failed")
