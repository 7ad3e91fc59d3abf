#!/usr/bin/env python3
"""Under a virtual X server of its own: a person on the front end presses
Escape, then Y; the credits show, and the next key ends the program with
exit code 0 within 2 s."""
import os
import sys
import time

import front_steps

os.environ.setdefault("FRONT_SHOTS", "1")
game = sys.argv[1]

front = front_steps.Front(game, name="quit")
front.past_intro()
front.press("Escape")
time.sleep(0.5)
front.shot("asked")
asked = time.monotonic()
front.press("y")
time.sleep(1.0)
front.shot("credits")
if front.proc.poll() is not None:
    front.finish("the program ended before the credits were seen")
asked = time.monotonic()
front.press("space")
try:
    code = front.proc.wait(timeout=2.0 + 0.5)
except Exception:
    front.finish(f"the game still runs {time.monotonic() - asked:.1f} s after the key on the credits: {front.lines[-5:]}")
took = time.monotonic() - asked
print(f"the game ended {took:.2f} s after the key on the credits with exit code {code}")
front.finish()
if took > 2.0 or code != 0:
    sys.exit("the key on the credits did not end the program at once with exit code 0")
print("1 passed, 0 failed")
