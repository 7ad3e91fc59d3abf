#!/usr/bin/env python3
"""Under a virtual X server of its own, a whole game played as a person
plays it, by mouse and keyboard only: the intro skipped by a key; the front
end (a name, a token, the classic board, two computer players, house rules
that deal four lots to every seat); then at least twenty turns with rolls, a
purchase, a declined purchase and its auction with a bid, houses built on the
brown group, a mortgage and its redemption, a trade proposed to a computer
player and one received (an offer or a counter-offer, answered), the status
panel's pages and its calculator, a save to slot 2 from the menu and its
load, the options (the 3D board off and on again), the help, and the quit
through the menu and the credits with exit code 0.

The game is started with the test aid "-gameseed 35": that seed's deal gives
the person both brown lots, so that houses can be built on a whole group.

A screenshot of every step goes into playthrough-out/ in the working
folder (NN-step.png); six of them (the front end, the board with the bar,
the trade screen, the auction, the status panel, the menu) are compared with
tests/golden/playthrough/ in fixed regions that dice and timing leave alone,
at most TOLERANCE of a region's pixels differing by more than 40 in a channel
(ESTATORY_UPDATE_GOLDEN=1 writes them afresh)."""
import os
import sys
import time

import front_steps
import play_steps as ps

os.environ.setdefault("FRONT_SHOTS", "1")
game = os.path.abspath(sys.argv[1])
OUT = os.path.abspath("playthrough-out")
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden", "playthrough")
TOLERANCE = 0.04
SEED = "35"
PERSON = "ann"  # the keys A, n, n type it so
FOUR_LOTS_EACH = [(28 + 43 * 2, 106 + 22 * 15)]  # the house-rules lamp: four lots dealt to every seat
BROWN = (1, 3)
TURNS = 20
PLAY_LIMIT = 200  # seconds of play on a loaded machine

os.makedirs(OUT, exist_ok=True)
for old in os.listdir(OUT):
    if old.endswith(".png"):
        os.remove(os.path.join(OUT, old))
os.chdir(OUT)
front = front_steps.Front(game, name="playthrough", args=["-gameseed", SEED])
bar = ps.Bar(front)
steps = [0]
failures = []


def shot(step):
    steps[0] += 1
    name = f"{steps[0]:02d}-{step}"
    front.shot(name)
    return os.path.join(OUT, f"playthrough-{name}.png")


# The regions compared with the goldens: what stays put whatever the dice.
GOLDENS = {
    "front-end": [(0, 0, 800, 600)],
    "board-bar": [(0, 452, 800, 34)],          # the bar's buttons at a roll
    "trade": [(0, 0, 800, 60), (300, 400, 200, 60)],  # the title and Propose's row
    "auction": [(0, 470, 800, 45)],             # the bid strips under the plates
    "status": [(0, 500, 400, 60)],              # the page tabs
    "menu": [(150, 180, 500, 200)],             # the main page's buttons
}


def golden_shot(step):
    path = shot(step)
    problem = ps.compare_with_golden(path, os.path.join(GOLDEN, f"{step}.png"), GOLDENS[step], TOLERANCE)
    if problem:
        failures.append(f"the {step} picture differs from its golden: {problem}")
        print(f"the {step} picture differs from its golden: {problem}")
    else:
        print(f"the {step} picture matches its golden")


def report(text):
    print(text)
    sys.stdout.flush()


# ---- The intro and the front end ----
started = time.monotonic()
front.past_intro()
time.sleep(0.5)
golden_shot("front-end")
report("a key skips the intro to the front end")
front.choose(253)
front.add_person(list("Ann"))
front.add_computer(400)
front.add_computer(400)
front.start(0, lamps=FOUR_LOTS_EACH)
front.wait_for(lambda: front.said("the game starts with 3 players on board 0"), "the game")
shot("game-started")
report("the front end sets up a game: a name, a token, the board, two computer players, one house rule changed")


def person_seat():
    """The person's seat: the turn told right after the person's turn's name."""
    lines = list(front.lines)
    for i, line in enumerate(lines[:-1]):
        if line.endswith(f"the turn of {PERSON}") and "the position at seat " in lines[i + 1]:
            return int(lines[i + 1].split("the position at seat ", 1)[1].split("'", 1)[0])
    return None


def last_turn():
    turns = [line for line in front.lines if "the turn of " in line]
    return turns[-1].split("the turn of ", 1)[1] if turns else None


def turns():
    return sum(1 for line in front.lines if "the turn of " in line)


# ---- The screens the tasks use ----
def park():
    front.park_pointer()


