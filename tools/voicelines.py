#!/usr/bin/env python3
"""Writes the voice script and the game's voice tables from one description.

    tools/voicelines.py            rewrites content/voices/lines.tsv and
                                   game/scene/UDVOICETABLE.cpp

The host's lines and the tokens' lines are our own wording, written below.
Each host line is a run of clips (its variants); each token has one block of
clips, laid out event by event; every clip of a run is one spoken line of the
script. The game's tables and the script come from here together, so they
always agree (a test checks that they do).
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

TOKENS = ["Anvil", "Lantern", "Kite", "Teapot", "Compass", "Acorn",
          "Bicycle", "Violin", "Rocket", "Owl", "Lighthouse"]

# Each token's block of clips, first and last.
BLOCKS = [(0, 160), (173, 334), (347, 504), (517, 674), (687, 842), (855, 1009),
          (1022, 1183), (1196, 1359), (1372, 1528), (1541, 1700), (1713, 1872)]

# Runs fixed in advance: token -> {event: (first, count)}.
FIXED = {
    0: {0: (66, 7), 1: (0, 2), 6: (155, 5), 14: (0, 0), 70: (54, 6), 72: (92, 7)},
    1: {0: (238, 7), 1: (173, 2), 6: (329, 5), 14: (285, 2), 70: (225, 7), 72: (265, 8)},
    2: {0: (408, 10), 1: (347, 2), 6: (501, 3), 14: (442, 2), 70: (395, 7), 72: (437, 5)},
    10: {0: (1777, 8), 1: (1713, 2), 6: (1869, 4), 14: (1824, 2), 70: (1765, 6), 72: (1804, 8)},
}

# How each token talks: an exclamation and a word for itself.
QUIRKS = [
    ("Clang!", "this old anvil"), ("Shine on!", "this little lantern"), ("Whee!", "a kite like me"),
    ("Splendid!", "a proper teapot"), ("Due north!", "your compass"), ("Nuts!", "a small acorn"),
    ("Ding ding!", "this bicycle"), ("Bravo!", "a fine violin"), ("Blast off!", "this rocket"),
    ("Hoo hoo!", "a wise old owl"), ("Steady now.", "the lighthouse"),
]

# Token events: (event, wanted count, lines). "{x}" is the token's
# exclamation, "{me}" its word for itself.
TOKEN_EVENTS = [
    (0, 7, ["{x} Let's play.", "Good to be on the board.", "Here we go again.", "Plenty of streets to see.",
            "I like the look of this game.", "Roll well, everyone.", "What a lovely board.", "Ready when you are.",
            "Another fine day for trading.", "Who wants to make a deal?"]),
    (1, 2, ["{x}", "Hmm."]),
    (6, 5, ["{x} My first roll!", "Time for {me} to get moving.", "Off the start line I go.",
            "Let's see where I end up.", "First roll, big dreams."]),
    (7, 4, ["Nearly round the board.", "The dear streets are close now.", "Home stretch for {me}.",
            "Almost back to the start."]),
    (8, 4, ["My turn, at last.", "{x} Let me roll.", "Come on, dice.", "Watch {me} go."]),
    (14, 2, ["Shall we talk business?", "I have an offer for you."]),
    (27, 3, ["A hotel! That will cost me.", "Hotel rent. Ouch.", "{x} A whole hotel to pay for."]),
    (29, 3, ["That rent will ruin me!", "{x} I can hardly pay that.", "This is the end of {me}."]),
    (30, 3, ["Four houses. My wallet weeps.", "So many houses, so much rent.", "{x} Four houses!"]),
    (31, 3, ["Double salary! {x}", "Right on the start square. Lovely.", "Paid twice. I like that."]),
    (32, 3, ["Houses mean rent. I'll pay.", "Built up, is it? Fine.", "{x} More rent than I hoped."]),
    (33, 3, ["Mortgaged. I stay for free.", "No rent here today. {x}", "A free stop. How nice."]),
    (34, 3, ["That rent really hurts.", "{x} That is a big bill.", "Half my money, gone."]),
    (35, 3, ["The whole set. Double rent.", "They own the lot. I pay double.", "{x} A full set against me."]),
    (36, 3, ["Home sweet home.", "My own street. {x}", "Back on my own land."]),
    (37, 3, ["A grand street, and for sale.", "{x} The priciest corner of town.", "Now that is a fine address."]),
    (38, 3, ["Off to jail with {me}.", "{x} Locked up again.", "I'll be good, I promise."]),
    (39, 3, ["Jail is the safest place now.", "A rest in jail suits {me}.", "{x} Lock me up, the rents are fierce."]),
    (40, 3, ["A quarter of my money. Hmm.", "{x} That rent stings.", "A hefty bill, that."]),
    (41, 3, ["The pot! {x}", "Free money on the parking square.", "I'll take that pot, thank you."]),
    (43, 3, ["Tax, and I'm nearly broke.", "{x} I can barely pay the tax.", "Tax again. Poor {me}."]),
    (44, 3, ["Tax time. I can afford it.", "{x} The taxman calls.", "Pay the tax and move on."]),
    (45, 3, ["Luxury tax. Really?", "{x} Taxed for my fine taste.", "A luxury? Me?"]),
    (46, 3, ["A dear street, and no owner.", "{x} Costly, but tempting.", "Should {me} buy this one?"]),
    (47, 3, ["A tenth of my money. Fair enough.", "{x} I'll pay that.", "Not cheap, not ruinous."]),
    (48, 3, ["Just visiting. Chin up in there!", "{x} Hello to the prisoner.", "Only visiting, thank goodness."]),
    (49, 3, ["Nobody in jail. Quiet today.", "{x} Just passing by.", "An empty cell. Good."]),
    (50, 3, ["A small rent. No trouble.", "{x} Here you are.", "I can spare that."]),
    (51, 3, ["Free parking. A nice rest.", "{x} A free stop.", "Nothing here but a place to park."]),
    (52, 3, ["One more railway and I have them all.", "{x} The last line is mine to take.",
             "Four railways. Imagine that."]),
    (53, 3, ["A railway for sale.", "{x} Trains make money.", "All aboard for {me}."]),
    (54, 3, ["Hardly any rent at all.", "{x} Pocket change.", "That I can pay with a smile."]),
    (55, 3, ["The other works is mine. This one too?", "{x} Both works would be grand.",
             "Power and water, together."]),
    (56, 3, ["A works for sale.", "{x} Steady money, that.", "Worth a thought."]),
    (57, 3, ["Bought the grandest street. {x}", "A fine address for {me}.", "Top of the town, and it's mine."]),
    (58, 3, ["Bought it. {x}", "Mine now. A good street.", "A smart purchase."]),
    (59, 3, ["Mine! {x}", "A sound buy.", "That one suits me."]),
    (60, 3, ["Cheap and cheerful. Bought!", "{x} A modest start.", "Every empire starts small."]),
    (61, 3, ["No thank you.", "{x} Not for me.", "I'll let that one go."]),
    (67, 3, ["I'm out. Goodbye, everyone.", "{x} That's the end of {me}.", "Bankrupt. Farewell."]),
    (68, 3, ["Out of money, out of the game.", "{x} I'll be back.", "Well played, all."]),
    (70, 6, ["I won! {x}", "Victory for {me}!", "Round again, the winner's lap!", "Champion of the board!",
             "What a game. I won!", "Look at {me} go!", "Nobody beats me today.", "Hooray for me!"]),
    # Asked on landing on a lot nobody owns, before the choice to buy, and
    # after buying a railway or works: words that fit either.
    (71, 5, ["Now, this one is interesting. {x}", "What a spot.", "A place worth knowing.",
             "This one could pay, in time.", "Well, well. Look where {me} stands."]),
    (72, 7, ["{x} Good game.", "What a game that was.", "Thanks for playing.", "Better luck next time.",
             "I had fun.", "Let's play again.", "Until the next game.", "Well, well, well."]),
]
# Events in the table that the game never asks for; they fill what is left of
# a block.
SPARE_EVENTS = [2, 3, 4, 5, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 42,
                62, 63, 64, 65, 66, 69]
SPARE_LINES = ["{x}", "Hmm, let me think.", "Interesting.", "Well now.", "Oh dear.", "Fancy that.",
               "Is that so?", "Right then.", "Not bad.", "Oh my."]

# Host lines: (first clip, count) for lines 0-132.
HOST_ROWS = [
    (1885, 1), (1886, 1), (1887, 1), (1888, 5), (1893, 5), (1898, 1), (1899, 2), (1901, 1), (1902, 1), (1903, 2),
    (1905, 1), (1906, 1), (1907, 1), (1908, 1), (1909, 1), (1910, 10), (1920, 1), (1921, 4), (1925, 6), (1931, 5),
    (1936, 5), (1941, 5), (1946, 5), (1951, 5), (1956, 5), (1961, 5), (1966, 5), (1971, 5), (1976, 5), (1981, 10),
    (1991, 3), (1994, 3), (1997, 3), (2000, 4), (2004, 3), (2007, 3), (2010, 4), (2014, 3), (2017, 3), (2020, 3),
    (2023, 4), (2027, 9), (2037, 3), (2040, 3), (2043, 3), (2046, 3), (2049, 3), (2052, 3), (2055, 5), (2060, 5),
    (2065, 16), (2081, 16), (2097, 3), (2100, 3), (2103, 3), (2106, 3), (2109, 3), (2112, 3), (2115, 11), (2126, 3),
    (2130, 3), (2133, 3), (2136, 3), (2139, 3), (2142, 3), (2145, 11), (2156, 1), (2157, 1), (2158, 1), (2160, 3),
    (2163, 3), (2166, 3), (2169, 3), (2172, 3), (2175, 3), (2178, 3), (2181, 3), (2184, 1), (2185, 1), (2186, 1),
    (2187, 1), (2188, 3), (2191, 3), (2194, 1), (2195, 3), (2198, 5), (2203, 3), (2206, 1), (2207, 1), (2208, 3),
    (2211, 1), (2212, 2), (2214, 1), (2215, 1), (2216, 3), (2219, 3), (2222, 3), (2225, 3), (2228, 3), (2231, 4),
    (2235, 3), (2238, 3), (2241, 5), (2246, 6), (2252, 6), (2258, 15), (2273, 7), (2280, 6), (2286, 5), (2291, 5),
    (2296, 5), (2301, 5), (2306, 5), (2311, 5), (2316, 5), (2321, 5), (2329, 1), (2330, 3), (2333, 2), (2335, 10),
    (2345, 7), (2352, 7), (2359, 5), (2364, 4), (2368, 3), (2371, 5), (2376, 5), (2381, 5), (2386, 5), (2391, 5),
    (2396, 5), (2401, 5), (2406, 2),
]

def article(word):
    """The indefinite article before a spoken number."""
    return "an" if word[0] in "aeiou" else "a"


DICE = ["two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve"]

# What the host says, by line; a line without wording of its own takes the
# general remarks. Lines 50 and 51 read the drawn card: the data builder makes
# them from the cards' own texts (content/cards_en.tsv), so they are not here.
CARD_LINES = (50, 51)
HOST_TEXT = {
    0: ["Welcome."],
    15: ["Good move.", "Nicely done.", "Well played.", "Interesting choice.", "Bold.", "Clever.",
         "I like it.", "Very good.", "Now we're talking.", "A fine idea."],
    29: ["Your turn.", "Over to you.", "Roll the dice.", "Let's see your roll.", "You're up.",
         "Next player, please.", "Go ahead and roll.", "The dice are yours.", "Your move.", "Let's go."],
    41: ["Would you like to buy it?", "It's for sale. Buy it?", "Nobody owns this one. Interested?",
         "Buy it, or let it go to auction?", "A chance to buy. What do you say?", "Care to make it yours?",
         "The bank will sell it to you.", "Buy or pass?", "This one could be yours."],
    42: ["A cheap street, and a start.", "Bought. Every empire starts small.", "A modest purchase."],
    43: ["A sound investment.", "Bought. Good choice.", "That one earns well."],
    44: ["A smart buy.", "Bought. The rents here are handsome.", "A fine street to own."],
    45: ["The grandest streets in town!", "Bought. Very upmarket.", "An address to envy."],
    46: ["A railway! Trains pay.", "Bought a railway line.", "All aboard the money train."],
    47: ["A works. Steady income.", "Bought a works.", "Power to you."],
    48: ["Draw a Lucky Draw card.", "A Lucky Draw. Good luck.", "Take a Lucky Draw card."],
    49: ["Draw from the Neighbourhood Fund.", "A Neighbourhood Fund card.", "Let's see what the Fund holds."],
    52: ["Just visiting.", "Only visiting the jail.", "Wave to the cells as you pass."],
    53: ["Free parking. Take a rest.", "A free stop.", "Park here for nothing."],
    54: ["Free parking! The pot is yours!", "You win the parking pot!", "Collect the pot!"],
    55: ["Go to jail!", "Straight to jail. Do not collect your salary.", "Off to jail with you."],
    56: ["Out of jail.", "Free at last.", "Back on the streets."],
    57: ["Roll for doubles, or pay your way out.", "Try for doubles?", "Pay the fine or roll?"],
    # Played on passing Start and on landing on it without double salary.
    58: ["Start. Collect your salary.", "Collect your salary.", "Round the board again. Here's your pay.",
         "Salary time.", "The bank pays you.", "Another lap, another salary.", "Pay day!",
         "Back round to Start. Collect.", "Money from the bank.", "Your salary, as promised.", "Round you go."],
    59: ["Right on Start. Double salary!", "Double pay for landing on Start!", "Bang on Start. Twice the money!"],
    60: ["Luxury tax. Pay up.", "A tax on the finer things.", "Luxury tax, I'm afraid."],
    # The sum is the house rules': the line names none.
    61: ["Income tax. Pay what the house rules ask.", "Income tax is due.",
          "The taxman wants his share."],
    # The auction: its opening, a bid by each token (played as clip 2145 +
    # token), the countdown, the close with a bid, and a lot sold (its
    # second variant, clip 2161, is also played when a house or hotel is sold).
    62: ["Welcome to the auction!", "Gather round for the auction.", "The auction begins."],
    63: ["Who will start the bidding?", "Let's hear an opening bid.", "Bids, please."],
    64: ["The bidding is open.", "Bidding starts now.", "Place your bids now."],
    65: [f"The {t.lower()} bids!" for t in TOKENS],
    66: ["Going once."],
    67: ["Going twice."],
    68: ["Going, going, gone!"],
    69: ["Sold! The lot has a new owner.", "Sold, to the highest bidder!", "Sold! A fine buy."],
    70: ["Choose a lot to mortgage.", "Pick a lot to mortgage.", "Which lot goes to the bank?"],
    71: ["Choose a lot to free from its mortgage.", "Pick a lot to pay off.", "Which mortgage will you lift?"],
    72: ["Choose where to build.", "Pick a lot for a house.", "Where shall we build?"],
    73: ["Choose a building to sell.", "Pick a house to sell.", "What will you sell?"],
    74: ["A whole colour group! Now you can build.", "The full set is yours!", "You own the whole group!"],
    75: ["Your first house! Congratulations."],
    # The trade screen: a partner is set, both sides must give, choose a
    # partner, the answer, and an offer waiting for an answer.
    81: ["Put together your offer to the other player.", "What will you give, and what do you want?",
         "Make your offer to the other player."],
    82: ["Both sides must give something.", "Each player has to give something.",
         "Add something from each side."],
    84: ["Choose a player to trade with.", "Who would you like to trade with?", "Pick your trading partner."],
    85: ["Trade accepted!", "It's a deal!", "Done and done!", "Shake on it. Deal!", "Accepted."],
    86: ["Trade rejected.", "No deal. The offer was turned down.", "They said no to the trade."],
    89: ["The bank is short of buildings.", "Not enough houses to go round.", "Buildings are scarce."],
    95: ["You need to raise some cash.", "Time to find some money.", "Sell or mortgage to pay your debts."],
    96: ["A computer player takes over that seat.", "The computer steps in.", "That seat is played by the computer now."],
    99: ["Bankrupt! Out of the game.", "That's the end for you.", "Out of money. Farewell.", "You're out of the game."],
    100: ["We have a winner!", "The winner takes a lap of honour.", "Victory!"],
    101: ["Game over!", "And that's the game.", "The game is over. Well played."],
    106: ["Welcome to Estatory!", "Hello, and welcome to Estatory.", "Welcome, tycoons!", "Ready to build an empire?",
          "Welcome! Let's play Estatory.", "Greetings, property lovers!", "Welcome back to the board.",
          "Step right up, it's Estatory.", "Welcome, one and all."],
    # The front end's prompts, one line per screen.
    107: ["Here are the champions of earlier games.", "The hall of fame. Who will join it?",
          "The best players so far.", "Our champions, so far.", "Will your name be up here?",
          "Look who has won before."],
    108: ["How would you like to play?", "Play here, over a network, or load a saved game.",
          "Choose how to play.", "Start a game, or load one.", "A game here, or across the network?"],
    109: ["Pick your name from the list, or add a new one.", "Are you on the list?", "Find your name.",
          "Choose your name, or make a new one.", "Who are you? Pick your name."],
    110: ["Type your name, then press Enter.", "What's your name?", "Tell me your name.",
          "Type in your name.", "Please type your name."],
    111: ["Is that your name? Click OK.", "Happy with your name? Click OK.", "Name done? Then click OK.",
          "Check your name, then click OK.", "Click OK to keep that name."],
    112: ["Pick a token.", "Choose your token.", "Which token will you be?", "Select a token.",
          "Pick a playing piece."],
    113: ["Pick a token for the computer player.", "Which token for the computer?",
          "Choose the computer's token.", "Give the computer a token.", "A token for the computer player."],
    114: ["Pick a token for the computer, then click OK.", "Give the computer its token.",
          "Which token should the computer play?", "A token for your opponent.", "Choose the computer's piece."],
    115: ["How strong should the computer player be?", "Choose the computer's level.",
          "Easy, steady or shrewd: which level?", "Pick a level for the computer.", "How well should the computer play?"],
    116: ["Add at least one more player."],
    117: ["Add more players, or start the game.", "Anyone else, or shall we start?", "More players, or start?"],
    118: ["The table is full. Start the game.", "Six players. Let's start!"],
    119: ["Choose a board.", "Which city shall we play?", "Pick a board.", "Select the board.",
          "Where shall we play?", "Choose the city for this game.", "Pick the board to play on.",
          "Which board today?", "Choose where to play.", "Pick a city board."],
    120: ["Pick a custom board.", "Choose one of your own boards.", "Which custom board shall we play?",
          "A board of your own? Pick it.", "Select a custom board.", "Choose from the custom boards.",
          "Pick the custom board to play on."],
    121: ["Set the house rules, then accept them.", "Change the rules you like, then accept.",
          "Your rules, your game. Accept when ready.", "Click the lamps to set the rules.",
          "Pick the house rules, then click accept.", "Set the rules of this game.",
          "House rules. Accept them when you're done."],
    122: ["The host is setting the house rules.", "Waiting for the host's rules.",
          "The host chooses the rules.", "Watch the host set the rules.", "The rules are the host's to set."],
    123: ["Play by the standard rules, or set your own?", "Standard rules, or house rules?",
          "Choose the rules.", "Which rules shall we play by?"],
    131: ["A trade for you to answer.", "You have an offer.", "Will you take this trade?", "Consider the offer.",
          "An offer is on the table."],
    132: ["A computer player's offer waits for an answer.", "The computer player waits for an answer to its offer."],
}
for n, name in enumerate(TOKENS):
    HOST_TEXT[18 + n] = [f"{name}, it's your turn.", f"Your roll, {name}.", f"Over to you, {name}.",
                         f"{name}, you're up.", f"Go on, {name}.", f"Let's see you roll, {name}."]
for total in range(2, 13):
    HOST_TEXT[total + 28] = [f"{DICE[total - 2].capitalize()}.", f"You rolled {DICE[total - 2]}.",
                             f"That's {DICE[total - 2]}.", f"{article(DICE[total - 2]).capitalize()} {DICE[total - 2]}."]

# Clips played by number rather than as a variant of a line: the auction
# that closes without a bid.
ABSOLUTE_CLIPS = {
    2159: "No bids, so nothing is sold.",
}

GENERAL = ["Interesting.", "Let's keep playing.", "Very good.", "Well now.", "How about that.", "On we go.",
           "Splendid.", "Oh my.", "That's the game.", "Keep it moving.", "A fine move.", "What next?",
           "Nicely played.", "Think it over.", "Take your time.", "Good luck.", "Well, well.",
           "The board awaits.", "Let's see.", "Not bad at all."]


def token_runs(token):
    """The token's runs: event -> (first, count), filling its whole block."""
    first, last = BLOCKS[token]
    runs = dict(FIXED.get(token, {}))
    if token not in FIXED:
        runs[1] = (first, 2)
        runs[6] = (last - 3, 4)
    used = set()
    for f, c in runs.values():
        used.update(range(f, f + c))
    wanted = [(e, c) for e, c, _ in TOKEN_EVENTS if e not in runs] + [(e, 2) for e in SPARE_EVENTS]
    fragments, start = [], None
    for clip in range(first, last + 2):
        free = clip <= last and clip not in used
        if free and start is None:
            start = clip
        elif not free and start is not None:
            fragments.append([start, clip - start])
            start = None
    queue = list(wanted)
    for frag in fragments:
        at, room = frag
        last_event = None
        while room > 0 and queue:
            e, c = queue.pop(0)
            c = min(c, room)
            runs[e] = (at, c)
            last_event = e
            at += c
            room -= c
        if room > 0 and last_event is not None:
            f, c = runs[last_event]
            runs[last_event] = (f, c + room)
    needed = [e for e, _, _ in TOKEN_EVENTS]
    missing = [e for e in needed if e not in runs]
    if missing:
        sys.exit(f"token {token}: no room for events {missing}")
    return runs


