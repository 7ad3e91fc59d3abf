#!/usr/bin/env python3
"""Under a virtual X server of its own, a whole game played as a person
plays it, by mouse and keyboard only: the intro skipped by a key; the front
end (a name, a token, the classic board, two computer players, house rules
that deal two lots to every seat); then at least twelve turns with rolls, a
purchase, a declined purchase and its auction with a bid, houses built on the
brown group, a mortgage and its redemption, a trade proposed to a computer
player and one received (an offer or a counter-offer, answered), the status
panel's pages and its calculator, a save to slot 2 from the menu and its
load, the options (the animations and voices off, which keeps the computer
players' turns short, and the 3D board on and off again), the help, and the
quit through the menu and the credits with exit code 0.

The game is started with the test aid "-gameseed 35": that seed's deal gives
the person both brown lots, so that houses can be built on a whole group, and
the third seat. The test aid "-testoffer" has a computer player offer the
person cash for a lot at the game's start: the offer the person answers. The
computer players play by a strategy of the test's own (play_steps.NO_OFFERS):
they act without pauses and make no offers of their own, so no other trade of
theirs takes the screen (but one to raise cash, answered by the window
helpers' one step for it), and build only with the cash for three houses a
lot, so that they keep the cash to buy the lots they land on rather than send
them to auction (an auction takes the time of three of its steps after the
last bid). The house rules make an auction's steps 3 seconds, and the person's bid of +500 is more than a computer player bids
for a lot at the start that completes no group of its own (a pink lot, which
would complete the group the seed deals a computer player two lots of, is
bought, not declined). Play is limited in turns of the game; the seconds
only end a hang.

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
PERSON_SEAT = 2  # the seed's order of play
# The house-rules lamps: three seconds an auction step, two lots dealt to every seat.
HOUSE_RULES = [(28, 106 + 22 * 14), (28 + 43 * 1, 106 + 22 * 15)]
BROWN = (1, 3)
TURNS = 12  # four rounds of the three seats
PROPOSALS = 6  # the person's offers at most, while no computer player makes one to the person
PARTNER_ROW_H = 32  # the partner list's rows
TURN_LIMIT = 60  # turns of the game in which everything is done
HANG_LIMIT = 900  # seconds: only a game that hangs takes them
# Seconds an auction may last: two computer players that both want the lot
# raise each other by 5 or 10 a bid up to what they can spend.
AUCTION_LIMIT = 240

os.makedirs(OUT, exist_ok=True)
for old in os.listdir(OUT):
    if old.endswith(".png"):
        os.remove(os.path.join(OUT, old))
os.chdir(OUT)
front = front_steps.Front(game, name="playthrough", args=["-gameseed", SEED, "-testoffer"],
                          strategy=dict(ps.NO_OFFERS, **{"BUYING HOUSE STRATEGY": 3}))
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
    "board-bar": [(0, 452, 800, 34)],                   # the bar's buttons at the person's first roll
    "trade": [(200, 0, 400, 110), (200, 418, 210, 32)],  # the title, Propose and Cancel
    "auction": [(0, 470, 800, 45)],                      # the bid strips under the plates
    "status": [(0, 485, 330, 70)],                       # the page tabs
    "menu": [(0, 0, 800, 440)],                          # the main page
}


def golden_shot(step, shown=None):
    """The step's shot compared with its golden. In a task (with the test of the screen it shows), a shot of
    another screen (a computer player's trade or an auction took it meanwhile) gives the task up instead: it
    is done again later."""
    front.park_pointer()
    time.sleep(0.2)
    path = shot(step)
    if shown and (not shown() or screen_taken() or auction_shown()):
        raise Interrupted
    problem = ps.compare_with_golden(path, os.path.join(GOLDEN, f"{step}.png"), GOLDENS[step], TOLERANCE)
    if problem:
        failures.append(f"the {step} picture differs from its golden: {problem}")
        print(f"the {step} picture differs from its golden: {problem}")
    else:
        print(f"the {step} picture matches its golden")


def report(text):
    print(text)
    sys.stdout.flush()


BAR_BUTTON_FACE = (90, 101, 115)


def bar_shown():
    """The face of the bar's Menu or Status button."""
    return ps.near(front.pixel(*ps.MENU_BUTTON), BAR_BUTTON_FACE) or ps.near(front.pixel(*ps.STATUS_BUTTON),
                                                                             BAR_BUTTON_FACE)


# ---- The intro and the front end ----
started = time.monotonic()
front.past_intro()
time.sleep(0.5)
golden_shot("front-end")
report("a key skips the intro to the front end")
front.choose(253)
front.add_person(list("Ann"))
front.add_computer(640)  # level 3, the quickest to act
front.add_computer(640)
front.start(0, lamps=HOUSE_RULES)
front.wait_for(lambda: front.said("the game starts with 3 players on board 0"), "the game")
# The test aid's offer may come before the bar does: the play answers it.
front.wait_for(lambda: bar_shown() or ps.trade_steps.trade_open(front), "the board's bar")
shot("game-started")
report("the front end sets up a game: a name, a token, the board, two computer players, two house rules changed")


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


task_since = [0]


def screen_taken():
    """Another seat's trade, opened since the task began, shows on the screen."""
    return ps.others_opened(front, PERSON, task_since[0]) and ps.trade_shown(front)


def task_wait(test, what, seconds=30):
    """Waits for a step of a task; another seat's trade that takes the screen meanwhile, or an auction, gives
    the task up (to be done later). A trade the game holds till the task ends leaves it be."""
    def passed():
        if auction_shown() or screen_taken():
            raise Interrupted
        return test()
    ps.until(front, None, passed, what, task_since[0], seconds)


def open_menu():
    if not menu_shown():
        ps.open_menu(front)


MAIN_PAGE, LIST_OK, row_y = ps.MENU_MAIN, ps.LIST_OK, ps.row_y
OPTIONS_TAB, HELP_TAB, QUICK_HELP, NEXT_PAGE = ps.OPTIONS_TAB, ps.HELP_TAB, ps.QUICK_HELP, ps.NEXT_PAGE
TOGGLE_3D, TOGGLE_ANIMATIONS, OPTIONS_OK = (516, 271), (516, 151), (413, 468)
TOGGLE_TOKEN_VOICES, TOGGLE_HOST_LINES = (114, 151), (114, 191)


def menu_shown():
    return ps.menu_shown(front)


def list_shown():
    return ps.list_shown(front)


def save(slot, title):
    """Saves into the slot; the host may ask for a moment (a decision that can still be undone): then the
    test plays on and asks again at the next decision. The position saved, or None."""
    since = len(front.lines)
    open_menu()
    golden_shot("menu", menu_shown)
    click(MAIN_PAGE["save"])
    task_wait(list_shown, "the save list")
    front.click(400, row_y(slot))
    time.sleep(0.2)
    for key in title:
        front.press(key)
    time.sleep(0.2)
    shot(f"save-{slot}")
    front.press("Return")
    saved = ps.pause_until(lambda: ps.logged(front, rf"saved the game in slot {slot}: (.*)", since), 8)
    task_wait(menu_shown, "the main page after the save list")
    click(MAIN_PAGE["resume"])
    task_wait(lambda: not menu_shown(), "the board after the save")
    return ps.logged(front, rf"saved the game in slot {slot}: (.*)", since).group(1) if saved else None


def load(slot, saved):
    since = len(front.lines)
    open_menu()
    click(MAIN_PAGE["load"])
    task_wait(list_shown, "the load list")
    front.click(400, row_y(slot))
    time.sleep(0.3)
    shot(f"load-{slot}")
    click(LIST_OK)
    loaded = ps.wait_log(front, r"a loaded game is in play: (.*)", "the loaded game", since).group(1)
    if loaded != saved:
        front.finish(f"the loaded position differs from slot {slot}'s:\n  saved  {saved}\n  loaded {loaded}")
    time.sleep(1.0)
    shot(f"loaded-{slot}")


def options(toggles, step):
    """The options page's toggles and OK; the state the 3D board took."""
    open_menu()
    click(OPTIONS_TAB)
    task_wait(lambda: not menu_shown() and front.settled(), "the options page")
    shot("options")
    for toggle in toggles:
        click(toggle)
        time.sleep(0.3)
    time.sleep(0.3)
    shot(f"options-{step}")
    since = len(front.lines)
    click(OPTIONS_OK)
    task_wait(lambda: ps.logged(front, r"the 3D board is (on|off)", since), "the 3D board switched")
    state = ps.logged(front, r"the 3D board is (on|off)", since).group(1)
    task_wait(lambda: not menu_shown(), "the board after the options")
    time.sleep(1.5)
    shot(f"board-3d-{state}")
    return state


def help_pages():
    open_menu()
    click(HELP_TAB)
    task_wait(lambda: front.lit(300, 200), "the help page's buttons")
    time.sleep(0.5)
    shot("help")
    before = ps.image(front, 100, 0, 600, 18)
    click(QUICK_HELP)
    task_wait(lambda: ps.image(front, 100, 0, 600, 18) != before, "the quick help's first page", seconds=10)
    time.sleep(0.3)
    first = ps.image(front, 100, 0, 600, 18)
    shot("quick-help-1")
    click(NEXT_PAGE)
    task_wait(lambda: ps.image(front, 100, 0, 600, 18) != first, "the quick help's second page", seconds=10)
    time.sleep(0.3)
    shot("quick-help-2")
    # The Game tab leaves the help: to the board, or to the main page and its Back.
    click((110, 525))
    if ps.pause_until(menu_shown, 3):
        click(MAIN_PAGE["resume"])
    task_wait(lambda: not menu_shown() and not front.lit(300, 200), "the board after the help")
    shot("after-help")


CALC_FIRST_QUESTION, CALC_FIRST_LOT, CALC_ANSWER = (433, 61), (230, 255), (515, 54, 73, 14)


def panel_shown():
    return ps.panel_shown(front)


def first_plate_shown():
    return ps.first_plate_shown(front)


def status_panel():
    if not panel_shown():
        click(ps.STATUS_BUTTON)
    task_wait(panel_shown, "the status panel")
    task_wait(first_plate_shown, "the players page's plates")
    time.sleep(0.5)
    golden_shot("status", lambda: panel_shown() and first_plate_shown())
    click(ps.STATUS_TABS["properties"])
    task_wait(lambda: ps.properties_shown(front), "the properties page")
    shot("status-properties")
    click(ps.STATUS_TABS["bank"])
    task_wait(lambda: ps.bank_shown(front), "the bank's page")
    shot("status-bank")
    click(ps.STATUS_TABS["players"])
    task_wait(first_plate_shown, "the players page again")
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
    task_wait(lambda: ps.image(front, *CALC_ANSWER) != answer, "the calculator's answer", seconds=10)
    time.sleep(0.3)
    shot("calculator-answer")
    click(ps.STATUS_BUTTON)
    task_wait(lambda: not panel_shown(), "the board after the status panel")


def pick_cards(button, squares, step):
    """The bar's Build, Mortgage or Unmortgage, a click on each square's card in the deed strip, Done; the
    status panel (left open by a task a trade cut short) shows its tabs where the strip was: closed first."""
    if panel_shown():
        click(ps.STATUS_BUTTON)
        task_wait(lambda: not panel_shown(), "the board before the bar's pick")
    click(button)
    time.sleep(0.5)
    for square in squares:
        front.click(*ps.card_point(square))
        time.sleep(0.6)
    park()
    shot(step)
    click(ps.MAIN)
    time.sleep(0.5)
    # A computer player's trade that took the screen meanwhile swallowed the clicks: done again later.
    if screen_taken():
        raise Interrupted


Interrupted = ps.TradeInterrupted


def until(test, what, since, seconds=10):
    return ps.until(front, PERSON, test, what, since, seconds)


def propose(partner_row):
    """A deed of the partner in the partner list's row PARTNER_ROW (0 the first) for $100 of the person's,
    proposed with the mouse; the log line at which the host opened it."""
    since = len(front.lines)
    click(ps.TRADE_BUTTON)
    until(lambda: ps.partner_list_shown(front), "the trade screen's partner list", since)
    time.sleep(0.3)
    shot("trade-partners")
    click((ps.FIRST_PARTNER[0], ps.FIRST_PARTNER[1] + PARTNER_ROW_H * partner_row))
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
    golden_shot("trade", lambda: ps.trade_shown(front))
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
def seat_count():
    pos = ps.position(front)
    return len(pos[1]) if pos else 3


def auction_shown():
    return ps.auction_shown(front, seat_count())


def bid_in_auction():
    """The person's "+500" (under the person's plate, the seat's place), till its bid plate shows the bid."""
    if ps.bid(front, ps.auction_centres(seat_count())[seat], 500, auction_shown):
        shot("auction-bid")
        return True
    return False


# The pink group's colour band on a deed card. The seed's deal gives a computer player two of the three pink
# lots: it bids for the third as long as its cash lasts, so a pink lot offered is bought, not declined.
PINK_BAND = (206, 61, 156)


def pink_deed_offered():
    """A pink deed card shown over the board (left or right of it, as the view has it)."""
    raw = front.window.get_image(0, 100, 800, 250, 0x2, 0xFFFFFFFF).data
    pink = bytes((PINK_BAND[2], PINK_BAND[1], PINK_BAND[0]))
    return sum(1 for at in range(0, len(raw), 4 * 7) if raw[at:at + 3] == pink) >= 20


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
# The tasks of the person's own turn, in order, and those done whenever the board shows and nothing waits.
TURN_TASKS = ["mortgage", "unmortgage", "build", "trade"]
FREE_TASKS = ["options", "status", "save", "help", "3d"]
TASKS = TURN_TASKS + FREE_TASKS
PICKS = ["mortgage", "unmortgage", "build"]
tried_at = {}
first_3d = [None]
proposals = [0]
last_proposal_turn = [0]


def holdings():
    pos = ps.position(front)
    if not pos or seat is None:
        return {}
    return {q: v for q, v in pos[2].items() if v[0] == seat}


def my_decision():
    """The person's turn at a decision of its own: the main button lit, no prompt, no trade."""
    return (last_turn() == PERSON and bar.lit(*ps.MAIN) and not bar.green(*ps.BUY) and not ps.trade_shown(front)
            and not trade_open() and not auction_shown())


def quiet():
    """The board with nothing asked of the person and no trade or auction under way."""
    return (not ps.trade_shown(front) and not trade_open() and not auction_shown() and not bar.offer()
            and not bar.lone_prompt() and not menu_shown())


def next_task(own_turn):
    mine = holdings()
    for task in TASKS:
        if (task in done and task != "trade") or (task in TURN_TASKS and not own_turn):
            continue
        # A pick the log does not show done yet (the next turn's position tells) is tried again at a later turn.
        if task in PICKS and tried_at.get(task) == turns():
            continue
        if task == "mortgage" and not (mine.get(BROWN[1], (None,))[0] == seat and not mine[BROWN[1]][2]):
            continue
        if task == "unmortgage" and not mine.get(BROWN[1], (0, 0, False))[2]:
            continue
        # A pick a trade cut short may have built on one lot of the two: the other is built on again.
        if task == "build" and ("unmortgage" not in done or not all(
                q in mine and not mine[q][2] for q in BROWN) or all(mine[q][1] >= 1 for q in BROWN)):
            continue
        # Proposed again at a later turn while no offer came to the person (a counter-offer is one), to each
        # computer player in turn, PROPOSALS times at most.
        if task == "trade" and trade_at is not None and ("received" in done or proposals[0] >= PROPOSALS or
                                                         "answer" not in done or last_proposal_turn[0] == turns()):
            continue
        return task
    return None


def run(task):
    task_since[0] = len(front.lines)
    if task in TURN_TASKS:
        tried_at[task] = turns()
    try:
        run_task(task)
    except Interrupted:
        shot(f"{task}-interrupted")
        report(f"another seat's trade or an auction took the screen during the {task}; it is done later")


def run_task(task):
    global mortgaged_square, trade_at, saved
    mine = holdings()
    if task == "status":
        status_panel()
        did("status", "the status panel shows its pages, and its calculator answers a question")
    elif task == "build":
        if not all(mine.get(q, (None,))[0] == seat for q in BROWN):
            front.finish(f"the seeded deal did not give the person the brown group: {sorted(mine)}")
        # Looked for in the log first: a pick a trade cut short may still have gone through.
        expected["build"] = lambda m: all(m.get(q, (0, 0, 0))[1] >= 1 for q in BROWN)
        pick_cards(ps.BUILD_BUTTON, [q for q in BROWN if mine[q][1] == 0], "build")
    elif task == "mortgage":
        mortgaged_square = BROWN[1]
        expected["mortgage"] = lambda m: m.get(mortgaged_square, (0, 0, False))[2]
        pick_cards(ps.MORTGAGE, [mortgaged_square], "mortgage")
    elif task == "unmortgage":
        expected["unmortgage"] = lambda m: not m.get(mortgaged_square, (0, 0, True))[2]
        pick_cards(ps.UNMORTGAGE, [mortgaged_square], "unmortgage")
    elif task == "trade":
        trade_at = propose(proposals[0] % 2)
        proposals[0] += 1
        last_proposal_turn[0] = turns()
        did("trade", "the person proposes a trade to a computer player with the mouse")
    elif task == "save":
        saved = save(2, "Two")
        if saved:
            did("save", f"the menu saves the game in slot 2: {saved}")
            load(2, saved)
            did("load", "the menu loads slot 2 and the position saved there is in play")
    elif task == "options":
        # The animations, token voices and host lines off keep the computer players' turns short (a voice
        # holds the game till it ends); the test's settings start with the 3D board off: the options turn it
        # on here and off again later.
        first_3d[0] = options([TOGGLE_ANIMATIONS, TOGGLE_TOKEN_VOICES, TOGGLE_HOST_LINES, TOGGLE_3D],
                              "animations-off-3d")
        did("options", f"the options turn the animations and voices off and the 3D board {first_3d[0]}")
    elif task == "3d":
        if options([TOGGLE_3D], "3d-again") == first_3d[0]:
            front.finish(f"the 3D board toggle gave {first_3d[0]} twice")
        did("3d", "the options turn the 3D board back again")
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


WANTED = {"options", "status", "build", "mortgage", "unmortgage", "trade", "answer", "received", "save", "load", "3d",
          "help", "purchase", "auction", "bid"}


def trade_open():
    return ps.trade_open(front)


shot_turn = 0
trade_idle = None
timeline = open(os.path.join(OUT, "game-log.txt"), "w")
logged_lines = [0]


def note_log():
    """The game's log lines in the output folder, each with the second of play it was seen at."""
    lines = front.lines[logged_lines[0]:]
    logged_lines[0] += len(lines)
    for line in lines:
        timeline.write(f"{time.monotonic() - play_start:7.1f} {line}\n")
    timeline.flush()


def waited_for():
    """What the play waits for: the steps not done yet, the turns to come."""
    missing = sorted(WANTED - set(done))
    return (f"{', '.join(missing)} (missing)" if missing else "") + f"; {turns()} turns of {TURNS} at least"


while front.proc.poll() is None:
    note_log()
    if turns() > TURN_LIMIT or time.monotonic() - play_start > HANG_LIMIT:
        limit = f"{TURN_LIMIT} turns" if turns() > TURN_LIMIT else f"{HANG_LIMIT} s (a hang)"
        front.fail(f"not everything was done in {limit}: waited for {waited_for()}", "late")
    if WANTED <= set(done) and turns() >= TURNS and my_decision():
        break
    if seat is None:
        seat = person_seat()
        if seat is not None and seat != PERSON_SEAT:
            front.fail(f"the seeded order of play gave the person seat {seat}, not {PERSON_SEAT}")
        if seat is not None and not all(holdings().get(q, (None,))[0] == seat for q in BROWN):
            front.fail(f"the seeded deal did not give the person the brown group: {ps.position(front)}")
    check_expected()
    if trade_at is not None and "answer" not in done and answers():
        did("answer", f"the computer player answers the person's offer: {answers()[0].split(': ')[-1]}")
    if turns() // 5 > shot_turn:
        shot_turn = turns() // 5
        shot(f"turn-{turns()}")
    if not ps.trade_shown(front):
        trade_idle = None
    if auction_shown():
        # The bar's buttons finish what they play before they leave the auction's screen.
        if not ps.pause_until(lambda: not bar_shown(), 5):
            failures.append("the bar's buttons stand over the auction")
            print(failures[-1])
        golden_shot("auction") if "auction" not in done else shot("auction-again")
        did("auction", "the declined lot goes to auction")
        if "bid" not in done and bid_in_auction():
            did("bid", "the person bids in the auction with the mouse")
        front.wait_for(lambda: note_log() or not auction_shown(), "the end of the auction", seconds=AUCTION_LIMIT)
        shot("auction-over")
        declined_at = None
    elif ps.trade_shown(front):
        # An offer the person is asked about shows the bar's answers over the trade screen: Reject. A trade
        # screen left open after its trade closed is left by the bar's board button.
        if trade_open() and ps.trade_steps.answer_offer(front, PERSON):
            did("received", "the person answers a computer player's offer with Reject")
        elif not trade_open():
            trade_idle = trade_idle or time.monotonic()
            if time.monotonic() - trade_idle > 3:
                shot("trade-left-open")
                # Once the screen has left by itself, the button there is the board's Status.
                if ps.trade_shown(front) and not trade_open():
                    click(ps.STATUS_BUTTON)
                trade_idle = None
        time.sleep(1)
    elif bar.raising_cash() and not panel_shown() and not ps.pause_until(lambda: not bar.raising_cash(), 2):
        # Short of cash (rent on a computer player's hotels, say), which stays asked, unlike the bar's moment
        # between a roll and the move: the person's bare lots mortgaged, the brown group's last (the tasks
        # mortgage, redeem and build on it), or else its houses sold.
        mine = holdings()
        bare = [q for q, (_, level, mortgaged) in mine.items() if level == 0 and not mortgaged]
        built = [q for q, (_, level, _) in mine.items() if level > 0]
        shot("raise-cash")
        if bare:
            ps.raise_cash(front, [ps.card_point(q) for q in [q for q in bare if q not in BROWN] or bare])
        else:
            ps.raise_cash(front, [ps.card_point(q) for q in built], ps.BUY)
        report("the person short of cash raises it on the bar")
    elif bar.offer():
        if "auction" not in done and declined_at is None and not pink_deed_offered():
            shot("offered")
            click(ps.DECLINE)
            declined_at = time.monotonic()
            # The rules put a declined lot up for auction at once.
            front.wait_for(auction_shown, "the declined lot's auction", seconds=60)
        elif declined_at is None:
            shot("purchase")
            front.press("space")
            did("purchase", "the person buys the lot offered")
            time.sleep(0.5)
    elif bar.lone_prompt():
        lone_since = lone_since or time.monotonic()
        if time.monotonic() - lone_since > 2:
            shot("prompt")
            click(ps.BUY)
            lone_since = None
        time.sleep(0.2)
    elif "board-bar" not in done and my_decision() and ps.pause_until(my_decision, 1):
        # The bar at the person's first roll, before any task changed what it offers.
        golden_shot("board-bar")
        done["board-bar"] = True
    elif declined_at is None and my_decision() and next_task(True) and ps.pause_until(my_decision, 1):
        run(next_task(True))
    elif declined_at is None and last_turn() != PERSON and next_task(False) and ps.pause_until(quiet, 1):
        run(next_task(False))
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
ps.quit_through_credits(front, shot)
report(f"quitting through the menu shows the credits, and a click ends the program with exit code 0 "
       f"({time.monotonic() - started:.0f} s in all)")
if failures:
    sys.exit("\n".join(failures))
print(f"{len(done) + 3} passed, 0 failed")
