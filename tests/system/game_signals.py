#!/usr/bin/env python3
"""Stop signals and files too large, headless, each case in a copy of the game
folder: a sparse gigabyte of settings is refused at start-up with a message
naming it, having cost the game little CPU, and SIGTERM or SIGINT then ends
the game within a second; the same for a strategy file of a gigabyte in a
series, and for a signal as soon as the game runs; a series stopped by
SIGTERM ends within a second with exit code 3 and the results of its
finished games whole. Times are measured from the signal; the cost of the
refusal is the game's own CPU time, which a busy machine does not inflate."""
import os
import re
import signal
import subprocess
import sys
import threading
import time

import game_settings

STOP_SECONDS = 1.0    # the bound of an answer to a stop signal
REFUSE_CPU = 2.0      # CPU seconds of the game before a large file is refused
DEADLINE = 60.0       # against a hang only
GIGABYTE = 1 << 30

game = sys.argv[1]
env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
failures = []
passed = 0


def check(name, ok, detail):
    global passed
    if ok:
        passed += 1
        print(f"ok: {name}")
    else:
        failures.append(name)
        print(f"FAILED: {name}: {detail}")


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (FileNotFoundError, ProcessLookupError):
        return None


class Run:
    """The game running with its stderr read line by line; each line with the game's CPU time when it came."""

    def __init__(self, exe, args=()):
        self.lines = []
        self.proc = subprocess.Popen([exe, *args], env=env, cwd=os.path.dirname(exe), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                     errors="replace")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stderr:
            self.lines.append((line.rstrip(), cpu_seconds(self.proc.pid)))

    def wait_line(self, pattern):
        """The first line matching and the game's CPU seconds then; None when the game ended or the deadline came."""
        deadline = time.monotonic() + DEADLINE
        while time.monotonic() < deadline:
            for line, cpu in list(self.lines):
                if re.search(pattern, line):
                    return line, cpu
            if self.proc.poll() is not None:
                time.sleep(0.2)  # the reader may hold the last lines yet
                for line, cpu in list(self.lines):
                    if re.search(pattern, line):
                        return line, cpu
                return None
            time.sleep(0.02)
        return None

    def stop(self, signal_number=signal.SIGTERM):
        """Sends the signal; the seconds until the game ended (None: it still ran at the deadline) and its exit code."""
        sent = time.monotonic()
        self.proc.send_signal(signal_number)
        try:
            code = self.proc.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None, None
        return time.monotonic() - sent, code

    def text(self):
        return "\n".join(line for line, _ in self.lines[-8:])


def settings_too_large(signal_number):
    def case(exe):
        path = os.path.join(os.path.dirname(exe), "Estatory.ini")
        os.truncate(path, GIGABYTE)  # the shipped keys, then a sparse gigabyte
        run = Run(exe)
        seen = run.wait_line(r'the settings file "[^"]*Estatory\.ini" holds 1073741824 bytes')
        check("a gigabyte of settings is refused by name at little cost",
              seen is not None and seen[1] is not None and seen[1] <= REFUSE_CPU,
              f"seen {seen}, stderr {run.text()!r}")
        seconds, code = run.stop(signal_number)
        check(f"{signal.Signals(signal_number).name} then ends the game within {STOP_SECONDS} s",
              seconds is not None and seconds <= STOP_SECONDS and code == 0,
              f"{seconds} s, exit {code}, stderr {run.text()!r}")
        check("the settings file is kept as it was", os.path.getsize(path) == GIGABYTE, os.path.getsize(path))
    return case


def signal_at_once(exe):
    run = Run(exe)
    time.sleep(0.05)
    seconds, code = run.stop(signal.SIGTERM)
    # A signal before the handlers are in place ends the process by its default action.
    check(f"SIGTERM as soon as the game runs ends it within {STOP_SECONDS} s",
          seconds is not None and seconds <= STOP_SECONDS and code in (0, -signal.SIGTERM),
          f"{seconds} s, exit {code}, stderr {run.text()!r}")


def series_strategy_too_large(exe):
    folder = os.path.dirname(exe)
    with open(os.path.join(folder, "drone.cfg"), "w") as f:
        f.write("TOKENS PLAYING = 0 2\nNUMBER OF GAMES TO PLAY = 50\n")
    os.truncate(os.path.join(folder, "Kite.AI"), GIGABYTE)
    run = Run(exe, ["-drone", "-droneseed", "7"])
    seen = run.wait_line(r'the strategy file "Kite\.AI" holds 1073741824 bytes.*seat 2 cannot play')
    check("a gigabyte strategy file is refused naming it and its seat, at little cost",
          seen is not None and seen[1] is not None and seen[1] <= REFUSE_CPU, f"seen {seen}, stderr {run.text()!r}")
    seconds, code = run.stop(signal.SIGTERM)
    # The series ends by itself after the game without the seat's strategy (1), or on the stop (3).
    check(f"SIGTERM then ends the series within {STOP_SECONDS} s",
          seconds is not None and seconds <= STOP_SECONDS and code in (1, 3),
          f"{seconds} s, exit {code}, stderr {run.text()!r}")


def series_stopped(exe):
    results = os.path.join(os.path.dirname(exe), "drone.res")
    run = Run(exe, ["-drone", "-droneseed", "7", "-dronegames", "200"])
    deadline = time.monotonic() + DEADLINE
    finished = []
    while time.monotonic() < deadline and run.proc.poll() is None and not finished:
        if os.path.exists(results):
            with open(results) as f:
                finished = [line for line in f.read().split("\n")[:-1]]
        time.sleep(0.05)
    seconds, code = run.stop(signal.SIGTERM)
    check(f"SIGTERM ends a series within {STOP_SECONDS} s, exit code 3",
          finished and seconds is not None and seconds <= STOP_SECONDS and code == 3,
          f"{len(finished)} games before the signal, {seconds} s, exit {code}, stderr {run.text()!r}")
    with open(results) as f:
        text = f.read()
    lines = text.split("\n")
    whole = text.endswith("\n") and all(
        re.fullmatch(r"game \d+ winner -?\d+ token -?\d+ level \d+ turns \d+ time \d+", line) for line in lines[:-1])
    check("the finished games' results are whole, those before the signal among them",
          whole and lines[:len(finished)] == finished, f"{text!r}")


for case in (settings_too_large(signal.SIGTERM), settings_too_large(signal.SIGINT), signal_at_once,
             series_strategy_too_large, series_stopped):
    case(game_settings.game_copy(game))

print(f"{passed} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