def click(point):
    front.click(*point)
    park()


def open_menu():
    """The bar's Menu button; right after a load the game may still bring its screens up, and the click that
    opened nothing is given again."""
    for _ in range(3):
        click(ps.MENU_BUTTON)
        if ps.pause_until(menu_shown, 8):
            break
    front.wait_for(menu_shown, "the in-game menu")
    time.sleep(0.3)


MAIN_PAGE = {"load": (400, 211), "save": (400, 278), "quit": (400, 345), "resume": (400, 432)}
OPTIONS_TAB, HELP_TAB = (270, 525), (720, 520)
TOGGLE_3D, OPTIONS_OK = (516, 271), (413, 468)
LIST_OK, QUIT_YES = (515, 440), (330, 200)
QUICK_HELP, NEXT_PAGE = (401, 211), (690, 467)


def menu_shown():
    """The main page's Quit button: its brass edge and red face."""
    return front.lit(296, 345) and front.lit(400, 330)


def list_shown():
    return front.lit(72, 300)


def row_y(slot):
    return 112 + 68 * (slot - 1) + 17


def save(slot, title):
    """Saves into the slot; the host may ask for a moment (a decision that can still be undone): then the
    test plays on and asks again at the next decision. The position saved, or None."""
    since = len(front.lines)
    open_menu()
    golden_shot("menu")
    click(MAIN_PAGE["save"])
    front.wait_for(list_shown, "the save list")
    front.click(400, row_y(slot))
    time.sleep(0.2)
    for key in title:
        front.press(key)
    time.sleep(0.2)
    shot(f"save-{slot}")
    front.press("Return")
    saved = ps.pause_until(lambda: ps.logged(front, rf"saved the game in slot {slot}: (.*)", since), 8)
    front.wait_for(menu_shown, "the main page after the save list")
    click(MAIN_PAGE["resume"])
    front.wait_for(lambda: not menu_shown(), "the board after the save")
    return ps.logged(front, rf"saved the game in slot {slot}: (.*)", since).group(1) if saved else None


def load(slot, saved):
    since = len(front.lines)
    open_menu()
    click(MAIN_PAGE["load"])
    front.wait_for(list_shown, "the load list")
    front.click(400, row_y(slot))
    time.sleep(0.3)
    shot(f"load-{slot}")
    click(LIST_OK)
    loaded = ps.wait_log(front, r"a loaded game is in play: (.*)", "the loaded game", since).group(1)
    if loaded != saved:
        front.finish(f"the loaded position differs from slot {slot}'s:\n  saved  {saved}\n  loaded {loaded}")
    time.sleep(1.0)
    shot(f"loaded-{slot}")


def toggle_3d(want):
    since = len(front.lines)
    open_menu()
    click(OPTIONS_TAB)
    front.wait_for(lambda: not menu_shown() and front.settled(), "the options page")
    shot("options")
    click(TOGGLE_3D)
    time.sleep(0.5)
    shot(f"options-3d-{want.lower()}")
    click(OPTIONS_OK)
    ps.wait_log(front, f"the board is drawn in {want}", f"the board drawn in {want}", since)
    front.wait_for(lambda: not menu_shown(), "the board after the options")
    time.sleep(1.5)
    shot(f"board-{want.lower()}")


def help_pages():
    open_menu()
    click(HELP_TAB)
    front.wait_for(lambda: front.lit(300, 200), "the help page's buttons")
    time.sleep(0.5)
    shot("help")
    before = ps.image(front, 100, 0, 600, 18)
    click(QUICK_HELP)
    front.wait_for(lambda: ps.image(front, 100, 0, 600, 18) != before, "the quick help's first page", seconds=10)
    time.sleep(0.3)
    first = ps.image(front, 100, 0, 600, 18)
    shot("quick-help-1")
    click(NEXT_PAGE)
    front.wait_for(lambda: ps.image(front, 100, 0, 600, 18) != first, "the quick help's second page", seconds=10)
    time.sleep(0.3)
    shot("quick-help-2")
    # Back to the board through the main tab's Resume.
    click((110, 525))
    front.wait_for(menu_shown, "the main page again", seconds=10)
    click(MAIN_PAGE["resume"])
    front.wait_for(lambda: not menu_shown(), "the board after the help")


STATUS_TABS = {"players": (92, 530), "properties": (184, 530), "bank": (275, 530)}
STATUS_GROUND, STATUS_PLATE, STATUS_WELL = (0x16, 0x1B, 0x23), (0x20, 0x27, 0x33), (0x10, 0x14, 0x1A)
CALC_FIRST_QUESTION, CALC_FIRST_LOT, CALC_ANSWER = (433, 61), (230, 255), (515, 54, 73, 14)


