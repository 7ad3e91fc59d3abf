// Typed views of the game message's five values. Each view names the values
// of one code (or of the codes that share a payload) in the order of the
// record: its first field is i0, the next i1, and so on; values after the
// last field are zero when a view is written. The record itself is unchanged.
//
//   const auto cash = GAME_Read<NotifyCash>(*m);   // cash.seat, cash.change
//   NET_Post(seat, SEAT_HOST, ActionBuy{.buy = 1});
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "game/core/GameMessage.h"
#include "game/core/MessageCodes.h"
#include "game/core/MemBlock.h"

// A view: plain int32 values only, at most five.
template <class V>
concept GameMessageView = std::is_trivially_copyable_v<V> && std::is_aggregate_v<V> && sizeof(V) %
                                  sizeof(std::int32_t) ==
                              0 &&
                          sizeof(V) <= 5 * sizeof(std::int32_t) && std::alignment_of_v<V> == alignof(std::int32_t);
// A view of exactly one code.
template <class V>
concept GameMessageCodeView = GameMessageView<V> && requires {
  V::kCode;
};

template <GameMessageView V>
V GAME_Read(const GameMessage& m) {
  const std::int32_t values[5] = {m.i0, m.i1, m.i2, m.i3, m.i4};
  V view;
  std::memcpy(&view, values, sizeof view);
  return view;
}

// Sets the code and all five values (the view's, then zeros).
template <GameMessageView V>
void GAME_WriteValues(GameMessage* m, int code, const V& view) {
  std::int32_t values[5] = {};
  std::memcpy(values, &view, sizeof view);
  m->code = code;
  m->i0 = values[0];
  m->i1 = values[1];
  m->i2 = values[2];
  m->i3 = values[3];
  m->i4 = values[4];
}
template <GameMessageCodeView V>
void GAME_WriteValues(GameMessage* m, const V& view) {
  GAME_WriteValues(m, V::kCode, view);
}

// A zeroed message of the code with the view's values.
template <GameMessageView V>
GameMessage GAME_Make(int code, std::uint8_t from, std::uint8_t to, const V& view) {
  GameMessage m = GAME_MakeMessage(code, from, to);
  GAME_WriteValues(&m, code, view);
  return m;
}
template <GameMessageCodeView V>
GameMessage GAME_Make(std::uint8_t from, std::uint8_t to, const V& view) {
  return GAME_Make(V::kCode, from, to, view);
}

// Posts through NET_PostMessageEx (Net.h): text may be null; text_length 0
// means a wide string, else that many bytes.
int NET_PostValues(int code, std::uint8_t from, std::uint8_t to, const std::int32_t values[5], const void* text,
                   std::uint32_t text_length, MemBlock blob);
template <GameMessageView V>
int NET_Post(int code, std::uint8_t from, std::uint8_t to, const V& view, const void* text = nullptr,
             std::uint32_t text_length = 0, MemBlock blob = nullptr) {
  std::int32_t values[5] = {};
  std::memcpy(values, &view, sizeof view);
  return NET_PostValues(code, from, to, values, text, text_length, blob);
}
template <GameMessageCodeView V>
int NET_Post(std::uint8_t from, std::uint8_t to, const V& view, const void* text = nullptr,
             std::uint32_t text_length = 0, MemBlock blob = nullptr) {
  return NET_Post(V::kCode, from, to, view, text, text_length, blob);
}

// A message without values.
inline int NET_Post(int code, std::uint8_t from, std::uint8_t to, const void* text = nullptr,
                    std::uint32_t text_length = 0, MemBlock blob = nullptr) {
  const std::int32_t values[5] = {};
  return NET_PostValues(code, from, to, values, text, text_length, blob);
}

// ---- Values with meanings ----

