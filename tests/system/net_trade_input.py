#!/usr/bin/env python3
"""Two machines on the loopback, a person at each: the person whose turn it
is proposes a lot and cash for the other's lot on the trade screen by
presses, the other accepts on the control bar, and both machines' copies and
the host's rules end with the lots and cash moved alike."""
import sys

import loopback

peer = sys.argv[1]
codes, lines = loopback.run_pair(peer, timeout=150)
assert codes == {"host": 0, "client": 0}, f"exit codes {codes}: {lines}"
proposed = [role for role in lines if any(l.startswith("proposed ") for l in lines[role])]
accepted = [role for role in lines if "accepted" in lines[role]]
assert len(proposed) == 1 and len(accepted) == 1 and proposed != accepted, f"{lines}"
for role in lines:
    assert "closed 1" in lines[role], f"{role} saw no accepted trade: {lines[role]}"
final = {role: [l for l in lines[role] if l.startswith("final |")][-1] for role in lines}
rules = [l for l in lines["host"] if l.startswith("host |")][-1]
assert final["host"][len("final"):] == final["client"][len("final"):] == rules[len("host"):], f"{final} {rules}"
owners = rules.split("| lots")[1].split()
# The proposer gave its first lot for the other's second: 1 for 8, or 6 for 3.
assert owners[1] == owners[6] and owners[3] == owners[8] and owners[1] != owners[3], f"lots not moved: {rules}"
cash = rules.split("|")[1].split()
assert sorted(int(c) for c in cash) == [1500 - 70, 1500 + 70], f"the keypad's 70 did not move: {rules}"
print(f"{proposed[0]} proposed, {accepted[0]} accepted; both copies and the rules: {rules}")
print("1 passed, 0 failed")
