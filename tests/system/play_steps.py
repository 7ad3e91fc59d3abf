"""A game in a window played through its control bar, trade screen, auction,
status panel and in-game menu: the places a person clicks, how the screens
are told apart by their pixels, and pictures compared with goldens by
region at a tolerance."""
import os
import re
import struct
import sys
import time
import zlib

import trade_steps
from trade_steps import deed_slots  # noqa: F401 (the playthrough reads it from here)

# How the computer players play in a whole-game test (keys of their strategy files, set in the game's copy by
# front_steps.Front). QUICK: no pauses a person watches before an action (their turns, bids and answers go as
# fast as the game shows them). NO_OFFERS: besides, no offer of their own, so that no trade of theirs takes
# the person's screen (one to raise cash they still make; the test aid "-testoffer" makes one to the person).
QUICK = {"MINIMUM PAUSE FOR ACTION": 0, "MAXIMUM PAUSE FOR ACTION": 0, "PAUSE WHEN CONSIDERING TRADE": 0}
NO_OFFERS = dict(QUICK, **{"PROPOSE TRADE PROBABILITY": 0, "ESTATORY TRADE PROBABILITY": 0,
                           "PROPOSE ESTATORY GIVE AWAY PROBABILITY": 0})


# The control bar: Menu, Trade, Build, the buy button's place (the first
# choice of a prompt), the main button (roll, done), the decline's place,
# Mortgage (the third choice of a prompt), Unmortgage and Status.
MENU_BUTTON = (40, 469)
TRADE_BUTTON = (101, 469)
BUILD_BUTTON = (200, 469)
BUY = (300, 462)
MAIN = (412, 462)
DECLINE = (480, 462)
MORTGAGE = (515, 462)
UNMORTGAGE = (620, 469)
STATUS_BUTTON = (760, 470)
REJECT = (399, 434)  # the bar's answer to an offer, over the trade screen

# The lot number 0-27 of each ownable square in board order, and where each
# lot's card sits in the bar's deed strip (stacks of three a little apart).
OWNABLE = (1, 3, 5, 6, 8, 9, 11, 12, 13, 14, 15, 16, 18, 19, 21, 23, 24, 25, 26, 27, 28, 29, 31, 32, 34, 35, 37, 39)
STRIP_GRID = (11, 9, 2, 14, 13, 12, 17, 8, 16, 15, 0, 20, 19, 18, 23, 22, 21, 5, 26, 25, 6, 24, 29, 28, 27, 3, 32, 30)


