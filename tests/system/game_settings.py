"""The render settings the system tests ship beside the game (Estatory.ini of
this folder), so that no test runs the first start's render benchmark, which
waits for a key. Keys the game's file already holds are kept."""
import os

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
