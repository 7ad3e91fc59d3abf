#!/usr/bin/env python3
"""Two machines on the loopback set up one game: each seats a person, the
host starts the game and on the house-rules screen clicks the starting cash
of 2000 and double salary on Start, then accepts. The client's lamps follow
the host's rules notifications, and the game starts with those rules and that
cash for every seat on both machines. The host plays a city board: the
client shows the same board and its lot names, not the classic ones."""
import os
import sys

import loopback

peer, game = sys.argv[1], os.path.abspath(sys.argv[2])
CASH_2000, CASH_1500, DOUBLE_SALARY = 95, 94, 141

codes, lines = loopback.run_pair(peer, [game])
assert codes == {"host": 0, "client": 0}, f"exit codes {codes}: {lines}"
for role in ("host", "client"):
    shown = lines[role]
    rules = [l.split() for l in shown if l.startswith("rules ")]
    assert rules, f"{role} showed no rules notification on the rules screen: {shown}"
    last = rules[-1]
    lamps = {int(b) for b in last[4:]}
    assert last[1:3] == ["2000", "1"], f"{role}'s last rules: {last}"
    assert CASH_2000 in lamps and DOUBLE_SALARY in lamps and CASH_1500 not in lamps, f"{role}'s lamps: {last}"
    assert f"started 2000 1" in shown, f"{role} did not start with the rules: {shown}"
    cash = [l.split() for l in shown if l.startswith("cash ")]
    assert len(cash) == 2 and all(c[2] == "2000" for c in cash), f"{role}'s seats' cash: {cash}"
    print(f"{role}: lamps {sorted(lamps & {CASH_2000, DOUBLE_SALARY})} lit, the game starts with 2000 for each seat")
boards = {}
for role in ("host", "client"):
    shown = [l for l in lines[role] if l.startswith("board ")]
    assert len(shown) == 1, f"{role} told no board: {lines[role]}"
    board, names = shown[0][len("board "):].split(" ", 1)
    name, classic = names.split(" | classic ")
    boards[role] = (board, name)
    assert board == "4" and name and name != classic, f"{role} shows {shown[0]}"
assert boards["client"] == boards["host"], f"the client shows {boards['client']}, the host {boards['host']}"
print(f"client: board {boards['client'][0]}, first lot {boards['client'][1]!r} as on the host")
assert not any(l.startswith("click ") for l in lines["client"]), "the client clicked nothing"
print("1 passed, 0 failed")