def card_rect(lot):
    g = STRIP_GRID[lot]
    r = g % 3
    left = 28 + 54 * (g // 3) - 5 * r if g <= 17 else 482 + 54 * ((g - 18) // 3) + 5 * r
    top = 495 + 10 * r
    return left, top, left + 34, 537 + 10 * r


def card_point(square):
    """A point of the square's card in the deed strip that no other card covers."""
    lot = OWNABLE.index(square)
    others = [card_rect(k) for k in range(28) if k != lot]
    left, top, right, bottom = card_rect(lot)
    for y in range(top + 2, bottom - 1, 2):
        for x in range(left + 2, right - 1, 2):
            if not any(l <= x < r and t <= y < b for l, t, r, b in others):
                return x, y
    return left + 17, top + 3


def near(rgb, want, slack=12):
    return all(abs(a - b) <= slack for a, b in zip(rgb, want))


class Bar:
    """The bar's colours read off a front (front_steps.Front)."""
    def __init__(self, front):
        self.front = front

    def green(self, x, y):
        return self.front.green(x, y)

    def red(self, x, y):
        return self.front.red(x, y)

    def blue(self, x, y):
        r, g, b = self.front.pixel(x, y)
        return b > r + 40 and b > g + 20

    def lit(self, x, y):
        return self.front.colourful(x, y)

    def offer(self):
        """A lot offered: Buy and Auction."""
        return self.red(*DECLINE) and self.green(*BUY)

    def lone_prompt(self):
        """A prompt without a main button (income tax, a fine): its first choice at the buy button's place."""
        return self.green(*BUY) and not self.red(*DECLINE) and not self.lit(*MAIN)

    def raising_cash(self):
        """The person short of cash: Sell and Mortgage offered, no main button and no Buy."""
        return self.blue(*MORTGAGE) and not (self.lit(*MAIN) or self.green(*MAIN)) and not self.green(*BUY)


def raise_cash(front, points, button=MORTGAGE):
    """Short of cash: the bar's Mortgage (or Sell, at the buy button's place), a click on each point of the
    deed strip, then Done."""
    front.click(*button)
    time.sleep(0.5)
    for x, y in points:
        front.click(x, y)
    time.sleep(0.5)
    front.click(*MAIN)
    front.park_pointer()
    time.sleep(1)


# The status panel: its page tabs, and the colours its pages are told apart
# by: the panel's slate, the properties page's plate, the bank pages' wells.
STATUS_TABS = {"players": (92, 530), "properties": (184, 530), "bank": (275, 530)}
STATUS_GROUND, STATUS_PLATE, STATUS_WELL = (0x16, 0x1B, 0x23), (0x20, 0x27, 0x33), (0x10, 0x14, 0x1A)


STATUS_BRASS = (0xBD, 0x92, 0x3A)


def panel_shown(front):
    """The calculator's frame on every page: two brass lines with the slate between (a dark board is no
    panel, nor is a seat's plate that reaches where the slate is)."""
    return (near(front.pixel(402, 100), STATUS_BRASS) and near(front.pixel(403, 100), STATUS_GROUND)
            and near(front.pixel(404, 100), STATUS_BRASS))


def first_plate_shown(front):
    """The first plate's frame in its seat's colour at the left of the players page."""
    rgb = front.pixel(4, 330)
    return max(rgb) - min(rgb) > 100


def properties_shown(front):
    return near(front.pixel(10, 440), STATUS_PLATE)


def bank_shown(front):
    """The well under the buildings page's totals."""
    return near(front.pixel(30, 250), STATUS_WELL, 6)


# The auction: a plate group for every seat, centred in equal gaps (four
# seats at most), each with its bid plate and under it a strip of seven bid
# buttons, +500 on the left to +1 on the right.
BID_STEPS = (500, 100, 50, 20, 10, 5, 1)


def auction_centres(seats):
    width = 201
    gap = (800 - seats * width) // (seats + 1)
    return [gap + i * (width + gap) + width // 2 for i in range(seats)]


def bid_point(centre, step):
    return centre + 18 * BID_STEPS.index(step) - 54, 493


def brown(front, x, y):
    r, g, b = front.pixel(x, y)
    return r > g + 10 and g > b and r > 60


def auction_shown(front, seats):
    """The hall's wooden floor, and green bid buttons on their brass strip under a plate."""
    return brown(front, 300, 420) and any(
        front.green(c - 61, 481) and front.green(c - 47, 481) and brown(front, c - 54, 476)
        for c in auction_centres(seats))


def bid_plate(front, centre):
    """The inside of a seat's bid plate, its number (the auctioneer's desk, when it comes in, reaches down to
    the plates' top edge on the right)."""
    return image(front, centre - 50, 452, 100, 16)


def bid(front, centre, step, shown, seconds=20):
    """A click on a bid button (the seat's plate group at the centre, the step's button) till the seat's bid
    plate shows another bid, while shown() holds; whether it did. The plate is read once at rest (the
    plates fade in with the screen), so that only a bid changes it."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and shown():
        before = bid_plate(front, centre)
        time.sleep(0.3)
        if bid_plate(front, centre) != before:
            continue
        front.click(*bid_point(centre, step))
        front.park_pointer()
        if pause_until(lambda: bid_plate(front, centre) != before, 1.5):
            return True
    return False


# Pictures: a window's picture kept as PNG and read back (only the form shot() writes: RGB, filter 0).
def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = 1 + 3 * width
    return width, height, [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]


def differing(actual, golden, region, slack=40):
    """The fraction of the region's pixels whose colour differs by more than slack in a channel."""
    x0, y0, w, h = region
    _, _, a_rows = actual
    _, _, g_rows = golden
    differ = 0
    for y in range(y0, y0 + h):
        a, g = a_rows[y], g_rows[y]
        for x in range(x0 * 3, (x0 + w) * 3, 3):
            if abs(a[x] - g[x]) > slack or abs(a[x + 1] - g[x + 1]) > slack or abs(a[x + 2] - g[x + 2]) > slack:
                differ += 1
    return differ / (w * h)


def compare_with_golden(shot_path, golden_path, regions, tolerance):
    """None when every region of the shot matches the golden's within the tolerance (a fraction of differing
    pixels), else what differs; ESTATORY_UPDATE_GOLDEN=1 writes the shot as the golden."""
    if os.environ.get("ESTATORY_UPDATE_GOLDEN") == "1":
        os.makedirs(os.path.dirname(golden_path), exist_ok=True)
        with open(shot_path, "rb") as src, open(golden_path, "wb") as dst:
            dst.write(src.read())
        return None
    if not os.path.isfile(golden_path):
        return f"no golden {golden_path}"
    actual, golden = read_png(shot_path), read_png(golden_path)
    for region in regions:
        share = differing(actual, golden, region)
        if share > tolerance:
            return f"{share:.1%} of the region {region} differs (at most {tolerance:.0%})"
    return None


def logged(front, pattern, since=0):
    """The last match of the pattern in the game's log after line since, or None."""
    for line in reversed(front.lines[since:]):
        match = re.search(pattern, line)
        if match:
            return match
    return None


def wait_log(front, pattern, what, since=0, seconds=30):
    front.wait_for(lambda: logged(front, pattern, since), what, seconds=seconds)
    return logged(front, pattern, since)


def position(front):
    """The last position the log tells at a turn's start: (the seat whose turn it is, {seat: (square, cash)},
    {square: (owner, level, mortgaged)})."""
    match = logged(front, r"the position at seat (\d+)'s turn: seats(.*); lots(.*)")
    if not match:
        return None
    seats = {int(s): (int(q), int(c)) for s, q, c in re.findall(r" (\d+)@(\d+)\$(-?\d+)", match.group(2))}
    lots = {int(q): (int(o), int(l), m == "m") for q, o, l, m in re.findall(r" (\d+):(\d+)/(\d+)(m?)", match.group(3))}
    return int(match.group(1)), seats, lots


def history(front):
    """The account history the game keeps in its folder: (seat, text) of every record (1008 bytes: the seat and
    the turn little-endian, then 500 UTF-16 units)."""
    path = os.path.join(os.readlink(f"/proc/{front.proc.pid}/cwd"), "acchist.txt")
    with open(path, "rb") as f:
        data = f.read()
    lines = []
    for at in range(0, len(data) - 1007, 1008):
        seat = struct.unpack("<I", data[at:at + 4])[0]
        text = data[at + 8:at + 1008].decode("utf-16-le").split("\0", 1)[0]
        lines.append((seat, text))
    return lines


def turns(front):
    """The turns the game's log has told."""
    return sum(1 for line in front.lines if "the turn of " in line)


def play_turns(front, person, count, seconds=300):
    """Plays on with Space (the bar's main button: a roll, a purchase, the turn's end) till the log tells count
    more turns; another seat's offer to the person is answered by the one step for it. The seconds only end
    a hang."""
    until = turns(front) + count
    deadline = time.monotonic() + seconds
    while turns(front) < until:
        if front.proc.poll() is not None or time.monotonic() > deadline:
            front.fail(f"{count} turns were not played (the log told {turns(front) - until + count})", "no-turns")
        if trade_steps.trade_open(front) or trade_steps.offer_shown(front, person):
            trade_steps.answer_offer(front, person)
            continue
        front.press("space")
        time.sleep(0.4)


def pause_until(test, seconds, step=0.1):
    """Waits for the test up to the seconds; whether it passed."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if test():
            return True
        time.sleep(step)
    return test()


# The trade screen: the partner list's first row, the holdings' origins (the
# person's left, the partner's right), the offers' panels, the person's cash
# icon, the keypad it opens (+100, accept), Propose, and the plate of the
# cash the person offers.
FIRST_PARTNER, HOLDINGS, OFFERS = trade_steps.FIRST_PARTNER, trade_steps.HOLDINGS, trade_steps.OFFERS
PERSON_CASH = trade_steps.CASH["person"]
KEYPAD_100, KEYPAD_ACCEPT = trade_steps.KEYPAD[100], trade_steps.KEYPAD_ACCEPT
PROPOSE = trade_steps.PROPOSE
OFFERED_CASH_PLATE = trade_steps.OFFERED_CASH_PLATE["person"]


def image(front, x, y, w, h):
    return front.window.get_image(x, y, w, h, 0x2, 0xFFFFFFFF).data


def paper(front, x, y):
    """A deed card's paper."""
    return min(front.pixel(x, y)) > 190


def trade_shown(front):
    """The brass frame of the trade screen's title, both ends."""
    return front.lit(262, 40) and front.lit(537, 40) and not front.colourful(400, 40)


def partner_list_shown(front):
    """The list's brass frame, both sides, over the offers."""
    return trade_shown(front) and front.lit(307, 350) and front.lit(492, 350)


def deed_in(front, area):
    x, y, w, h = area
    return any(paper(front, px, py) for px in range(x, x + w, 6) for py in range(y, y + h, 6))


TradeInterrupted, others_opened, trade_open = trade_steps.Interrupted, trade_steps.others_opened, trade_steps.trade_open


def until(front, person, test, what, since, seconds=10):
    """Waits for the test while no computer player's trade opened after line since (else TradeInterrupted);
    without what, false when the test did not pass in time; with it, the test ends there."""
    return trade_steps.Trade(front, person, since).until(test, what, seconds)


# The in-game menu: its main page's buttons, the slot list's rows and OK,
# the quit box's Yes, the page tabs, and the help page's quick help and the
# quick help's page arrows.
MENU_MAIN = {"load": (400, 211), "save": (400, 278), "quit": (400, 345), "resume": (400, 432)}
LIST_OK = (515, 440)
QUIT_YES = (330, 200)
OPTIONS_TAB, HELP_TAB = (270, 525), (720, 520)
QUICK_HELP = (401, 211)
NEXT_PAGE, PREVIOUS_PAGE = (690, 467), (150, 467)


def menu_shown(front):
    """The main page's Quit button: its brass edge and red face."""
    return front.lit(296, 345) and front.lit(400, 330)


def list_shown(front):
    """The slot list's frame: brass at its left edge."""
    return front.lit(72, 300)


def row_y(slot):
    """The middle of the slot list's row of a slot 1-5."""
    return 112 + 68 * (slot - 1) + 17


def open_menu(front):
    """The bar's Menu button. Right after a load the game may still be bringing its screens up (slow under
    the sanitizers): a click that opened nothing is given again."""
    front.wait_for(lambda: not menu_shown(front), "the board before the menu")
    for _ in range(3):
        front.click(*MENU_BUTTON)
        if pause_until(lambda: menu_shown(front) or front.proc.poll() is not None, 8, 0.2):
            break
    front.wait_for(lambda: menu_shown(front), "the in-game menu")
    time.sleep(0.3)


def end_through_credits(front, end, shot=None):
    """After a confirmed quit the credits show, and the end (a click or a key on them) ends the program with
    exit code 0, else the test ends there."""
    time.sleep(1.0)
    (shot or front.shot)("credits")
    if front.proc.poll() is not None:
        front.finish("the program ended before the credits were seen")
    end()
    try:
        code = front.proc.wait(timeout=10)
    except Exception:
        front.finish(f"the game still runs after the credits: {front.lines[-5:]}")
    front.finish()
    if code != 0:
        sys.exit(f"the program ended with exit code {code}")


def quit_through_credits(front, shot=None):
    """The menu's Quit and the quit box's Yes, then the credits and a click on them (end_through_credits)."""
    open_menu(front)
    front.click(*MENU_MAIN["quit"])
    time.sleep(0.5)
    (shot or front.shot)("quit-asked")
    front.click(*QUIT_YES)
    end_through_credits(front, lambda: front.click(400, 300), shot)
