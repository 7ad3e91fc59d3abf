#!/usr/bin/env python3
"""A copy of the game folder with bad files: a missing or damaged language
file ends the start with exit code 1 and names the file; a damaged main data
file is named once and the game goes on; an empty or header-damaged data or
language file ends the start with exit code 1, its box naming the file and
saying to rebuild or reinstall; no display (DISPLAY unset or naming no X
server) when the game was asked for a window ends the start with exit code 1
saying so; settings that cannot be written are
named once and the game goes on; a FIFO in place of the display settings or
of a font file is passed over, and the game goes on and ends on SIGTERM. Each
case runs in a temporary copy."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import game_settings

game = sys.argv[1]
source = os.path.dirname(os.path.abspath(game))
env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
failures = []
passed = 0


def copy_of_game(folder):
    os.mkdir(os.path.join(folder, "Dat_Est"))
    for name in os.listdir(os.path.join(source, "Dat_Est")):
        shutil.copy(os.path.join(source, "Dat_Est", name), os.path.join(folder, "Dat_Est", name))
    shutil.copy(game, os.path.join(folder, "estatory"))
    return os.path.join(folder, "estatory")


def with_settings(case):
    """The case on a copy that has the shipped render settings."""
    def run_case(exe):
        game_settings.ship(os.path.dirname(exe))
        case(exe)
    return run_case


def run(exe, seconds, env=env):
    """Runs the game; stops it after the seconds if it still runs. Its exit code, stderr and whether it ran on."""
    proc = subprocess.Popen([exe], env=env, cwd=os.path.dirname(exe), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        _, err = proc.communicate(timeout=seconds)
        return proc.returncode, err.decode(errors="replace"), False
    except subprocess.TimeoutExpired:
        proc.send_signal(signal.SIGTERM)
        try:
            _, err = proc.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            proc.kill()
            _, err = proc.communicate()
            return "still running after SIGTERM", err.decode(errors="replace"), True
        return proc.returncode, err.decode(errors="replace"), True


def check(name, ok, detail):
    global passed
    if ok:
        passed += 1
        print(f"ok: {name}")
    else:
        failures.append(name)
        print(f"FAILED: {name}: {detail}")


def missing_language(exe):
    os.remove(os.path.join(os.path.dirname(exe), "Dat_Est", "dat_ln01.dat"))
    code, err, ran_on = run(exe, 60)
    check("a missing language file ends the start",
          not ran_on and code == 1 and 'the language file "dat_est\\dat_ln01.dat" is missing or damaged' in err,
          f"exit {code}, ran on {ran_on}, stderr {err!r}")


def damaged_language(exe):
    path = os.path.join(os.path.dirname(exe), "Dat_Est", "dat_ln01.dat")
    with open(path, "r+b") as f:
        f.truncate(40)
    code, err, ran_on = run(exe, 60)
    check("a damaged language file ends the start",
          not ran_on and code == 1 and 'the language file "dat_est\\dat_ln01.dat"' in err,
          f"exit {code}, ran on {ran_on}, stderr {err!r}")


def damaged_main_data(exe):
    path = os.path.join(os.path.dirname(exe), "Dat_Est", "dat_main.dat")
    with open(path, "r+b") as f:
        f.truncate(40)
    code, err, ran_on = run(exe, 3)
    said = err.count('the data file "Dat_Est\\dat_main.dat" is missing or damaged')
    check("a damaged main data file is named once and the game goes on",
          ran_on and code == 0 and said == 1, f"exit {code}, ran on {ran_on}, said {said} times, stderr {err!r}")


def damaged_header(name, damage):
    """A data or language file whose header cannot be read ends the start: the box names it and what mends it."""
    def case(exe):
        path = os.path.join(os.path.dirname(exe), "Dat_Est", name)
        with open(path, "r+b") as f:
            damage(f)
        code, err, ran_on = run(exe, 60)
        said = "Library Code Fatal Message" in err and name in err.lower() and "rebuild it or reinstall it" in err
        check(f"{name} {damage.__doc__} ends the start with its box and exit code 1",
              not ran_on and code == 1 and said, f"exit {code}, ran on {ran_on}, stderr {err!r}")
    return case


def emptied(f):
    """emptied"""
    f.truncate(0)


def not_a_data_file(f):
    """with another kind of header"""
    f.write(b"RIFF\0\0\0\0")


def no_display(name, display):
    """A person's start (no SDL_VIDEODRIVER) with no display to open the window on."""
    def case(exe):
        no_driver = {k: v for k, v in env.items() if k not in ("SDL_VIDEODRIVER", "DISPLAY")}
        # SDL's probe of the display leaves a little memory behind in the D-Bus library, whose stacks the leak
        # checker cannot unwind to suppress them (as in the window tests).
        no_driver["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        if display:
            no_driver["DISPLAY"] = display
        code, err, ran_on = run(exe, 60, no_driver)
        check(name, not ran_on and code == 1 and "no display could be opened" in err,
              f"exit {code}, ran on {ran_on}, stderr {err!r}")
    return case


def unused_display():
    """A display number no X server has (no socket and no lock of one)."""
    number = 97
    while os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
        number += 1
    return f":{number}"


def unwritable_settings(exe):
    # A folder where the settings file should be: no write can replace it,
    # whoever runs the game.
    os.mkdir(os.path.join(os.path.dirname(exe), "Estatory.ini"))
    code, err, ran_on = run(exe, 3)
    said = err.count("cannot save settings to")
    check("settings that cannot be written are named once each and the game goes on",
          ran_on and code == 0 and 1 <= said and said == len(set(l for l in err.splitlines() if "cannot save" in l)),
          f"exit {code}, ran on {ran_on}, stderr {err!r}")


def fifo_in_place(name, *parts):
    def case(exe):
        folder = os.path.dirname(exe)
        os.makedirs(os.path.join(folder, *parts[:-1]), exist_ok=True)
        os.mkfifo(os.path.join(folder, *parts))
        code, err, ran_on = run(exe, 3)
        check(name, ran_on and code == 0, f"exit {code}, ran on {ran_on}, stderr {err!r}")
    return case


fifo_settings = fifo_in_place("a FIFO for the display settings is passed over", "DirectX.ini")
fifo_font = fifo_in_place("a FIFO for a font file is passed over", "Fonts", "LiberationSans-Regular.ttf")

# Settings that cannot be written cannot be shipped either: that copy starts
# with the render benchmark, which the stop at the end breaks off.
for case in (with_settings(missing_language), with_settings(damaged_language), with_settings(damaged_main_data),
             unwritable_settings, with_settings(fifo_settings), with_settings(fifo_font),
             with_settings(damaged_header("dat_ln01.dat", emptied)), with_settings(damaged_header("dat_main.dat", emptied)),
             with_settings(damaged_header("dat_main.dat", not_a_data_file)),
             with_settings(no_display("no DISPLAY: the start says so and ends with exit code 1", None)),
             with_settings(no_display("a DISPLAY without its X server: the start says so and ends with exit code 1",
                                      unused_display()))):
    with tempfile.TemporaryDirectory(prefix="estatory-bad-files-") as folder:
        case(copy_of_game(folder))

print(f"{passed} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
