#!/usr/bin/env python3
"""Measured runs of the real program under a virtual X server of 800 x 600,
at the render settings a machine that meets the render measurement's bars
gets (the high meshes, texture files, dithering, filtering, background, 3D
board on), or with "--shipped" at the system tests' settings. Pin it with
taskset; the game inherits the cores.

  game_x11.py GAME startup [RUNS]      start-up to the front end, Space every 50 ms
  game_x11.py GAME front [SECONDS]     CPU share idle on the front end
  game_x11.py GAME board               CPU share on the board with Roll waiting,
                                       before the idle sweep and after it
  game_x11.py GAME watch [SECONDS] [LEVELS]
                                       CPU share watching a game of computer seats
                                       (-watchgame, six level-3 seats by default)
  game_x11.py GAME memory MINUTES [LEVELS] [GAMES] [SECONDS]
                                       resident memory watching such a game at the
                                       minutes given (2,10,20,30), and after each
                                       game when GAMES games are played in a row
                                       (each with a time limit of SECONDS)

CPU shares are of one core, sampled every 10 s (3 s before the idle sweep),
from /proc/PID/stat."""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "system"))
import front_steps  # noqa: E402
import game_settings  # noqa: E402
import x11_session  # noqa: E402

FULL_SETTINGS = """[Classic Board]
UseHighResMesh=1
UseHighResTextures=1
UseDithering=1
UseBilinearFiltering=1
[City Board]
UseHighResMesh=1
UseHighResTextures=1
UseDithering=1
UseBilinearFiltering=1
[General]
Use3DBoard=1
UseBackground=1
[Sound]
PlayMusic=1
TuneNumber=0
"""
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
SWEEP_SECONDS = 30  # past the idle sweep's start (about 24 s without input)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def resident_mb(pid):
    with open(f"/proc/{pid}/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / 1e6


def rollup_mb(pid):
    """Resident memory of the process: anonymous and file-backed, from /proc/PID/smaps_rollup."""
    kb = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[2] == "kB":
                kb[parts[0].rstrip(":")] = int(parts[1])
    return kb["Rss"] / 1e3, kb["Anonymous"] / 1e3, (kb["Rss"] - kb["Anonymous"]) / 1e3


def memory(front, minutes, games):
    """Resident memory at each of the minutes after the watched game's start and after each game."""
    pid = front.proc.pid
    print(f"process {pid}", flush=True)
    front.wait_for(lambda: front.said("the game starts with"), "the watched game's start", seconds=60)
    started = time.monotonic()
    marks = [m * 60.0 for m in minutes]
    seen_over = 0

    def report(what):
        rss, anon, file = rollup_mb(pid)
        turns = sum("the turn of " in line for line in front.lines)
        over = sum("the game is over" in line for line in front.lines)
        print(f"{what}: resident {rss:.2f} MB (anonymous {anon:.2f}, file {file:.2f}); "
              f"{turns} turns, {over} games over", flush=True)
    while (marks or (games > 1 and seen_over < games)) and front.proc.poll() is None:
        over = sum("the game is over" in line for line in front.lines)
        if games > 1 and over > seen_over:
            seen_over = over
            time.sleep(5)  # the game-over bar and its voice line
            report(f"after game {over}")
        if marks and time.monotonic() - started >= marks[0]:
            report(f"minute {marks.pop(0) / 60:g}")
        time.sleep(0.5)
    if front.proc.poll() is not None:
        front.finish(f"the game ended with {front.proc.returncode}: {front.lines[-5:]}")


def shares(pid, seconds, step=10.0):
    """The process's share of a core over each step of the span, in percent."""
    out = []
    c0, t0 = cpu_seconds(pid), time.monotonic()
    for _ in range(max(1, round(seconds / step))):
        time.sleep(step)
        c1, t1 = cpu_seconds(pid), time.monotonic()
        out.append(100.0 * (c1 - c0) / (t1 - t0))
        c0, t0 = c1, t1
    return out


def show(what, values):
    print(f"{what}: median {statistics.median(values):.1f}% (min {min(values):.1f}, max {max(values):.1f}; "
          f"{' '.join(f'{v:.1f}' for v in values)})", flush=True)


def game_folder(game, shipped):
    """A copy of the game's folder with the settings measured."""
    copy = game_settings.game_copy(game)
    if not shipped:
        with open(os.path.join(os.path.dirname(copy), "Estatory.ini"), "w", newline="\r\n") as f:
            f.write(FULL_SETTINGS)
    return copy


def startup(game, runs):
    took = []
    for _ in range(runs):
        server = x11_session.start_server()
        display = x11_session.display.Display()
        started = time.monotonic()
        proc = x11_session.start_game(game)
        window = x11_session.wait_window(display.screen().root, proc)
        if window is None:
            sys.exit("no game window appeared")
        shown = time.monotonic() - started

        def lit(x, y):
            r, g, b = x11_session.pixel(window, x, y)
            return r > 70 and r > g + 25 and r > b + 25

        def baize(x, y):
            r, g, b = x11_session.pixel(window, x, y)
            return g > r + 20 and g > b
        while not (lit(296, 253) and baize(100, 300)):  # the main screen, as front_steps tells it
            x11_session.press(display, window, "space")
            time.sleep(0.05)
        took.append(time.monotonic() - started)
        print(f"start-up to the front end {took[-1]:.2f} s (window after {shown:.2f} s)", flush=True)
        x11_session.finisher(proc, server)()
    print(f"start-up to the front end: median {statistics.median(took):.2f} s over {runs} runs")


def main():
    args = [a for a in sys.argv[1:] if a != "--shipped"]
    shipped = len(args) != len(sys.argv) - 1
    if len(args) < 2:
        sys.exit(__doc__)
    game, mode, rest = game_folder(args[0], shipped), args[1], args[2:]
    if mode == "startup":
        startup(game, int(rest[0]) if rest else 5)
        return
    if mode == "front":
        front = front_steps.Front(game, name="front")
        front.past_intro()
        time.sleep(2)
        show("front end idle", shares(front.proc.pid, float(rest[0]) if rest else 60))
    elif mode == "board":
        front = front_steps.Front(game, name="board")
        front.past_intro()
        front.choose(253)
        front.add_person(list("ann"))
        front.add_computer(400)
        front.start(0)
        front.wait_for(lambda: front.said("the turn of ann"), "the person's turn", seconds=180)
        front.park_pointer()
        time.sleep(3)  # the turn's camera move and voice line
        show("board, Roll waiting, 3-21 s after the last input", shares(front.proc.pid, 18, 3.0))
        time.sleep(SWEEP_SECONDS - 21)
        show(f"board, Roll waiting, {SWEEP_SECONDS}-{SWEEP_SECONDS + 60} s after (idle sweep)",
             shares(front.proc.pid, 60))
    elif mode == "watch":
        levels = rest[1] if len(rest) > 1 else "333333"
        front = front_steps.Front(game, name="watch", args=["-watchgame", "-watchlevels", levels])
        front.wait_for(lambda: front.said("the game starts with"), "the watched game's start", seconds=60)
        rss = resident_mb(front.proc.pid)
        show(f"watched game of {len(levels)} seats", shares(front.proc.pid, float(rest[0]) if rest else 300))
        turns = sum("the turn of " in line for line in front.lines)
        print(f"{turns} turns; resident {rss:.1f} -> {resident_mb(front.proc.pid):.1f} MB")
    elif mode == "memory":
        minutes = [float(m) for m in rest[0].split(",")] if rest else [2, 10, 20, 30]
        levels = rest[1] if len(rest) > 1 else "333333"
        games = int(rest[2]) if len(rest) > 2 else 1
        limit = ["-watchseconds", rest[3]] if len(rest) > 3 else []
        front = front_steps.Front(game, name="memory",
                                  args=["-watchgame", "-watchlevels", levels, "-watchgames", str(games)] + limit)
        memory(front, minutes, games)
    else:
        sys.exit(__doc__)
    front.finish()


main()
