#!/usr/bin/env python3
"""The game folder the build leaves is what a person copies to another
machine: the executable with its data, and none of the build's own files."""
import os
import sys

game = sys.argv[1]
folder = os.path.dirname(os.path.abspath(game))
names = os.listdir(folder)
for needed in ("estatory", "Dat_Est", "Fonts"):
    assert needed in names, f"{needed} is missing from {folder}"
build_files = sorted(n for n in names if n in ("CMakeFiles", "cmake_install.cmake", "CMakeCache.txt", "Makefile")
                     or n.endswith((".a", ".ninja", ".o")))
assert not build_files, f"the game folder holds the build's files: {build_files}"
print("1 passed, 0 failed")
