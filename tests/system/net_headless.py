#!/usr/bin/env python3
"""Network start-up from the command line alone, headless and without any
dialog: one game hosts on a TCP port and keeps listening until stopped, a
second joins it from the loopback address; the host outlives its client.
A hundred connections that never send a byte take none of the room a
machine from elsewhere needs, and a machine the host turns away is told so."""
import os
import signal
import socket
import subprocess
import sys
import threading
import time
import game_settings
import loopback

game = sys.argv[1]
game = game_settings.game_copy(game)
env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
env.pop("ESTATORY_NET_ANSWERS", None)


class Game:
    def __init__(self, *args):
        self.lines = []
        self.proc = subprocess.Popen([game, *args], env=env, cwd=os.path.dirname(game),
                                     stderr=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stderr:
            self.lines.append(line.rstrip())

    def wait_for(self, text, seconds=30):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if any(text in line for line in self.lines):
                return
            assert self.proc.poll() is None, f"stopped with {self.proc.returncode}: {self.lines}"
            time.sleep(0.05)
        sys.exit(f"never said {text!r}: {self.lines}")

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            return self.proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            sys.exit("the game did not stop on SIGTERM")


port = loopback.free_port()
host = Game("-winsock", "-server", "-tcpport", str(port), "-playername", "Hosting")
host.wait_for(f"TCP port {port}")
client = Game("-winsock", "-client", "-ipaddress", "127.0.0.1", "-tcpport", str(port), "-playername", "Joining")
client.wait_for(f"joined the game at 127.0.0.1:{port}")
host.wait_for("a machine joined")
time.sleep(1.0)
assert host.proc.poll() is None and client.proc.poll() is None, "a game stopped"
assert client.stop() == 0
time.sleep(0.5)
assert host.proc.poll() is None, "the host stopped with its client"
# Still listening for the next one.
with socket.create_connection(("127.0.0.1", port), timeout=5):
    pass
assert host.stop() == 0


def silent_connections(count, source):
    """Connections from the source address that never send; the host may close them."""
    out = []
    for _ in range(count):
        s = socket.socket()
        s.bind((source, 0))
        s.connect(("127.0.0.1", port))
        out.append(s)
    return out


port = loopback.free_port()
host = Game("-winsock", "-server", "-tcpport", str(port), "-playername", "Hosting")
host.wait_for(f"TCP port {port}")
silent = silent_connections(100, "127.0.0.2")
host.wait_for("turned away")
started = time.monotonic()
client = Game("-winsock", "-client", "-ipaddress", "127.0.0.1", "-tcpport", str(port), "-playername", "Joining")
client.wait_for(f"joined the game at 127.0.0.1:{port}")
host.wait_for("a machine joined from 127.0.0.1")
joined_in = time.monotonic() - started
kept = sum(1 for line in host.lines if "a machine joined from 127.0.0.2" in line)
turned = sum(1 for line in host.lines if "from 127.0.0.2 was turned away" in line)
print(f"of 100 silent connections the host kept {kept} and turned {turned} away so far; "
      f"a machine from elsewhere joined in {joined_in:.2f} s")
assert kept <= 4, f"the host kept {kept} silent connections from one address"
time.sleep(1.0)
assert not any("turned this machine away" in line for line in client.lines), client.lines
# The client's address has room for three more; the next one is turned away and says so.
silent += silent_connections(3, "127.0.0.1")
refused = Game("-winsock", "-client", "-ipaddress", "127.0.0.1", "-tcpport", str(port), "-playername", "Late")
refused.wait_for("turned this machine away")
assert refused.proc.poll() is None, "the machine turned away stopped instead of playing alone"
for s in silent:
    s.close()
assert refused.stop() == 0 and client.stop() == 0
assert host.stop() == 0

# The same over the session network, its machines found on the loopback.
env["ESTATORY_SESSION_PORT"] = str(loopback.free_port())
env["ESTATORY_NET_ANSWERS"] = "connection=Loopback"
host = Game("-directplay", "-server", "-playername", "Hosting")
host.wait_for("hosting the session")
env["ESTATORY_NET_ANSWERS"] = "connection=Loopback;session=0"
client = Game("-directplay", "-client", "-playername", "Joining")
client.wait_for("joined the session")
host.wait_for("a machine joined the session")
assert client.stop() == 0
time.sleep(0.5)
assert host.proc.poll() is None, "the host stopped with its client"
assert host.stop() == 0
print("3 passed, 0 failed")
