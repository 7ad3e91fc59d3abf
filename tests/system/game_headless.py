#!/usr/bin/env python3
"""The game runs headless, stays idle without spinning a core, and stops with
exit code 0 on a stop signal."""
import collections
import os
import signal
import subprocess
import sys
import time
import game_settings

WINDOW = 2.0      # seconds of one judged stretch
SAMPLE = 0.25     # seconds between readings
DEADLINE = 60.0   # start-up under the sanitizers on a busy machine ends well before
IDLE_SHARE = 0.5  # of one core: a spinning thread never gets below it

game = sys.argv[1]
game = game_settings.game_copy(game)
env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
proc = subprocess.Popen([game], env=env, cwd=os.path.dirname(game))
time.sleep(1.0)
assert proc.poll() is None, f"the game stopped by itself with {proc.returncode}"


def demand(pid):
    """Seconds each of the game's threads has run or waited to run.

    A thread that is runnable but starved of a core waits in the run queue,
    so run plus wait is what the game asks of the machine whatever the
    machine's load; /proc/PID/stat's CPU time alone makes a starved spinning
    game look idle. Without schedstat, CPU time is all there is."""
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                run, wait = f.read().split()[:2]
            threads[tid] = (int(run) + int(wait)) / 1e9
        except (FileNotFoundError, ProcessLookupError, ValueError):
            pass
    if threads:
        return threads
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return {"all": (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")}


def asked(old, new):
    # A thread started since the old reading counts its whole life.
    return sum(seconds - old.get(tid, 0.0) for tid, seconds in new.items())


# Start-up (slow under the sanitizers, and later bursts such as a thread that
# starts after some seconds) may span any stretch; the idle game is proven by
# one stretch of WINDOW seconds asking less than IDLE_SHARE of a core, which
# a game that keeps a core busy never shows.
readings = collections.deque()
lowest = None
end = time.monotonic() + DEADLINE
while True:
    now = time.monotonic()
    readings.append((now, demand(proc.pid)))
    while now - readings[0][0] > WINDOW + SAMPLE / 2:
        readings.popleft()
    since, old = readings[0]
    if now - since >= WINDOW - SAMPLE / 2:
        share = asked(old, readings[-1][1]) / (now - since)
        lowest = share if lowest is None else min(lowest, share)
        if share < IDLE_SHARE:
            break
    if now > end:
        break
    assert proc.poll() is None, f"the game stopped by itself with {proc.returncode}"
    time.sleep(SAMPLE)
proc.send_signal(signal.SIGTERM)
try:
    code = proc.wait(timeout=60)
except subprocess.TimeoutExpired:
    proc.kill()
    sys.exit("the game did not stop on SIGTERM")
print(f"idle: {lowest:.2f} of a core asked over {WINDOW:.0f} s at the least; exit code {code}")
assert lowest < IDLE_SHARE, "the idle game keeps a core busy"
assert code == 0, f"exit code {code}"
print("1 passed, 0 failed")
