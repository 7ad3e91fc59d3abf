"""The trade screen driven with the mouse in a game's window: where its parts
are, how a test tells them apart, and the steps of making an offer."""
import time

# The control bar's Trade button, and its answers to an offer over the trade screen.
TRADE_BUTTON = (101, 469)
REVIEW_REJECT = (399, 434)
REVIEW_ACCEPT = (523, 434)
CANCEL = (356, 435)  # the trade screen's Cancel, beside Propose
# The partner list's first row (its token box), and by side (the proposer,
# "person", left; the partner right): the holdings' origins, the offers'
# panels, the cash icons, how far right the keypad an icon opens lies, and
# the plates of the cash offered. The keypad on the left: its amounts and
# accept. Propose.
FIRST_PARTNER = (458, 275)
HOLDINGS = {"person": (0, 225), "partner": (600, 225)}
OFFERS = {"person": (212, 280, 176, 110), "partner": (412, 280, 176, 110)}
CASH = {"person": (35, 410), "partner": (635, 410)}
KEYPAD_SIDE = {"person": 0, "partner": 600}
OFFERED_CASH_PLATE = {"person": (210, 391, 50, 11), "partner": (410, 391, 50, 11)}
KEYPAD = {100: (48, 350), 10: (123, 350)}
KEYPAD_ACCEPT = (36, 375)
PROPOSE = (252, 435)
# The help panel's deal buttons (drawn when the house rules allow deals), and
# the deal picker's OK in the panel at the right.
DEAL_BUTTONS = {"future rent": (54, 208), "immunity": (151, 208)}
PICKER_OK = (700, 198)


def deed_slots(origin):
    """A point on the paper of each deed slot's card in a holdings area (below the colour band): three rows
    of a column a little apart, five columns on the first line and the rest on the second."""
    ox, oy = origin
    for slot in range(33):
        column, row = divmod(slot, 3)
        if slot < 15:
            x, y = 11 + 27 * column + 3 * row, 40 + 10 * row
        else:
            x, y = 11 + 27 * (column - 5) + 3 * row, 105 + 10 * row
        yield ox + x + 18, oy + y + 30


class Interrupted(Exception):
    """A computer player's offer came first: the host shows it, and the person's offer is gone."""


def others_opened(front, person, since):
    """A trade of another seat than the person's opened after line since of the log."""
    return any(line.endswith(" opens a trade") and not line.endswith(f" {person} opens a trade")
               for line in front.lines[since:])


def opener(front):
    """The log's last line of a trade opened, or an empty one."""
    return next((line for line in reversed(front.lines) if line.endswith(" opens a trade")), "")


def trade_open(front):
    """A trade opened and not yet closed, as the log tells."""
    marks = [line for line in front.lines if line.endswith(" opens a trade") or "the trade closes: " in line]
    return bool(marks) and marks[-1].endswith(" opens a trade")


def asked_to_answer(front, person):
    """The log's last mark of a trade asks the person to answer the trade open now (an offer, a counter-offer)."""
    asked = f"{person} is asked to answer a trade"
    for line in reversed(front.lines):
        if line.endswith(asked):
            return True
        if line.endswith(" opens a trade") or "the trade closes: " in line:
            return False
    return False


def offer_shown(front, person):
    """The game shows the person an offer to answer: the trade screen with the bar's answers over it."""
    return asked_to_answer(front, person) and Trade(front).shown() and front.colourful(*REVIEW_REJECT)


def answer_offer(front, person, accept=False, seconds=120):
    """The one step for another seat's trade that comes while the person plays: the game shows an offer to
    the person on the trade screen (at once, or once what the person is doing ends), and the bar's Reject
    (Accept with accept) answers it, till the log tells the trade closed or asks the person again (a
    counter-offer: answered the same way). A trade that is no offer to the person (between computer players)
    is waited out. The person's own offer still being made on the screen is cancelled, as the person leaves
    it for the offer that came. The seconds only end a hang. Whether the person answered an offer."""
    answered = False
    deadline = time.monotonic() + seconds
    own_since = None
    while front.proc.poll() is None:
        if not trade_open(front) and not offer_shown(front, person):
            return answered
        if time.monotonic() > deadline:
            front.fail("the trade that came was neither shown to the person nor closed", "offer-not-shown")
        if offer_shown(front, person):
            front.shot("offer-received")
            since = len(front.lines)
            front.click(*(REVIEW_ACCEPT if accept else REVIEW_REJECT))
            front.park_pointer()
            Trade(front).until(lambda: any("the trade closes: " in line or line.endswith(" opens a trade") or
                                           line.endswith(f"{person} is asked to answer a trade")
                                           for line in front.lines[since:]), "the close of the answered trade", 30)
            answered = True
            own_since = None
        elif (Trade(front).shown() and front.lit(*CANCEL) and not asked_to_answer(front, person) and
              not opener(front).endswith(f" {person} opens a trade")):
            # Propose and Cancel lit while another seat's trade is open: the person's own offer, unsent.
            own_since = own_since or time.monotonic()
            if time.monotonic() - own_since > 2:
                front.click(*CANCEL)
                front.park_pointer()
                own_since = None
        else:
            own_since = None
        time.sleep(0.1)
    return answered


