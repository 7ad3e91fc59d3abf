#!/usr/bin/env python3
"""Two processes on the loopback play one game of computer players. The
client's menu asks the host to load a game of its own; the host refuses it
(a game under way is replaced only from the host machine) and the client's
copy of the game goes on agreeing with the host's after every notification.
Then the host loads a game it saved earlier, and both machines show the
saved position."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import loopback

peer, strategies = sys.argv[1], sys.argv[2]
home = tempfile.mkdtemp(prefix="estatory-netload-")
procs = {}
try:
    port = loopback.free_port()
    logs = {}
    for role in ("host", "client"):
        folder = os.path.join(home, role)
        shutil.copytree(strategies, folder)
        logs[role] = os.path.join(home, role + ".log")
        procs[role] = subprocess.Popen([peer, role, str(port), "7", folder + "/", logs[role]])
        if role == "host":
            # The host writes its first notification once it listens.
            end = time.monotonic() + 60
            while procs[role].poll() is None and time.monotonic() < end and not (
                    os.path.exists(logs[role]) and os.path.getsize(logs[role]) > 0):
                time.sleep(0.05)
    codes = {role: p.wait(timeout=150) for role, p in procs.items()}
    lines = {role: open(logs[role], encoding="utf-8").read().splitlines() for role in logs}
    assert codes == {"host": 0, "client": 0}, f"exit codes {codes}: {lines['host'][-3:]} {lines['client'][-3:]}"
    client = lines["client"]
    assert "asked" in client and "refused" in client, f"the client's load was not refused: {client[-5:]}"
    print("the host refuses the client's load and the client's menu hears it")

    def notes(role):
        """The notifications' lines up to the loaded game's board, after the client's first seat."""
        out = []
        for line in lines[role]:
            if line.startswith("loaded |"):
                break
            if line[:1].isdigit():
                out.append(line)
        return out
    host_notes, client_notes = notes("host"), notes("client")
    refused_at = len([l for l in client[:client.index("refused")] if l[:1].isdigit()])
    # The client joins after the host's first notifications: compare its whole run with the host's end of it.
    tail = host_notes[len(host_notes) - len(client_notes):]
    assert client_notes and tail == client_notes, "the client's copy parted from the host's"
    assert len(client_notes) > refused_at + 5, "too few notifications after the refusal to tell"
    print(f"the client's copy agrees with the host's after all {len(client_notes)} notifications, "
          f"{len(client_notes) - refused_at} of them after the refusal")
    saved = [l for l in lines["host"] if l.startswith("saved |")]
    assert len(saved) == 1, f"the host saved no game: {lines['host'][-3:]}"
    position = saved[0][len("saved |"):]
    for role in ("host", "client"):
        loaded = [l for l in lines[role] if l.startswith("loaded |")]
        assert loaded, f"the {role} never saw the loaded game"
        assert loaded[0][len("loaded |"):] == position, f"the {role}'s loaded game:\n{loaded[0]}\nsaved:\n{saved[0]}"
    print("the game the host loads shows on both machines as it was saved")
finally:
    loopback.kill_running(procs.values())
    shutil.rmtree(home, ignore_errors=True)
print("3 passed, 0 failed")
