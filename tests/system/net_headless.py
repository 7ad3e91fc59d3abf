#!/usr/bin/env python3
"""Network start-up from the command line alone, headless and without any
dialog: one game hosts on a TCP port and keeps listening until stopped, a
second joins it from the loopback address; the host outlives its client."""
import os
import random
import signal
import socket
import subprocess
import sys
import threading
import time

game = sys.argv[1]
env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
env.pop("ESTATORY_NET_ANSWERS", None)


def free_port():
    # -tcpport takes 1-32767.
    for _ in range(200):
        port = random.randint(20000, 32000)
        with socket.socket() as s:
            try:
                s.bind(("", port))
                return port
            except OSError:
                continue
    sys.exit("no free port")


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


port = free_port()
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

# The same over the session network, its machines found on the loopback.
env["ESTATORY_SESSION_PORT"] = str(free_port())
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
print("2 passed, 0 failed")
