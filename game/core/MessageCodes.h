// The codes of game messages: actions (1-50) from a seat to the host, and
// notifications (80-136) from the host to one seat or to all (SEAT_ALL).
// Codes 51-79 are unused. The comments give each code's payload: i0-i4 the
// five values, text the 160-byte field, blob the memory block; the views in
// MessageViews.h read and write the values by name.
#pragma once
#include <cstdint>

enum GameMessageCode : std::int32_t {
  // Actions, sent to SEAT_HOST.
  ACTION_DROP_SEAT = 1,               // transport, host tick: i0 seat, i1 computer level (0 or >3: 3),
                                      // i2 DROP_SEAT_MACHINE_LEFT from the transport
  ACTION_TICK = 2,                    // pump, once a second, 6 -> 7, never queued
  ACTION_SEED_RANDOM = 3,             // i0 seed
  ACTION_RESOLVE = 4,                 // rules engine (6 -> 6), computer players
  ACTION_RESYNC_SEAT = 5,             // i0 seat (at or above the seat count: all)
  ACTION_RESET_GAME = 6,              // i0 non-zero in PENDING_GAME_OVER: same seats
  ACTION_SAVE_GAME = 7,               // from: the seat that gets the saved game
  ACTION_LOAD_GAME = 8,               // blob ETSV block; i0 board, i1 passed on to NOTIFY_SEAT_COUNT, i2 has board
  ACTION_SET_SEAT = 9,                // i0 seat (7 adds), i1 kind, i2 token, i3 colour, text name (empty: remove)
  ACTION_SET_RULES = 10,              // blob EOPT; i2 <= 0 turns both deal rules off; i3 0 agree, 1 proposal
  ACTION_START_GAME = 11,             // none
  ACTION_START_TURN = 12,             // host tick, end of turn (from 6)
  ACTION_END_TURN = 13,               // i0 echoed as i3 of the result
  ACTION_ROLL = 14,                   // none
  ACTION_ROLL_CHOSEN = 15,            // i0, i1 the two dice (debug rule)
  ACTION_DEBUG_SET_CASH = 16,         // i0 seat, i1 new cash
  ACTION_DEBUG_SET_OWNER = 17,        // i0 seat, i1 lot
  ACTION_DEBUG_END_AUCTION = 18,      // none
  ACTION_MOVE_FORWARD = 19,           // rules engine: i0 destination
  ACTION_MOVE_BACK = 20,              // rules engine: i0 destination
  ACTION_MOVE_DIRECT = 21,            // rules engine: i0 destination (0 start, 40 jail)
  ACTION_LAND = 22,                   // rules engine after each move
  ACTION_JAIL_CHOICE = 23,            // i0 0 roll, 1 pay the fine, 2 use a jail card
  ACTION_DRAW_CARD = 24,              // none
  ACTION_GO_BANKRUPT = 25,            // none
  ACTION_BUY = 26,                    // i0 1 buy, 0 decline
  ACTION_BID = 27,                    // i0 the bid
  ACTION_DONE_RECEIVED_LOTS = 28,     // none
  ACTION_BUILD = 29,                  // i0 lot; i3 1 outside a session
  ACTION_SELL_BUILDING = 30,          // i0 lot; i1 1 the whole group; i3 as ACTION_BUILD
  ACTION_TOGGLE_MORTGAGE = 31,        // i0 lot; i3 as ACTION_BUILD
  ACTION_INCOME_TAX = 32,             // i0 1 percent of worth, 0 fixed amount
  ACTION_OPEN_TRADE = 33,             // none
  ACTION_CLEAR_TRADE = 34,            // none
  ACTION_SET_TRADE_ITEM = 35,         // i0 giver, i1 receiver, i2 TradeItemKind, i3 value, i4 lot mask
  ACTION_SUBMIT_TRADE = 36,           // i0 0 submit (i1 1: only the parties), 1 pass to seat i1, 2 cancel
  ACTION_ANSWER_TRADE = 37,           // i0 1 accept, 0 reject; i1 outcome (1, 0, -1; 3 keeps)
  ACTION_VOICE = 38,                  // voice capture (from 9): i0 target (7 all); blob voice block
  ACTION_CHAT = 39,                   // i0 target (7 all); i2 canned phrase; blob wide text
  ACTION_REQUEST_RULES = 40,          // none
  ACTION_SEAT_SAVE_DATA = 41,         // blob the seat's SeatBlob
  ACTION_RAISE_CASH = 42,             // i1 amount to raise
  ACTION_END_RAISE_CASH = 43,         // none
  ACTION_UNDO_BREAK_UP = 44,          // none
  ACTION_JOIN_BUILDING_AUCTION = 45,  // none
  ACTION_BROADCAST_1 = 46,            // any values, text and blob
  ACTION_BROADCAST_2 = 47,            // any values, text and blob
  ACTION_PAUSE = 48,                  // i0 1 pause, 0 resume
  ACTION_ACKNOWLEDGE = 49,            // i0 the stamp of the request
  ACTION_CLEAR_TRADE_DEALS = 50,      // i1 receiving seat, i2 DealKind

