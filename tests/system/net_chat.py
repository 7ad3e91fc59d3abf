#!/usr/bin/env python3
"""Three machines on the loopback chat: a person on each sends a line to
everyone, a private line to the next person and a canned phrase. Every
machine shows the three lines and phrases for everyone; a private line shows
only on the machine of the person it is for, and as the sender's own echo."""
import os
import sys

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


ROLES = {"Ada": "host", "Bea": "client", "Cyd": "client"}
codes, logs = loopback.run_peers(
    peer, list(ROLES), lambda name, port, home, log: [ROLES[name], str(port), name, NEXT[name], home, log, game])
assert codes == {"Ada": 0, "Bea": 0, "Cyd": 0}, f"exit codes {codes}"
for name in ("Ada", "Bea", "Cyd"):
    # The host's notice of a machine that left comes whenever a client
    # ends, before or after its log is written, and its notice of its own
    # address at its start: not chat lines.
    shown = [line for line in logs[name]
             if not (line.startswith("the Bank: The machine at ") and line.endswith(" left the game."))
             and not (name == "Ada" and line.startswith("the Bank: Players who want to join this game need this address: "))]
    want = expected(name)
    assert len(shown) == len(set(shown)), f"{name} shows a line twice: {shown}"
    assert set(shown) == want, f"{name}:\n  shown {sorted(shown)}\n  wanted {sorted(want)}"
    print(f"{name}: {len(shown)} lines, as they should be")
print("1 passed, 0 failed")
