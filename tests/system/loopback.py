"""Helpers of the tests that run several games over the loopback."""
import random
import socket
import sys


def free_port(kind=socket.SOCK_STREAM):
    """A port no socket of the kind holds on any address, in a range every
    port option takes (-tcpport takes 1-32767)."""
    for _ in range(200):
        port = random.randint(20000, 32000)
        with socket.socket(socket.AF_INET, kind) as s:
            try:
                s.bind(("", port))
                return port
            except OSError:
                continue
    sys.exit("no free port")


def kill_running(procs):
    """Ends the processes that still run and waits for them."""
    for p in procs:
        if p.poll() is None:
            p.kill()
            p.wait()
