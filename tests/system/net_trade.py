#!/usr/bin/env python3
"""Two machines on the loopback trade: each seats a person and the host hands
each a lot. The host's person puts a lot and some cash against the client's
lot into the offer on the trade screen and proposes it; the client's person
sees both deeds and the cash on its trade screen and accepts on the control
bar. On both machines the lots change hands and the cash moves."""
import os
import sys

import loopback

peer, game = sys.argv[1], os.path.abspath(sys.argv[2])
HOST_LOT, CLIENT_LOT, CASH = 1, 3, 40

codes, lines = loopback.run_pair(peer, [game])
assert codes == {"host": 0, "client": 0}, f"exit codes {codes}: {lines}"
assert "proposed 3 items" in lines["host"], f"the host's offer: {lines['host']}"
shown = lines["client"]
assert f"offer {HOST_LOT} 0" in shown and f"offer {CLIENT_LOT} 1" in shown, f"the client's screen: {shown}"
assert f"cash 0 {CASH}" in shown and "cash 1 0" in shown, f"the client's cash plates: {shown}"
assert "accepted" in shown and "closed 1" in shown, f"the client's answer: {shown}"
seat_cash = {}
for role in ("host", "client"):
    owners = [l for l in lines[role] if l.startswith("owners ")]
    assert owners, f"{role} never logged the owners: {lines[role]}"
    seat_cash[role] = sorted(l for l in lines[role] if l.startswith("seat cash "))
    print(f"{role}: {owners[-1]}, {seat_cash[role]}")
assert seat_cash["host"] == seat_cash["client"], f"the machines' cash differs: {seat_cash}"
host_owners = [l for l in lines["host"] if l.startswith("owners ")][-1].split()
client_owners = [l for l in lines["client"] if l.startswith("owners ")][-1].split()
assert host_owners == client_owners and host_owners[1] != host_owners[2], f"owners {host_owners} {client_owners}"
print("1 passed, 0 failed")
