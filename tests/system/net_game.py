#!/usr/bin/env python3
"""Two processes play one short seeded game over the loopback, over TCP and
again over the session network: the client's seat and the host's computer
seat play to the end, and the client's mirror equals the host's after every
notification and at the end. While the TCP game runs other connections send
malformed frames, actions for seats not theirs and notifications, and one
never reads; a third machine tries to take over the client's seat, to load
and reset the game, floods chat and resync requests, and trickles bytes on
other connections; the game goes on for the well-behaved client. After it
the host starts a fresh game, and a new machine takes a seat in its lobby
while the hostile connections are still open. Given a number of runs, the
TCP game alone is played that many times from as many seeds."""
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

import loopback

peer, strategies = sys.argv[1], sys.argv[2]
FLOOD_DELAY = 2.0  # seconds from the end of the flood to the client's next notification


def frame(code, sender, to, *values, length=None, magic=b"E2t4t6r8"):
    values = (list(values) + [0] * 5)[:5]
    body = struct.pack("<BBBB5iII", code, sender, to, 0, *values, 0, 0)
    return magic + struct.pack("<I", len(body) if length is None else length) + body


def body_frame(code, sender, to, values=(), text=b"", blob=b""):
    """A whole frame with a text and a blob, as a peer frames a message."""
    values = (list(values) + [0] * 5)[:5]
    body = struct.pack("<BBBB5iI", code, sender, to, 0, *values, len(text)) + text
    body += struct.pack("<I", len(blob)) + blob
    return b"E2t4t6r8" + struct.pack("<I", len(body)) + body


def attacker(port):
    """A third machine with no seat: it names the client's seat and the
    host's, loads a game it made and resets the game, floods chat and resync
    requests, and keeps connections open with a byte now and then."""
    name = "Mal".encode("utf-16-le")
    attacks = [
        body_frame(9, 9, 6, (1, 0, 0, 0), text=name),   # ACTION_SET_SEAT on the client's seat
        body_frame(9, 9, 6, (0, 0, 0, 0), text=name),   # and on the host's
        body_frame(9, 1, 6, (1, 0, 0, 0), text=name),   # claiming to be seat 1
        body_frame(8, 9, 6, blob=bytes(range(256)) * 4),  # ACTION_LOAD_GAME
        body_frame(6, 9, 6),                           # ACTION_RESET_GAME
        body_frame(6, 1, 6),
    ]
    flood = b"".join(body_frame(39, 9, 6, (7,), blob="spam".encode("utf-16-le")) for _ in range(2000))
    flood += b"".join(body_frame(5, 9, 6, (7,)) for _ in range(300))  # ACTION_RESYNC_SEAT for all
    # From an address of its own, as a stranger beside the client.
    s = socket.create_connection(("127.0.0.1", port), source_address=("127.0.0.2", 0))
    s.settimeout(2)
    for data in attacks + [flood]:
        try:
            s.sendall(data)
        except OSError:
            pass  # the host may drop the connection part way
    s.setblocking(False)
    tricklers = []
    for _ in range(3):
        t = socket.create_connection(("127.0.0.1", port))
        t.sendall(b"E")
        tricklers.append(t)
    return [s] + tricklers


def rude(port):
    """Connections that misbehave while the game runs."""
    sleeper = socket.create_connection(("127.0.0.1", port))  # never reads
    sleeper.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    sends = [
        b"garbage E2t4t6r",
        frame(14, 0, 6),             # a roll for seat 0, not its seat
        frame(14, 1, 6),             # and for seat 1
        frame(88, 6, 7, 0),          # a turn start, as if it were the host
        frame(4, 6, 6),              # the host's own resolve
        frame(80, 6, 7, 71, magic=b"XXXXXXXX"),
        frame(14, 0, 6, length=0xFFFFFFF0),   # -16 as a signed length
        frame(14, 0, 6, length=0x80000000),   # the most negative one
        frame(14, 0, 6, length=32 + 160 + 65536 + 1),  # one above the largest body
    ]
    others = []
    for data in sends:
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(data)
        others.append(s)
    truncated = socket.create_connection(("127.0.0.1", port))
    truncated.sendall(frame(14, 0, 6)[:20])
    truncated.close()
    return [sleeper] + others + attacker(port)


def join_fresh_game(home, port, seed, logs, procs):
    """Once the host is in its fresh game's lobby, a new machine joins it;
    the joiner's log."""
    loopback.wait_for_line(logs["host"], [procs["host"]], "lobby", "the host did not start a fresh game")
    folder = os.path.join(home, "joiner")
    shutil.copytree(strategies, folder)
    logs["joiner"] = os.path.join(home, "joiner.log")
    procs["joiner"] = subprocess.Popen([peer, "joiner", "tcp", str(port), str(seed), folder + "/", logs["joiner"]])
    procs["joiner"].wait(timeout=120)
    lines = open(logs["joiner"]).read().splitlines()
    return [line for line in lines if line.startswith("seated")] or ["(none)"]