  // Notifications, sent from SEAT_HOST.
  NOTIFY_TEXT = 80,                    // all or one: i0 text number, i1-i4 values, text optional name
  NOTIFY_BOARD_SNAPSHOT = 81,          // one or all: text the 124-byte BoardSnapshot
  NOTIFY_SEAT_COUNT = 82,              // one or all: i0 seats (0 after a load), i1 1 keeps the screen
  NOTIFY_SEAT_INFO = 83,               // one or all: i0 seat, i1 token, i2 colour, i3 kind, text name
  NOTIFY_SEAT_NAME = 84,               // all: i0 seat, text name
  NOTIFY_RULES = 85,                   // one or all: blob EOPT; i0 last changer (7), i1 mask to agree, i2 1
  NOTIFY_SAVED_GAME = 86,              // the requester: blob ETSV block
  NOTIFY_PROMPT_END_TURN = 87,         // all: i0 seat
  NOTIFY_TURN_START = 88,              // all: i0 seat
  NOTIFY_PROMPT_JAIL = 89,             // all: i0 seat, i1 may roll, i2 cash covers the fine, i3 holds a card
  NOTIFY_PROMPT_ROLL = 90,             // all: i0 seat, i1 its square (41 in the order roll)
  NOTIFY_DICE = 91,                    // all: i0, i1 the dice, i2 seat
  NOTIFY_MOVE_FORWARD = 92,            // all: i0 dest, i1 origin, i2 seat, i3 top card, i4 1 on the first move
  NOTIFY_MOVE_BACK = 93,               // all: i0 dest, i1 origin, i2 seat, i3 top card
  NOTIFY_MOVE_DIRECT = 94,             // all: i0 dest (40 jail, 41 off), i1 origin, i2 seat
  NOTIFY_PASSED_GO = 95,               // all: i0 seat
  NOTIFY_CASH = 96,                    // all: i0 seat, i1 change, i2 new cash
  NOTIFY_PAYMENT = 97,                 // all: i0 payer, i1 payee, i2 amount; text PaymentBalances
  NOTIFY_PROMPT_PAY = 98,              // all: i0 payer, i1 payee, i2 amount, i3 shortfall, i4 1 cannot cover
  NOTIFY_LOT_OWNER = 99,               // all: i0 lot, i1 new owner, i2 old owner
  NOTIFY_LOT_MORTGAGE = 100,           // all: i0 lot, i1 mortgaged now, i2 before
  NOTIFY_LOT_BUILDINGS = 101,          // all: i0 lot, i1 level, i2 hotel level
  NOTIFY_JAIL_CARD_HOLDER = 102,       // all: i0 holder (7 in the deck), i1 deck
  NOTIFY_IMMUNITY_DEAL = 103,          // one or all: i0 receiver, i1 uses, i2 square (41), i3 grantor, i4 mask
  NOTIFY_PROMPT_CARD = 104,            // all: i0 seat, i1 deck, i2 top card
  NOTIFY_CARD_DRAWN = 105,             // all: i0 seat, i1 deck, i2 card
  NOTIFY_PROMPT_BUY = 106,             // all: i0 seat, i1 square, i2 price
  NOTIFY_AUCTION_BID = 107,            // all: i0 high bidder (6 none), i1 bid, i2 lot, i4 bidders mask
  NOTIFY_AUCTION_STEP = 108,           // all: i0 bidder, i1 bid, i2 lot, i3 step (3 sold)
  NOTIFY_BUILDING_SHORTAGE = 109,      // all: i0 seat, i1 lot, i2 left, i3 step, i4 mask
  NOTIFY_PROMPT_RECEIVED_LOTS = 110,   // all: i0 seat, i1 mask of received mortgaged lots
  NOTIFY_PROMPT_INCOME_TAX = 111,      // all: i0 seat, i1 fixed amount, i2 percent
  NOTIFY_TRADE_OPEN = 112,             // all: i0 proposer, i1 last outcome
  NOTIFY_TRADE_CLOSED = 113,           // all: i0 outcome (1, 0, -1, 2)
  NOTIFY_TRADE_ITEM = 114,             // all: i0 giver, i1 receiver (7 removed), i2 kind, i3 value, i4 mask
  NOTIFY_TRADE_EDITOR = 115,           // all: i0 editor
  NOTIFY_TRADE_REVIEW = 116,           // all: i0 seats to decide, i1 seats with items
  NOTIFY_ACTION_RESULT = 117,          // all (or one): i0 action, i1 1 accepted / 0 refused, i2 seat, i3 detail
  NOTIFY_VOICE = 118,                  // target of 38: i0 target, i1 sender, i2, i3 sender's net id; blob
  NOTIFY_CHAT = 119,                   // target of 39: i0 target, i1 sender, i2 phrase, i3 net id; blob text
  NOTIFY_RULES_BLOB = 120,             // the requester: blob EOPT
  NOTIFY_SEAT_SAVE_DATA = 121,         // one or all: i0 seat; blob SeatBlob
  NOTIFY_SAVING = 122,                 // all: i0 computer seats still to deliver, i1 requester
  NOTIFY_PROMPT_RAISE_CASH = 123,      // all: i0 seat (7 closed), i1 amount, i2 own debt, i3 creditor
  NOTIFY_PROMPT_BREAK_UP = 124,        // all: i0 seat, i1 houses over the bank's stock
  NOTIFY_PROMPT_PLACE_BUILDING = 125,  // all: i0 seat, i1 1 hotel / -1 house, i2 lot mask
  NOTIFY_BROADCAST_1 = 126,            // all: as ACTION_BROADCAST_1
  NOTIFY_GAME_OVER = 127,              // all: i0 winner, i1 worth
  NOTIFY_GAME_STARTED = 128,           // all: none
  NOTIFY_RENT_DEAL = 129,              // one or all: as NOTIFY_IMMUNITY_DEAL
  NOTIFY_BROADCAST_2 = 130,            // all: as ACTION_BROADCAST_2
  NOTIFY_MOVE_PREVIEW = 131,           // all: i0 kind (92-94), i1 dest, i2 origin, i3 seat, i4 top card
  NOTIFY_SEAT_REMOVED = 132,           // all: i0 seat, i1 token, i2 colour, i3 kind, text name
  NOTIFY_PAUSED = 133,                 // all: none
  NOTIFY_LOBBY = 134,                  // all: none
  NOTIFY_PARKING_POT = 135,            // all: i0 pot, i1 amount added
  NOTIFY_ACK_REQUEST = 136,            // all: i0 seats to acknowledge, i1 stamp, i2 code acknowledged
};