// ACTION_JAIL_CHOICE's choice, also the detail of its result.
enum JailChoice : std::int32_t { JAIL_CHOICE_ROLL = 0, JAIL_CHOICE_PAY = 1, JAIL_CHOICE_CARD = 2 };
// ACTION_INCOME_TAX's choice, also the detail of its result.
enum IncomeTaxChoice : std::int32_t { INCOME_TAX_FIXED = 0, INCOME_TAX_PERCENT = 1 };
// ACTION_SUBMIT_TRADE's step.
enum SubmitTradeStep : std::int32_t { SUBMIT_TRADE_SUBMIT = 0, SUBMIT_TRADE_PASS = 1, SUBMIT_TRADE_CANCEL = 2 };
// Trade outcomes (ACTION_ANSWER_TRADE's outcome, NOTIFY_TRADE_CLOSED, NOTIFY_TRADE_OPEN).
enum TradeOutcome : std::int32_t {
  TRADE_OUTCOME_COUNTER = -1,
  TRADE_OUTCOME_REJECTED = 0,
  TRADE_OUTCOME_ACCEPTED = 1,
  TRADE_OUTCOME_OTHER = 2,
  TRADE_OUTCOME_KEEP = 3,  // an answer that leaves the stored outcome
};

// ---- Actions ----

struct ActionDropSeat {
  static constexpr GameMessageCode kCode = ACTION_DROP_SEAT;
  std::int32_t seat = 0, computer_level = 0, reason = 0;  // reason: DROP_SEAT_MACHINE_LEFT
};
struct ActionSeedRandom {
  static constexpr GameMessageCode kCode = ACTION_SEED_RANDOM;
  std::int32_t seed = 0;
};
struct ActionResyncSeat {
  static constexpr GameMessageCode kCode = ACTION_RESYNC_SEAT;
  std::int32_t seat = 0;  // at or above the seat count: all
};
struct ActionResetGame {
  static constexpr GameMessageCode kCode = ACTION_RESET_GAME;
  std::int32_t same_seats = 0;
};
struct ActionLoadGame {
  static constexpr GameMessageCode kCode = ACTION_LOAD_GAME;
  // The host machine's menu also gives the slot's board (has_board 1; a
  // custom board's folder in the text field).
  std::int32_t board = 0, keep_screen = 0, has_board = 0;
};
struct ActionSetSeat {
  static constexpr GameMessageCode kCode = ACTION_SET_SEAT;
  std::int32_t seat = 0, kind = 0, token = 0, colour = 0;  // seat 7 adds one
};
struct ActionSetRules {
  static constexpr GameMessageCode kCode = ACTION_SET_RULES;
  // deal_rules <= 0: both off. The host machine's front end also gives the
  // board it chose (has_board 1; a custom board's folder in the text field).
  std::int32_t board = 0, has_board = 0, deal_rules = 0, proposal = 0;
};
struct ActionEndTurn {
  static constexpr GameMessageCode kCode = ACTION_END_TURN;
  std::int32_t echo = 0;  // returned as the result's detail
};
struct ActionRollChosen {
  static constexpr GameMessageCode kCode = ACTION_ROLL_CHOSEN;
  std::int32_t die0 = 0, die1 = 0;
};
struct ActionDebugSetCash {
  static constexpr GameMessageCode kCode = ACTION_DEBUG_SET_CASH;
  std::int32_t seat = 0, cash = 0;
};
struct ActionDebugSetOwner {
  static constexpr GameMessageCode kCode = ACTION_DEBUG_SET_OWNER;
  std::int32_t seat = 0, lot = 0;
};
// ACTION_MOVE_FORWARD, ACTION_MOVE_BACK, ACTION_MOVE_DIRECT.
struct ActionMove {
  std::int32_t destination = 0;
};
struct ActionJailChoice {
  static constexpr GameMessageCode kCode = ACTION_JAIL_CHOICE;
  std::int32_t choice = 0;  // JailChoice
};
struct ActionBuy {
  static constexpr GameMessageCode kCode = ACTION_BUY;
  std::int32_t buy = 0;  // 0 declines: the lot is auctioned
};
struct ActionBid {
  static constexpr GameMessageCode kCode = ACTION_BID;
  std::int32_t bid = 0;
};
// ACTION_BUILD, ACTION_SELL_BUILDING, ACTION_TOGGLE_MORTGAGE.
struct ActionLot {
  std::int32_t lot = 0;
  std::int32_t whole_group = 0;  // ACTION_SELL_BUILDING only
  std::int32_t unused = 0;
  std::int32_t outside_session = 0;
};
struct ActionIncomeTax {
  static constexpr GameMessageCode kCode = ACTION_INCOME_TAX;
  std::int32_t choice = 0;  // IncomeTaxChoice
};
// ACTION_SET_TRADE_ITEM and NOTIFY_TRADE_ITEM.
struct TradeItemValues {
  std::int32_t giver = 0, receiver = 0, kind = 0, value = 0, lot_mask = 0;  // kind: TradeItemKind
};
struct ActionSubmitTrade {
  static constexpr GameMessageCode kCode = ACTION_SUBMIT_TRADE;
  std::int32_t step = 0;  // SubmitTradeStep
  std::int32_t seat = 0;  // submit: 1 only the parties decide; pass: the next editor
};
struct ActionAnswerTrade {
  static constexpr GameMessageCode kCode = ACTION_ANSWER_TRADE;
  std::int32_t accept = 0;
  std::int32_t outcome = 0;  // TradeOutcome
};
struct ActionVoice {
  static constexpr GameMessageCode kCode = ACTION_VOICE;
  std::int32_t target = 0;  // SEAT_ALL: all
};
struct ActionChat {
  static constexpr GameMessageCode kCode = ACTION_CHAT;
  std::int32_t target = 0, unused = 0, phrase = 0;
};
struct ActionRaiseCash {
  static constexpr GameMessageCode kCode = ACTION_RAISE_CASH;
  std::int32_t unused = 0, amount = 0;
};
struct ActionPause {
  static constexpr GameMessageCode kCode = ACTION_PAUSE;
  std::int32_t pause = 0;  // 0 resumes
};
struct ActionAcknowledge {
  static constexpr GameMessageCode kCode = ACTION_ACKNOWLEDGE;
  std::int32_t stamp = 0;
};
struct ActionClearTradeDeals {
  static constexpr GameMessageCode kCode = ACTION_CLEAR_TRADE_DEALS;
  std::int32_t unused = 0, receiver = 0, deal_kind = 0;
};