def token_text(token, event, variant):
    x, me = QUIRKS[token]
    lines = next((l for e, _, l in TOKEN_EVENTS if e == event), SPARE_LINES)
    text = lines[(variant + token) % len(lines)]
    if variant >= len(lines):
        text = f"{text} {x}" if "{x}" not in text else f"{text} Yes."
    return text.replace("{x}", x).replace("{me}", me)


def main():
    script = ["# The spoken lines of the voice data: clip<TAB>speaker<TAB>text, one line per clip.",
              "# Made by tools/voicelines.py with the game's voice tables; edit it there.",
              "# Speakers and their voices: speakers.tsv. Square names come from the text table."]
    token_table = []
    for t in range(len(TOKENS)):
        runs = token_runs(t)
        token_table.append(runs)
        script.append(f"# {TOKENS[t].lower()}")
        for e in sorted(runs, key=lambda e: runs[e][0]):
            f, c = runs[e]
            for v in range(c):
                if f + v == 0:
                    continue  # clip 0 is never played
                script.append(f"{f + v}\t{TOKENS[t].lower()}\t{token_text(t, e, v)}")
    script.append("# host")
    for line, (f, c) in enumerate(HOST_ROWS):
        if line in CARD_LINES:
            continue
        texts = HOST_TEXT.get(line)
        for v in range(c):
            if texts:
                text = texts[v % len(texts)]
            else:
                text = GENERAL[(line * 7 + v) % len(GENERAL)]
            script.append(f"{f + v}\thost\t{text}")
    for clip, text in sorted(ABSOLUTE_CLIPS.items()):
        script.append(f"{clip}\thost\t{text}")
    with open(os.path.join(ROOT, "content/voices/lines.tsv"), "w") as out:
        out.write("\n".join(script) + "\n")

    cpp = ["// The voice tables: made by tools/voicelines.py with the spoken lines of",
           "// content/voices/lines.tsv; edit them there.",
           '#include "game/scene/UDSOUND.h"', "",
           "// {first clip, variant count} of host lines 0-132.",
           "const UDSOUND_ClipRun host_lines[UDSOUND_HOST_LINES] = {"]
    for i in range(0, len(HOST_ROWS), 8):
        cpp.append("    " + " ".join(f"{{{f}, {c}}}," for f, c in HOST_ROWS[i:i + 8]))
    cpp.append("};")
    cpp.append("")
    cpp.append("// {first clip, variant count} by event x 11 + token.")
    cpp.append("const UDSOUND_ClipRun token_voice_table[UDSOUND_TOKEN_EVENTS * UDSOUND_TOKENS] = {")
    for e in range(73):
        row = []
        for t in range(len(TOKENS)):
            f, c = token_table[t].get(e, (0, 0))
            row.append(f"{{{f}, {c}}},")
        cpp.append(f"    /* {e:2d} */ " + " ".join(row))
    cpp.append("};")
    with open(os.path.join(ROOT, "game/scene/UDVOICETABLE.cpp"), "w") as out:
        out.write("\n".join(cpp) + "\n")


if __name__ == "__main__":
    main()
