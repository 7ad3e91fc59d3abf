#!/usr/bin/env python3
"""The game runs headless, stays idle without spinning a core, and stops with
exit code 0 on a stop signal."""
import os
import signal
import subprocess
import sys
import time
import game_settings

game = sys.argv[1]
game = game_settings.game_copy(game)
env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
proc = subprocess.Popen([game], env=env, cwd=os.path.dirname(game))
time.sleep(1.0)
assert proc.poll() is None, f"the game stopped by itself with {proc.returncode}"

def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

# Its start-up (slow under the sanitizers on a busy machine) is over once a
# half second passes with the game mostly waiting; then the idle game is timed.
started_up = time.monotonic() + 30
while time.monotonic() < started_up:
    before = cpu_seconds(proc.pid)
    time.sleep(0.5)
    if cpu_seconds(proc.pid) - before < 0.25:
        break
assert proc.poll() is None, f"the game stopped by itself with {proc.returncode}"
start_cpu, start = cpu_seconds(proc.pid), time.monotonic()
time.sleep(2.0)
used = cpu_seconds(proc.pid) - start_cpu
wall = time.monotonic() - start
proc.send_signal(signal.SIGTERM)
try:
    code = proc.wait(timeout=60)
except subprocess.TimeoutExpired:
    proc.kill()
    sys.exit("the game did not stop on SIGTERM")
print(f"idle cpu {used:.2f}s of {wall:.2f}s; exit code {code}")
assert used < 0.5 * wall, "the idle game keeps a core busy"
assert code == 0, f"exit code {code}"
print("1 passed, 0 failed")
