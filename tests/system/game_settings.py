"""The game folder a system test plays in: a copy of the built one, with the
render settings of this folder's Estatory.ini shipped into it, so that no test
runs the first start's render benchmark (which waits for a key) and no test
changes the folder a person plays from. Keys the game's file already holds are
kept."""
import atexit
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def _sections(text):
    order, sections, current = [], {}, None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            current = line[1:-1]
            if current.lower() not in sections:
                order.append(current)
                sections[current.lower()] = []
        elif current is not None and line:
            sections[current.lower()].append(line)
    return order, sections


def ship(folder):
    """Adds the shipped render keys missing from folder/Estatory.ini."""
    path = os.path.join(folder, "Estatory.ini")
    with open(os.path.join(HERE, "Estatory.ini")) as f:
        shipped_order, shipped = _sections(f.read())
    text = ""
    if os.path.isfile(path):
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            text = f.read()
    order, sections = _sections(text)
    for name in shipped_order:
        have = sections.setdefault(name.lower(), [])
        if name.lower() not in [o.lower() for o in order]:
            order.append(name)
        keys = {line.split("=", 1)[0].strip().lower() for line in have if "=" in line}
        for line in shipped[name.lower()]:
            if line.split("=", 1)[0].strip().lower() not in keys:
                have.append(line)
    with open(path, "w", encoding="utf-8", errors="surrogateescape", newline="\r\n") as f:
        for name in order:
            f.write(f"[{name}]\n")
            for line in sections[name.lower()]:
                f.write(line + "\n")


def _read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def play_strategy(folder, keys):
    """Every computer player's strategy file in folder with the keys (a setting's name: its numbers) set in
    each section that holds them: a test's own way for the computer players to play. A key no file holds is
    a test's mistake."""
    wanted = {key.upper(): value for key, value in keys.items()}
    files = sorted(name for name in os.listdir(folder) if name.endswith(".AI"))
    if not files:
        sys.exit(f"no strategy files in {folder}")
    for name in files:
        path = os.path.join(folder, name)
        with open(path, encoding="latin-1") as f:
            lines = f.read().splitlines()
        seen = set()
        for i, line in enumerate(lines):
            key = line.split("=", 1)[0].strip().upper() if "=" in line and not line.startswith("/") else None
            if key in wanted:
                lines[i] = f"{key} = {wanted[key]}"
                seen.add(key)
        if seen != set(wanted):
            sys.exit(f"{name} holds no {sorted(set(wanted) - seen)}")
        os.remove(path)  # a link into the build stays as it is
        with open(path, "w", encoding="latin-1") as f:
            f.write("\n".join(lines) + "\n")


def game_copy(game, strategy=None):
    """The game in a temporary copy of its folder with the render settings shipped, and with strategy (keys
    of the computer players' strategy files, play_strategy) the computer players' play set; returns the
    copy's executable. The copy goes when the test ends, and the test fails if the built folder's settings
    changed."""
    game = os.path.abspath(game)
    source = os.path.dirname(game)
    settings = os.path.join(source, "Estatory.ini")
    before = _read(settings)
    folder = tempfile.mkdtemp(prefix="estatory-game-")
    copy = os.path.join(folder, "game")
    # The build's own files there (libraries, CMake's records) are no part of the game.
    shutil.copytree(source, copy, symlinks=True,
                    ignore=shutil.ignore_patterns("CMakeFiles", "*.a", "cmake_install.cmake"))
    ship(copy)
    if strategy:
        play_strategy(copy, strategy)

    def done():
        shutil.rmtree(folder, ignore_errors=True)
        if _read(settings) != before:
            print(f"the test changed {settings}, the settings of the game a person plays", file=sys.stderr)
            sys.stderr.flush()
            os._exit(1)
    atexit.register(done)
    return os.path.join(copy, os.path.basename(game))