def panel_shown():
    return ps.near(front.pixel(600, 300), STATUS_GROUND) or ps.near(front.pixel(600, 300), STATUS_PLATE)


def first_plate_shown():
    rgb = front.pixel(4, 330)
    return max(rgb) - min(rgb) > 100


def status_panel():
    click(ps.STATUS_BUTTON)
    front.wait_for(panel_shown, "the status panel")
    front.wait_for(first_plate_shown, "the players page's plates")
    time.sleep(0.5)
    golden_shot("status")
    click(STATUS_TABS["properties"])
    front.wait_for(lambda: ps.near(front.pixel(10, 440), STATUS_PLATE), "the properties page")
    shot("status-properties")
    click(STATUS_TABS["bank"])
    front.wait_for(lambda: ps.near(front.pixel(30, 250), STATUS_WELL, 6), "the bank's page")
    shot("status-bank")
    click(STATUS_TABS["players"])
    front.wait_for(first_plate_shown, "the players page again")
    # The calculator: a question (armed by the pointer over it), a lot of the grid, the answer.
    answer = ps.image(front, *CALC_ANSWER)
    front.window.warp_pointer(*CALC_FIRST_QUESTION)
    front.display.sync()
    time.sleep(0.3)
    front.click(*CALC_FIRST_QUESTION)
    time.sleep(0.5)
    shot("calculator-grid")
    front.click(*CALC_FIRST_LOT)
    park()
    front.wait_for(lambda: ps.image(front, *CALC_ANSWER) != answer, "the calculator's answer", seconds=10)
    time.sleep(0.3)
    shot("calculator-answer")
    click(ps.STATUS_BUTTON)
    front.wait_for(lambda: not panel_shown(), "the board after the status panel")


def pick_cards(button, squares, step):
    """The bar's Build, Mortgage or Unmortgage, a click on each square's card in the deed strip, Done."""
    click(button)
    time.sleep(0.5)
    for square in squares:
        front.click(*ps.card_point(square))
        time.sleep(0.6)
    park()
    shot(step)
    click(ps.MAIN)
    time.sleep(0.5)


class Interrupted(Exception):
    """A computer player's offer came first."""


def others_opened(since):
    return any(line.endswith(" opens a trade") and not line.endswith(f" {PERSON} opens a trade")
               for line in front.lines[since:])