def play(transport, seed):
    home = tempfile.mkdtemp(prefix="estatory-netgame-")
    started = time.monotonic()
    procs = {}
    try:
        logs = {}
        port = loopback.free_port(socket.SOCK_DGRAM if transport == "session" else socket.SOCK_STREAM)
        for role in ("host", "client"):
            folder = os.path.join(home, role)
            shutil.copytree(strategies, folder)
            logs[role] = os.path.join(home, role + ".log")
            fresh = ["fresh"] if transport == "tcp" and role == "host" else []
            procs[role] = subprocess.Popen([peer, role, transport, str(port), str(seed), folder + "/", logs[role]] + fresh)
            if role == "host":
                # The host logs its first notification once it listens.
                loopback.wait_for_line(logs["host"], procs.values(), "", "the host did not start")
        extra = []
        if transport == "tcp":
            loopback.wait_for_line(logs["client"], procs.values(), "128 ", "the game did not start")
            extra = rude(port)
            # The flood has been sent: the client's next notification follows
            # within a bounded delay.
            flooded = time.monotonic()
            seen = len(open(logs["client"]).readlines())
            while len(open(logs["client"]).readlines()) == seen:
                if time.monotonic() - flooded > FLOOD_DELAY or procs["client"].poll() is not None:
                    break
                time.sleep(0.01)
            delay = time.monotonic() - flooded
            assert delay <= FLOOD_DELAY, f"the next notification after the flood came {delay:.2f} s later"
            print(f"tcp: the next notification {delay:.2f} s after the flood")
        codes = {"client": procs["client"].wait(timeout=300)}
        print(f"{transport}: the game took {time.monotonic() - started:.1f} s")
        if transport == "tcp":
            joined = join_fresh_game(home, port, seed, logs, procs)
        codes.update({role: p.wait(timeout=300) for role, p in procs.items()})
        for s in extra:
            s.close()
        expected = {"host": 0, "client": 0, **({"joiner": 0} if transport == "tcp" else {})}
        assert codes == expected, f"{transport}: exit codes {codes}"
        host = open(logs["host"]).read().splitlines()
        if transport == "tcp":
            assert joined[0] == "seated Joiner drone", f"the joiner saw no seat: {joined}"
            fresh = host[host.index("lobby"):] if "lobby" in host else []
            assert fresh == ["lobby", "joined Joiner drone", "left seats 0"], f"the fresh game's lobby: {fresh}"
            print("tcp: a new machine took a seat in the fresh game's lobby")
            host = host[:host.index("lobby")]
        client = open(logs["client"]).read().splitlines()
        assert client[-1] == host[-1], f"{transport}: the end differs:\n{client[-1]}\n{host[-1]}"
        # Each machine's computer player played its own seat: none was
        # handed to the host's computer players for idling.
        handed = [line for line in host if line.startswith("80 71 ")]
        assert not handed, f"{transport}: a seat was handed over: {handed[0][:40]}"
        played = client[:-1]
        assert len(played) > 20, f"{transport}: only {len(played)} notifications reached the client"
        # Every notification since the client was announced, in order, with
        # the same mirror after each.
        if played != host[-1 - len(played):-1]:
            theirs = host[-1 - len(played):-1]
            first = next(i for i, (a, b) in enumerate(zip(played, theirs + [None] * len(played))) if a != b)
            raise AssertionError(f"{transport}: the mirrors part at notification {first} of {len(played)}:\n"
                                 f"client {played[first][:300]}\nhost   {(theirs[first] or '')[:300]}")
        # Both machines' status panels list the same rents collected.
        pages = [[line for line in lines if line.startswith("collected page |")] for lines in (host, client)]
        assert pages[0] and pages[0][-1] == pages[1][-1], f"{transport}: the rent pages differ: {pages}"
        # Where the host told of a rent paid (text 39), the client's page lists it.
        if any(line.startswith("80 39 ") for line in played):
            assert pages[1][-1] != "collected page |", f"{transport}: a rent was paid and none was collected"
        print(f"{transport}: {len(played)} notifications, mirrors equal, {pages[1][-1]}")
    finally:
        for p in procs.values():
            if p.poll() is None:
                p.kill()
                p.wait()
        shutil.rmtree(home, ignore_errors=True)


runs = int(sys.argv[3]) if len(sys.argv) > 3 else 0
if runs:
    # The TCP game again and again from other seeds: the stranger's flood
    # never stalls the client's game.
    for k in range(runs):
        play("tcp", 7 + k)
    print(f"{runs} passed, 0 failed")
else:
    play("tcp", 7)
    play("session", 11)
    print("2 passed, 0 failed")