class Trade:
    """The trade screen of one front (front_steps.Front). until(test, what, seconds) waits for a test: without
    what, false when it did not pass in time, else the test ends when it does not. With a person and a log
    line since, a trade another seat opened after that line gives the wait up (Interrupted)."""

    def __init__(self, front, person=None, since=0):
        self.front = front
        self.person = person
        self.since = since

    def until(self, test, what, seconds=10):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and self.front.proc.poll() is None:
            if self.person is not None and others_opened(self.front, self.person, self.since):
                raise Interrupted
            if test():
                return True
            time.sleep(0.05)
        if not what:
            return False
        self.front.shot("failed")
        self.front.finish(f"{self.front.name}: {what} did not come: {self.front.lines[-5:]}")

    def light(self, x, y):
        """A deed card's paper."""
        return min(self.front.pixel(x, y)) > 190

    def image(self, x, y, w, h):
        return self.front.window.get_image(x, y, w, h, 0x2, 0xFFFFFFFF).data

    def shown(self):
        """The brass frame of the screen's title, both ends."""
        return self.front.lit(262, 40) and self.front.lit(537, 40) and not self.front.colourful(400, 40)

    def partner_list_shown(self):
        """The list's brass frame, both sides, over the offers."""
        return self.shown() and self.front.lit(307, 350) and self.front.lit(492, 350)

    def deeds_held(self, side):
        return any(self.light(x, y) for x, y in deed_slots(HOLDINGS[side]))

    def deed_in(self, area):
        x, y, w, h = area
        return any(self.light(px, py) for px in range(x, x + w, 6) for py in range(y, y + h, 6))

    def picker_shown(self):
        """The deal picker's OK button, light on the dark panel."""
        return self.shown() and min(self.front.pixel(*PICKER_OK)) > 150

    def start_deal(self, kind):
        """The help panel's button of the deal kind, till its picker opens; then the picker's OK, till it closes."""
        self.front.click(*DEAL_BUTTONS[kind])
        self.front.park_pointer()
        self.until(self.picker_shown, f"the {kind} picker the drawn button opens")
        self.front.shot(f"{kind.replace(' ', '-')}-picker")
        self.front.click(*PICKER_OK)
        self.front.park_pointer()
        self.until(lambda: not self.picker_shown(), f"the {kind} picker's close")

    def open(self):
        """The bar's Trade button."""
        self.front.click(*TRADE_BUTTON)
        self.front.park_pointer()

    def offer_deed(self, side):
        """A click on a deed of the side's holdings, till the side's offer shows a deed."""
        for x, y in deed_slots(HOLDINGS[side]):
            if not self.light(x, y):
                continue
            self.front.click(x, y)
            self.front.park_pointer()
            if self.until(lambda: self.deed_in(OFFERS[side]), None, seconds=2):
                time.sleep(0.3)  # the deed's slide ends
                return
        self.front.shot(f"no-{side}-deed")
        self.front.finish(f"{self.front.name}: no deed of the {side}'s holdings went into the offer")

    def offer_cash(self, amount, side="person"):
        """The side's cash icon, the keypad's key of the amount and its accept, till the side's plate shows it."""
        place = OFFERED_CASH_PLATE[side]
        plate = self.image(*place)
        dx = KEYPAD_SIDE[side]
        self.front.click(*CASH[side])
        time.sleep(0.5)
        self.front.click(KEYPAD[amount][0] + dx, KEYPAD[amount][1])
        time.sleep(0.3)
        self.front.shot("keypad")
        self.front.click(KEYPAD_ACCEPT[0] + dx, KEYPAD_ACCEPT[1])
        self.front.park_pointer()
        self.until(lambda: self.image(*place) != plate, "the offered cash's plate")
        time.sleep(0.5)

    def propose(self, proposer, since):
        """Propose, till the log tells the proposer's trade opened after line since; the line's index."""
        # The host takes a proposal only at a decision; the roll waits, so the first click counts.
        opened = f" {proposer} opens a trade"
        lines = self.front.lines
        for _ in range(3):
            self.front.click(*PROPOSE)
            self.front.park_pointer()
            if self.until(lambda: any(line.endswith(opened) for line in lines[since:]), None, seconds=5):
                return next(i for i in range(since, len(lines)) if lines[i].endswith(opened))
        self.front.shot("not-proposed")
        self.front.finish(f"{self.front.name}: the host did not open the trade of {proposer}: {lines[-5:]}")