def until(test, what, since, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and front.proc.poll() is None:
        if others_opened(since):
            raise Interrupted
        if test():
            return True
        time.sleep(0.05)
    if what:
        shot("failed")
        front.finish(f"{what} did not come: {front.lines[-5:]}")
    return False


def propose():
    """A partner's deed for $100 of the person's, proposed with the mouse; the log line at which the host
    opened it."""
    since = len(front.lines)
    click(ps.TRADE_BUTTON)
    until(lambda: ps.partner_list_shown(front), "the trade screen's partner list", since)
    time.sleep(0.3)
    shot("trade-partners")
    click(ps.FIRST_PARTNER)
    until(lambda: not ps.partner_list_shown(front), "the partner list's end", since)
    until(lambda: any(ps.paper(front, x, y) for x, y in ps.deed_slots(ps.HOLDINGS["partner"])), "the partner's deeds",
          since)
    for x, y in ps.deed_slots(ps.HOLDINGS["partner"]):
        if ps.paper(front, x, y):
            front.click(x, y)
            park()
            if until(lambda: ps.deed_in(front, ps.OFFERS["partner"]), None, since, seconds=2):
                break
    else:
        front.finish("no deed of the partner's went into the offer")
    time.sleep(0.3)
    plate = ps.image(front, *ps.OFFERED_CASH_PLATE)
    front.click(*ps.PERSON_CASH)
    time.sleep(0.5)
    front.click(*ps.KEYPAD_100)
    time.sleep(0.3)
    click(ps.KEYPAD_ACCEPT)
    until(lambda: ps.image(front, *ps.OFFERED_CASH_PLATE) != plate, "the offered cash's plate", since)
    time.sleep(0.5)
    golden_shot("trade")
    opened = f" {PERSON} opens a trade"
    # The host takes a proposal only at a decision: at the person's roll the first click counts.
    for _ in range(3):
        click(ps.PROPOSE)
        if until(lambda: any(line.endswith(opened) for line in front.lines[since:]), None, since, seconds=5):
            break
    else:
        front.finish(f"the host did not open the person's trade: {front.lines[-5:]}")
    shot("trade-proposed")
    return next(i for i in range(since, len(front.lines)) if front.lines[i].endswith(opened))


# ---- The auction ----
def auction_centres():
    _, seats, _ = ps.position(front) or (0, {0: 0, 1: 0, 2: 0}, {})
    n = len(seats)
    gap = (800 - n * 200) // (n + 1)
    return [gap + i * (200 + gap) + 100 for i in range(n)]


def brown(x, y):
    r, g, b = front.pixel(x, y)
    return r > g + 10 and g > b and r > 60


def auction_shown():
    """The hall's wooden floor and green bid buttons on their brass strip under a plate."""
    return brown(300, 420) and any(
        bar.green(c - 61, 481) and bar.green(c - 47, 481) and brown(c - 54, 476) for c in auction_centres())


def bid_in_auction():
    """A click on the person's "+100" (the only plate with bid buttons), till its bid plate changes."""
    centres = [c for c in auction_centres() if bar.green(c - 61, 481)]
    if not centres:
        return False
    c = centres[0]
    before = ps.image(front, c - 55, 446, 110, 27)
    end = time.monotonic() + 20
    while time.monotonic() < end and auction_shown():
        front.click(c - 36, 493)  # +100
        park()
        if ps.pause_until(lambda: ps.image(front, c - 55, 446, 110, 27) != before, 1.5):
            shot("auction-bid")
            return True
    return False


# ---- The game ----
done = {}
expected = {}


def did(what, text):
    if what not in done:
        done[what] = time.monotonic() - started
        report(text)


seat = None
trade_at = None
declined_at = None
lone_since = None
mortgaged_square = None
saved = None
play_start = time.monotonic()
TASKS = ["status", "build", "mortgage", "trade", "unmortgage", "save", "3d", "help"]


def holdings():
    pos = ps.position(front)
    if not pos or seat is None:
        return {}
    return {q: v for q, v in pos[2].items() if v[0] == seat}


def my_decision():
    """The person's turn at a decision of its own: the main button lit, no prompt, no trade."""
    return (last_turn() == PERSON and bar.lit(*ps.MAIN) and not bar.green(*ps.BUY) and not ps.trade_shown(front)
            and not auction_shown())


def next_task():
    mine = holdings()
    for task in TASKS:
        if task in done:
            continue
        if task == "build" and not all(mine.get(q, (0, 0, 0))[1] == 0 and not mine.get(q, (0, 0, True))[2]
                                       for q in BROWN):
            continue
        if task == "unmortgage" and not (mortgaged_square and mine.get(mortgaged_square, (0, 0, False))[2]):
            continue
        if task == "trade" and trade_at is not None:
            continue
        return task
    return None


def run(task):
    global mortgaged_square, trade_at, saved
    mine = holdings()
    if task == "status":
        golden_shot("board-bar")
        status_panel()
        did("status", "the status panel shows its pages, and its calculator answers a question")
    elif task == "build":
        if not all(mine.get(q, (None,))[0] == seat for q in BROWN):
            front.finish(f"the seeded deal did not give the person the brown group: {sorted(mine)}")
        pick_cards(ps.BUILD_BUTTON, BROWN, "build")
        expected["build"] = lambda m: all(m.get(q, (0, 0, 0))[1] >= 1 for q in BROWN)
        done["build-asked"] = True
        TASKS.remove("build")
    elif task == "mortgage":
        others = [q for q, (_, level, mortgaged) in sorted(mine.items()) if q not in BROWN and not level and not mortgaged]
        if not others:
            front.finish(f"the person holds no lot to mortgage: {mine}")
        mortgaged_square = others[0]
        pick_cards(ps.MORTGAGE, [mortgaged_square], "mortgage")
        expected["mortgage"] = lambda m: m.get(mortgaged_square, (0, 0, False))[2]
        TASKS.remove("mortgage")
    elif task == "unmortgage":
        pick_cards(ps.UNMORTGAGE, [mortgaged_square], "unmortgage")
        expected["unmortgage"] = lambda m: not m.get(mortgaged_square, (0, 0, True))[2]
        TASKS.remove("unmortgage")
    elif task == "trade":
        try:
            trade_at = propose()
            TASKS.remove("trade")
        except Interrupted:
            shot("trade-interrupted")
            report("a computer player's trade opened first; the person makes the offer later")
    elif task == "save":
        saved = save(2, "Two")
        if saved:
            did("save", f"the menu saves the game in slot 2: {saved}")
            load(2, saved)
            did("load", "the menu loads slot 2 and the position saved there is in play")
    elif task == "3d":
        toggle_3d("2D")
        toggle_3d("3D")
        did("3d", "the options turn the 3D board off and on again")
    elif task == "help":
        help_pages()
        did("help", "the help opens from the menu and pages on")


def check_expected():
    pos = ps.position(front)
    if not pos:
        return
    mine = {q: v for q, v in pos[2].items() if v[0] == seat}
    for name, test in list(expected.items()):
        if test(mine):
            del expected[name]
            did(name, {"build": "houses are built on the whole brown group",
                       "mortgage": f"the lot on square {mortgaged_square} is mortgaged",
                       "unmortgage": f"the lot on square {mortgaged_square} is redeemed"}[name])


def answers():
    """A computer player's answer to the person's trade: a close with its outcome, or a counter-offer."""
    return [line for line in front.lines[trade_at:] if "the trade closes: " in line or "makes a counter-offer" in line]


WANTED = {"status", "build", "mortgage", "unmortgage", "trade", "answer", "received", "save", "load", "3d", "help",
          "purchase", "auction", "bid"}
shot_turn = 0
while front.proc.poll() is None:
    if time.monotonic() - play_start > PLAY_LIMIT:
        shot("late")
        front.finish(f"not everything was done in {PLAY_LIMIT} s: missing {sorted(WANTED - set(done))}, "
                     f"{turns()} turns: {front.lines[-4:]}")
    if WANTED <= set(done) and turns() >= TURNS and my_decision():
        break
    if seat is None:
        seat = person_seat()
    check_expected()
    if trade_at is not None and "answer" not in done and answers():
        did("answer", f"the computer player answers the person's offer: {answers()[0].split(': ')[-1]}")
    if turns() // 5 > shot_turn:
        shot_turn = turns() // 5
        shot(f"turn-{turns()}")
    if ps.trade_shown(front):
        # An offer the person is asked about shows the bar's answers over the trade screen: Reject.
        if ps.pause_until(lambda: bar.lit(*ps.REJECT), 2):
            shot("trade-received")
            click(ps.REJECT)
            did("received", "the person answers a computer player's offer with Reject")
        time.sleep(1)
    elif auction_shown():
        golden_shot("auction") if "auction" not in done else shot("auction-again")
        did("auction", "the declined lot goes to auction")
        if "bid" not in done and bid_in_auction():
            did("bid", "the person bids in the auction with the mouse")
        front.wait_for(lambda: not auction_shown(), "the end of the auction", seconds=90)
        shot("auction-over")
        declined_at = None
    elif bar.offer():
        if "auction" not in done and declined_at is None:
            shot("offered")
            click(ps.DECLINE)
            declined_at = time.monotonic()
            time.sleep(0.5)
        elif declined_at is None:
            shot("purchase")
            front.press("space")
            did("purchase", "the person buys the lot offered")
            time.sleep(0.5)
    elif declined_at is not None and time.monotonic() - declined_at > 20:
        declined_at = None  # no auction came of it: play on
    elif bar.lone_prompt():
        lone_since = lone_since or time.monotonic()
        if time.monotonic() - lone_since > 2:
            shot("prompt")
            click(ps.BUY)
            lone_since = None
        time.sleep(0.2)
    elif my_decision() and next_task() and ps.pause_until(my_decision, 1):
        run(next_task())
    elif bar.lit(*ps.MAIN) and declined_at is None:
        lone_since = None
        front.press("space")
        time.sleep(0.4)
    else:
        lone_since = None
        time.sleep(0.2)
if front.proc.poll() is not None:
    front.finish(f"the game ended with {front.proc.returncode}: {front.lines[-5:]}")
report(f"{turns()} turns were played in {time.monotonic() - play_start:.0f} s")

# ---- The quit ----
open_menu()
click(MAIN_PAGE["quit"])
time.sleep(0.5)
shot("quit-asked")
click(QUIT_YES)
time.sleep(1.0)
shot("credits")
if front.proc.poll() is not None:
    front.finish("the program ended before the credits were seen")
front.click(400, 300)
try:
    code = front.proc.wait(timeout=10)
except Exception:
    front.finish(f"the game still runs after a click on the credits: {front.lines[-5:]}")
front.finish()
if code != 0:
    sys.exit(f"the program ended with exit code {code}")
report(f"quitting through the menu shows the credits, and a click ends the program with exit code 0 "
       f"({time.monotonic() - started:.0f} s in all)")
if failures:
    sys.exit("\n".join(failures))
print(f"{len(done) + 3} passed, 0 failed")
