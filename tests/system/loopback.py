"""Helpers of the tests that run several games over the loopback."""
import os
import random
import shutil
import socket
import subprocess
import sys
import tempfile
import time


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


def run_peers(peer, names, arguments, timeout=120):
    """Runs the peer program once for each of names (the first is the host) on a free loopback port, each
    with a home folder and a log of its own; arguments(name, port, home, log) gives a run's command line
    after the program. The others start once the host's log.ready shows. Returns the exit codes and log
    lines by name once all ended (those still running at the timeout are killed)."""
    home = tempfile.mkdtemp(prefix="estatory-" + os.path.basename(peer) + "-")
    procs = {}
    try:
        port = free_port()
        logs = {}
        for name in names:
            folder = os.path.join(home, name)
            os.makedirs(folder)
            logs[name] = os.path.join(home, name + ".log")
            procs[name] = subprocess.Popen([peer] + arguments(name, port, folder + "/", logs[name]))
            if name == names[0]:
                end = time.monotonic() + 60
                while not os.path.exists(logs[name] + ".ready") and procs[name].poll() is None and \
                        time.monotonic() < end:
                    time.sleep(0.05)
        codes = {name: p.wait(timeout=timeout) for name, p in procs.items()}
        return codes, {name: open(logs[name], encoding="utf-8").read().splitlines() for name in logs}
    finally:
        kill_running(procs.values())
        shutil.rmtree(home, ignore_errors=True)


def run_pair(peer, extra=(), timeout=120):
    """The host and a client of the peer program, each run as PEER ROLE PORT HOME LOG EXTRA...:
    their exit codes and log lines by role."""
    return run_peers(peer, ("host", "client"), lambda role, port, home, log: [role, str(port), home, log, *extra],
                     timeout)


def wait_for_line(log, procs, prefix, what, limit=60):
    """Until a line starting with prefix is in log (or a peer has ended)."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if os.path.exists(log) and any(line.startswith(prefix) for line in open(log)):
            return
        if any(p.poll() is not None for p in procs):
            return
        time.sleep(0.05)
    sys.exit(f"{what} within {limit} s")
