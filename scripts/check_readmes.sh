#!/usr/bin/env bash
# The README check: every tracked source file (.cpp .h .c .py .sh) of the code
# folders is named by the nearest README.md above it (its own folder's, else
# its parent's, up to the root's): by its file name, by its stem as a whole
# word, or by a prefix pattern `STEM*` in backticks (`UDIBAR*` names
# UDIBARDraw.cpp; `dir/STEM*` is a prefix of the path from the README's
# folder).
#   scripts/check_readmes.sh     lists each file not named, fails if any
# (README_TREE=dir checks that git tree instead; the self-test's)
set -euo pipefail
cd "${README_TREE:-$(dirname "$0")/..}"
exec python3 - << 'PY'
import os, re, subprocess, sys

FOLDERS = ("platform", "TrevLib", "PC3D", "game", "tools", "tests", "bench", "scripts")
SUFFIXES = (".cpp", ".h", ".c", ".py", ".sh")
files = [f for f in subprocess.run(["git", "ls-files", "--", *FOLDERS], check=True,
                                   capture_output=True, text=True).stdout.splitlines()
         if f.endswith(SUFFIXES) and os.path.exists(f)]

readmes = {}
def readme_of(folder):
    """The nearest README.md at or above FOLDER: (its path, its text)."""
    if folder not in readmes:
        path = os.path.join(folder, "README.md") if folder else "README.md"
        if os.path.isfile(path):
            with open(path, encoding="utf-8") as f:
                text = f.read()
            patterns = [p for p in re.findall(r"`([^`\s*]+)\*`", text)]
            readmes[folder] = (path, text, patterns)
        elif not folder:
            readmes[folder] = ("README.md", "", [])
        else:
            readmes[folder] = readme_of(os.path.dirname(folder))
    return readmes[folder]

def named(path, text, patterns, file):
    name = os.path.basename(file)
    if name in text:
        return True
    stem = os.path.splitext(name)[0]
    if re.search(r"(?<![A-Za-z0-9_])" + re.escape(stem) + r"(?![A-Za-z0-9_])", text):
        return True
    base = os.path.dirname(path)
    relative = os.path.relpath(file, base) if base else file
    return any((relative if "/" in p else name).startswith(p) for p in patterns)

missing = []
for file in files:
    path, text, patterns = readme_of(os.path.dirname(file))
    if not named(path, text, patterns, file):
        missing.append((path, file))
for path, file in missing:
    print(f"{file}: not named by {path}")
if missing:
    print(f"README check: {len(missing)} of {len(files)} source files not named by their README")
    sys.exit(1)
print(f"README check: {len(files)} source files, each named by its folder's README")
PY