// ---- Notifications ----

struct NotifyText {
  static constexpr GameMessageCode kCode = NOTIFY_TEXT;
  std::int32_t text = 0;  // text number
  std::int32_t value1 = 0, value2 = 0, value3 = 0, value4 = 0;
};
struct NotifySeatCount {
  static constexpr GameMessageCode kCode = NOTIFY_SEAT_COUNT;
  std::int32_t seats = 0, keep_screen = 0;
};
// NOTIFY_SEAT_INFO and NOTIFY_SEAT_REMOVED.
struct SeatInfoValues {
  std::int32_t seat = 0, token = 0, colour = 0, kind = 0;
};
struct NotifySeatName {
  static constexpr GameMessageCode kCode = NOTIFY_SEAT_NAME;
  std::int32_t seat = 0;
};
struct NotifyRules {
  static constexpr GameMessageCode kCode = NOTIFY_RULES;
  // deal_rules <= 0: both deal rules off. The board of the game (-1 a
  // custom board, its folder in the text field).
  std::int32_t last_changer = 0, to_agree_mask = 0, deal_rules = 0, board = 0;
};
// NOTIFY_PROMPT_END_TURN, NOTIFY_TURN_START, NOTIFY_PASSED_GO, NOTIFY_SEAT_SAVE_DATA.
struct SeatValues {
  std::int32_t seat = 0;
};
struct NotifyPromptJail {
  static constexpr GameMessageCode kCode = NOTIFY_PROMPT_JAIL;
  std::int32_t seat = 0, may_roll = 0, can_pay_fine = 0, holds_card = 0;
};
struct NotifyPromptRoll {
  static constexpr GameMessageCode kCode = NOTIFY_PROMPT_ROLL;
  std::int32_t seat = 0, square = 0;  // square 41: the order roll
};
struct NotifyDice {
  static constexpr GameMessageCode kCode = NOTIFY_DICE;
  std::int32_t die0 = 0, die1 = 0, seat = 0;
};
// NOTIFY_MOVE_FORWARD, NOTIFY_MOVE_BACK, NOTIFY_MOVE_DIRECT (destination, origin, seat only).
struct MoveValues {
  std::int32_t destination = 0, origin = 0, seat = 0;
  std::int32_t top_card = 0;    // of the destination's deck, 0 elsewhere
  std::int32_t first_move = 0;  // NOTIFY_MOVE_FORWARD
};
struct NotifyCash {
  static constexpr GameMessageCode kCode = NOTIFY_CASH;
  std::int32_t seat = 0, change = 0, cash = 0;
};
struct NotifyPayment {
  static constexpr GameMessageCode kCode = NOTIFY_PAYMENT;
  std::int32_t payer = 0, payee = 0, amount = 0;
};
struct NotifyPromptPay {
  static constexpr GameMessageCode kCode = NOTIFY_PROMPT_PAY;
  std::int32_t payer = 0, payee = 0, amount = 0, shortfall = 0, cannot_cover = 0;
};
struct NotifyLotOwner {
  static constexpr GameMessageCode kCode = NOTIFY_LOT_OWNER;
  std::int32_t lot = 0, owner = 0, old_owner = 0;
};
struct NotifyLotMortgage {
  static constexpr GameMessageCode kCode = NOTIFY_LOT_MORTGAGE;
  std::int32_t lot = 0, mortgaged = 0, was_mortgaged = 0;
};
struct NotifyLotBuildings {
  static constexpr GameMessageCode kCode = NOTIFY_LOT_BUILDINGS;
  std::int32_t lot = 0, level = 0, hotel_level = 0;
};
struct NotifyJailCardHolder {
  static constexpr GameMessageCode kCode = NOTIFY_JAIL_CARD_HOLDER;
  std::int32_t holder = 0, deck = 0;  // holder SEAT_NONE: in the deck
};
// NOTIFY_IMMUNITY_DEAL and NOTIFY_RENT_DEAL.
struct DealValues {
  std::int32_t receiver = 0, uses = 0, square = 0, grantor = 0, lot_mask = 0;
};
// NOTIFY_PROMPT_CARD (card: the top card) and NOTIFY_CARD_DRAWN.
struct CardValues {
  std::int32_t seat = 0, deck = 0, card = 0;
};
struct NotifyPromptBuy {
  static constexpr GameMessageCode kCode = NOTIFY_PROMPT_BUY;
  std::int32_t seat = 0, square = 0, price = 0;
};
struct NotifyAuctionBid {
  static constexpr GameMessageCode kCode = NOTIFY_AUCTION_BID;
  std::int32_t high_bidder = 0, bid = 0, lot = 0, unused = 0, bidders_mask = 0;  // high_bidder 6: none
};
// NOTIFY_AUCTION_STEP's step.
enum AuctionStepValue : std::int32_t {
  AUCTION_GOING_ONCE_STEP = 1,
  AUCTION_GOING_TWICE_STEP = 2,
  AUCTION_SOLD_STEP = 3
};
struct NotifyAuctionStep {
  static constexpr GameMessageCode kCode = NOTIFY_AUCTION_STEP;
  std::int32_t bidder = 0, bid = 0, lot = 0, step = 0;  // step: AuctionStepValue
};
struct NotifyBuildingShortage {
  static constexpr GameMessageCode kCode = NOTIFY_BUILDING_SHORTAGE;
  std::int32_t seat = 0, lot = 0, left = 0, step = 0, mask = 0;
};
struct NotifyPromptReceivedLots {
  static constexpr GameMessageCode kCode = NOTIFY_PROMPT_RECEIVED_LOTS;
  std::int32_t seat = 0, lot_mask = 0;
};
struct NotifyPromptIncomeTax {
  static constexpr GameMessageCode kCode = NOTIFY_PROMPT_INCOME_TAX;
  std::int32_t seat = 0, fixed = 0, percent = 0;
};
struct NotifyTradeOpen {
  static constexpr GameMessageCode kCode = NOTIFY_TRADE_OPEN;
  std::int32_t proposer = 0, last_outcome = 0;
};
struct NotifyTradeClosed {
  static constexpr GameMessageCode kCode = NOTIFY_TRADE_CLOSED;
  std::int32_t outcome = 0;  // TradeOutcome
};
struct NotifyTradeEditor {
  static constexpr GameMessageCode kCode = NOTIFY_TRADE_EDITOR;
  std::int32_t editor = 0;
};
struct NotifyTradeReview {
  static constexpr GameMessageCode kCode = NOTIFY_TRADE_REVIEW;
  std::int32_t deciding_mask = 0, parties_mask = 0;
};
struct NotifyActionResult {
  static constexpr GameMessageCode kCode = NOTIFY_ACTION_RESULT;
  std::int32_t action = 0, accepted = 0, seat = 0, detail = 0;
};
// NOTIFY_VOICE and NOTIFY_CHAT.
struct RelayValues {
  std::int32_t target = 0, sender = 0;
  std::int32_t phrase = 0;  // as the action's
  std::int32_t sender_net_id = 0;
};
struct NotifySaving {
  static constexpr GameMessageCode kCode = NOTIFY_SAVING;
  std::int32_t computers_left = 0, requester = 0;
};
struct NotifyPromptRaiseCash {
  static constexpr GameMessageCode kCode = NOTIFY_PROMPT_RAISE_CASH;
  std::int32_t seat = 0, amount = 0, own_debt = 0, creditor = 0;  // seat SEAT_NONE: closed
};
struct NotifyPromptBreakUp {
  static constexpr GameMessageCode kCode = NOTIFY_PROMPT_BREAK_UP;
  std::int32_t seat = 0, houses_over = 0;
};
struct NotifyPromptPlaceBuilding {
  static constexpr GameMessageCode kCode = NOTIFY_PROMPT_PLACE_BUILDING;
  std::int32_t seat = 0, building = 0, lot_mask = 0;  // building 1 hotel, -1 house
};
struct NotifyGameOver {
  static constexpr GameMessageCode kCode = NOTIFY_GAME_OVER;
  std::int32_t winner = 0, worth = 0;
};
struct NotifyMovePreview {
  static constexpr GameMessageCode kCode = NOTIFY_MOVE_PREVIEW;
  std::int32_t kind = 0;  // NOTIFY_MOVE_FORWARD, NOTIFY_MOVE_BACK or NOTIFY_MOVE_DIRECT
  std::int32_t destination = 0, origin = 0, seat = 0, top_card = 0;
};
struct NotifyParkingPot {
  static constexpr GameMessageCode kCode = NOTIFY_PARKING_POT;
  std::int32_t pot = 0, added = 0;
};
struct NotifyAckRequest {
  static constexpr GameMessageCode kCode = NOTIFY_ACK_REQUEST;
  std::int32_t seats_mask = 0, stamp = 0, code = 0;
};
// ACTION_BROADCAST_1/2 and NOTIFY_BROADCAST_1/2 carry any values.
struct BroadcastValues {
  std::int32_t values[5] = {};
};