constexpr int GAME_FIRST_ACTION = ACTION_DROP_SEAT;
// ACTION_DROP_SEAT's i2 when the seat's machine left: in the lobby the seat is freed.
constexpr std::int32_t DROP_SEAT_MACHINE_LEFT = 1;
constexpr int GAME_LAST_ACTION = ACTION_CLEAR_TRADE_DEALS;
constexpr int GAME_FIRST_NOTIFY = NOTIFY_TEXT;
constexpr int GAME_LAST_NOTIFY = NOTIFY_ACK_REQUEST;

// The code's name ("ACTION_ROLL"); null for an unused code.
const char* GAME_MessageCodeName(int code);

// Text numbers of the language file used by the game core (the seat names
// 900-902 are in Lang.h).
constexpr int TEXT_REFUSED_WRONG_STATE = 5;  // ^1 action, ^P sender, ^3 pending type
constexpr int TEXT_REFUSED_SENDER = 6;
constexpr int TEXT_SEAT_TO_COMPUTER = 71;
// A rent paid: i1 amount, i2 payee, i3 square. Every machine's copy of the
// game adds it to the square's rent collected.
constexpr int TEXT_RENT = 39;
// The cards whose bank payouts (50 and 200) the bank pages count.
constexpr int CARD_BANK_PAYS_50 = 5, CARD_BANK_PAYS_200 = 71;
