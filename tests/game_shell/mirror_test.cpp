#include <algorithm>
#include <functional>

#include "game/core/MessageViews.h"
#include "game_fixture.h"

namespace {

class Mirror : public GameCore {
 protected:
  void SetUp() override {
    GameCore::SetUp();
    mirror_game_state.seat_count = 3;
    for (DealRecord& d : mirror_game_state.deals) d.receiver = SEAT_NONE;
  }
  static void Deliver(int code, std::int32_t i0 = 0, std::int32_t i1 = 0, std::int32_t i2 = 0, std::int32_t i3 = 0,
                      std::int32_t i4 = 0) {
    GameMessage m = GAME_MakeMessage(code, SEAT_HOST, SEAT_ALL, i0, i1, i2, i3, i4);
    GAME_HandleNotification(&m);
  }
};

TEST_F(Mirror, NotificationsWriteTheirValues) {
  struct Case {
    const char* what;
    int code;
    std::int32_t i0, i1, i2, i3, i4;
    std::function<bool(const GameState&)> holds;
  };
  const Case cases[] = {
      {"turn start", NOTIFY_TURN_START, 2, 0, 0, 0, 0, [](auto& g) { return g.current_seat == 2; }},
      {"end of turn", NOTIFY_PROMPT_END_TURN, 1, 0, 0, 0, 0, [](auto& g) { return g.current_seat == 1; }},
      {"dice", NOTIFY_DICE, 3, 4, 1, 0, 0, [](auto& g) { return g.dice[0] == 3 && g.dice[1] == 4; }},
      {"move", NOTIFY_MOVE_FORWARD, 24, 20, 1, 0, 0, [](auto& g) { return g.seats[1].square == 24; }},
      {"move to jail", NOTIFY_MOVE_DIRECT, SQUARE_JAIL, 30, 2, 0, 0,
       [](auto& g) { return g.seats[2].square == SQUARE_JAIL; }},
      {"cash", NOTIFY_CASH, 1, 50, 1550, 0, 0, [](auto& g) { return g.seats[1].cash == 1550; }},
      {"owner", NOTIFY_LOT_OWNER, 39, 2, SEAT_NONE, 0, 0, [](auto& g) { return g.lots[39].owner == 2; }},
      {"mortgage", NOTIFY_LOT_MORTGAGE, 39, 1, 0, 0, 0, [](auto& g) { return g.lots[39].mortgaged == 1; }},
      {"buildings", NOTIFY_LOT_BUILDINGS, 37, 4, 4, 0, 0,
       [](auto& g) { return g.lots[37].level == 4 && g.rules.hotel_level == 4; }},
      {"jail card", NOTIFY_JAIL_CARD_HOLDER, 2, 1, 0, 0, 0, [](auto& g) { return g.decks[1].jail_card_holder == 2; }},
      {"pot", NOTIFY_PARKING_POT, 700, 200, 0, 0, 0, [](auto& g) { return g.parking_pot == 700; }},
      {"immunity", NOTIFY_IMMUNITY_DEAL, 2, 3, 41, 0, 0x30,
       [](auto& g) { return g.deals[0] == DealRecord{0x30, 0, 2, DEAL_IMMUNITY, 0, 3}; }},
      {"cash offered", NOTIFY_TRADE_ITEM, 0, 2, 0, 250, 0, [](auto& g) { return g.seats[0].trade_cash[2] == 250; }},
      {"lot offered", NOTIFY_TRADE_ITEM, 0, 2, 1, 39, 0, [](auto& g) { return g.lots[39].receiver == 2; }},
      {"jail card offered", NOTIFY_TRADE_ITEM, 0, 1, 2, 1, 0,
       [](auto& g) { return g.decks[1].jail_card_receiver == 1; }},
      {"future rent offered", NOTIFY_TRADE_ITEM, 0, 1, 4, 5, 0x8,
       [](auto& g) { return g.deals[0] == DealRecord{0x8, 0, 1, DEAL_FUTURE_RENT, 1, 5}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Deliver(c.code, c.i0, c.i1, c.i2, c.i3, c.i4);
    EXPECT_TRUE(c.holds(mirror_game_state));
  }
}

// What only the host's rules counted before: the rent collected per lot and
// the bank's card payouts follow the host's notifications on every machine.
TEST_F(Mirror, RentsAndCardPayoutsAreCountedFromTheNotifications) {
  const std::uint16_t cards[2] = {bank_card_50_count, bank_card_200_count};
  Deliver(NOTIFY_TEXT, TEXT_RENT, 26, 1, 39);
  Deliver(NOTIFY_TEXT, TEXT_RENT, 50, 1, 39);
  Deliver(NOTIFY_TEXT, TEXT_RENT, 12, 2, 1);
  Deliver(NOTIFY_TEXT, TEXT_RENT, 12, 2, 42);  // no square
  Deliver(NOTIFY_TEXT, TEXT_RENT, -5, 2, 1);   // no rent
  Deliver(NOTIFY_TEXT, TEXT_SEAT_TO_COMPUTER, 30, 2, 1);
  EXPECT_EQ(mirror_game_state.lots[39].rent_collected, 76);
  EXPECT_EQ(mirror_game_state.lots[1].rent_collected, 12);
  mirror_game_state.lots[3].rent_collected = INT32_MAX - 1;
  Deliver(NOTIFY_TEXT, TEXT_RENT, 500, 2, 3);
  EXPECT_EQ(mirror_game_state.lots[3].rent_collected, INT32_MAX);
  Deliver(NOTIFY_CARD_DRAWN, 0, 0, CARD_BANK_PAYS_50);
  Deliver(NOTIFY_CARD_DRAWN, 0, 1, CARD_BANK_PAYS_200);
  Deliver(NOTIFY_CARD_DRAWN, 0, 1, CARD_BANK_PAYS_200);
  Deliver(NOTIFY_CARD_DRAWN, 0, 0, 4);
  EXPECT_EQ(bank_card_50_count - cards[0], 1);
  EXPECT_EQ(bank_card_200_count - cards[1], 2);
  // A new game starts with nothing collected.
  Deliver(NOTIFY_GAME_STARTED);
  EXPECT_EQ(mirror_game_state.lots[39].rent_collected, 0);
}

// The rent totals of a slot reach the mirror only with the board of the game
// loaded from it; a game started afresh, or another snapshot, leaves them out.
TEST_F(Mirror, ALoadedSlotsRentTotalsArriveWithItsBoardAndNeverInAFreshGame) {
  std::int32_t totals[GAME_SQUARES] = {};
  totals[1] = 60;
  totals[39] = 1250;
  auto snapshot = [](std::uint8_t reason) {
    BoardSnapshot s;
    s.reason = reason;
    GameMessage m = GAME_MakeMessage(NOTIFY_BOARD_SNAPSHOT, SEAT_HOST, SEAT_ALL);
    GAME_WriteBoardSnapshot(s, m.text);
    GAME_HandleNotification(&m);
  };
  GAME_KeepLoadedRentTotals(totals);
  Deliver(NOTIFY_SEAT_COUNT, 0);
  snapshot(0);
  EXPECT_EQ(mirror_game_state.lots[39].rent_collected, 0) << "a resync is not the loaded game";
  snapshot(BOARD_SNAPSHOT_LOADED);
  EXPECT_EQ(mirror_game_state.lots[1].rent_collected, 60);
  EXPECT_EQ(mirror_game_state.lots[39].rent_collected, 1250);
  mirror_game_state.lots[39].rent_collected = 7;
  snapshot(BOARD_SNAPSHOT_LOADED);
  EXPECT_EQ(mirror_game_state.lots[39].rent_collected, 7) << "taken once";
  // Kept for a load, then a new game started instead.
  GAME_KeepLoadedRentTotals(totals);
  Deliver(NOTIFY_GAME_STARTED);
  snapshot(BOARD_SNAPSHOT_LOADED);
  EXPECT_EQ(mirror_game_state.lots[39].rent_collected, 0);
}

// Values from the host are used as indices only when they are in range.
TEST_F(Mirror, OutOfRangeValuesChangeNothing) {
  struct Case {
    int code;
    std::int32_t i0, i1, i2, i3;
  };
  const Case cases[] = {
      {NOTIFY_MOVE_FORWARD, 10, 0, 6, 0},
      {NOTIFY_MOVE_FORWARD, 42, 0, 1, 0},
      {NOTIFY_CASH, -1, 0, 9, 0},
      {NOTIFY_CASH, 6, 0, 9, 0},
      {NOTIFY_LOT_OWNER, 42, 1, 0, 0},
      {NOTIFY_LOT_MORTGAGE, -3, 1, 0, 0},
      {NOTIFY_JAIL_CARD_HOLDER, 1, 2, 0, 0},
      {NOTIFY_TRADE_ITEM, 6, 1, 0, 5},
      {NOTIFY_TRADE_ITEM, 0, 1, 1, 42},
      {NOTIFY_TRADE_ITEM, 0, 1, 2, 2},
      {NOTIFY_TRADE_ITEM, 0, 1, 9, 2},
  };
  for (const Case& c : cases) {
    GameState before = mirror_game_state;
    Deliver(c.code, c.i0, c.i1, c.i2, c.i3);
    EXPECT_TRUE(mirror_game_state == before) << c.code << " " << c.i0 << " " << c.i2 << " " << c.i3;
  }
}

TEST_F(Mirror, SeatCountSetsUpTheMirror) {
  mirror_game_state.seats[1].cash = 900;
  mirror_game_state.lots[5].owner = 1;
  Deliver(NOTIFY_SEAT_COUNT, 3);  // the first since start-up: a set-up
  EXPECT_EQ(mirror_game_state.seat_count, 3);
  EXPECT_EQ(mirror_game_state.lots[5].owner, SEAT_NONE);
  EXPECT_EQ(mirror_game_state.seats[1].square, SQUARE_OUT);
  EXPECT_EQ(mirror_game_state.seats[1].cash, 900);
  mirror_game_state.lots[5].owner = 1;
  Deliver(NOTIFY_SEAT_COUNT, 4);  // a roster change keeps the mirror
  EXPECT_EQ(mirror_game_state.seat_count, 4);
  EXPECT_EQ(mirror_game_state.lots[5].owner, 1);
  Deliver(NOTIFY_SEAT_COUNT, 0);  // a new game clears it
  EXPECT_EQ(mirror_game_state.seat_count, 0);
  EXPECT_EQ(mirror_game_state.seats[1].cash, 0);
  EXPECT_EQ(mirror_game_state.rules.hotel_level, 5);
  EXPECT_EQ(mirror_game_state.deals[0].receiver, SEAT_NONE);
  Deliver(NOTIFY_SEAT_COUNT, 9);
  EXPECT_EQ(mirror_game_state.seat_count, GAME_MAX_SEATS);
}

TEST_F(Mirror, DealRecords) {
  DealRecord* d = mirror_game_state.deals;
  GAME_UpdateDealRecord(0, 2, DEAL_IMMUNITY, 150, 0x3, 0);
  EXPECT_EQ(d[0].uses, 99);
  GAME_UpdateDealRecord(1, 2, DEAL_IMMUNITY, 50, 0x3, 0);  // the same deal: updated, grantor aside
  EXPECT_EQ(d[0].uses, 50);
  EXPECT_EQ(d[1].receiver, SEAT_NONE);
  GAME_UpdateDealRecord(0, 2, DEAL_IMMUNITY, 60, 0x3, 1);  // offered on top of a live deal of 50
  EXPECT_EQ(d[1].uses, 49);
  EXPECT_EQ(d[1].is_pending, 1);
  GAME_UpdateDealRecord(0, 2, DEAL_IMMUNITY, 0, 0x3, 0);  // used up: freed
  EXPECT_EQ(d[0].receiver, SEAT_NONE);
  GAME_UpdateDealRecord(0, 2, DEAL_IMMUNITY, -2000000000, 0x3, 1);  // handed back: at most a whole deal
  EXPECT_EQ(d[1].uses, -99);
  for (int i = 0; i < GAME_DEALS; ++i) d[i] = DealRecord{i + 1, 0, 1, DEAL_FUTURE_RENT, 0, 1};
  DealRecord full[GAME_DEALS];
  std::copy(d, d + GAME_DEALS, full);
  GAME_UpdateDealRecord(0, 3, DEAL_IMMUNITY, 7, 0x40, 0);  // every record in use: refused, nothing lost
  EXPECT_TRUE(std::equal(d, d + GAME_DEALS, full));
  GAME_UpdateDealRecord(0, 1, DEAL_FUTURE_RENT, 5, 2, 0);  // a deal already held is still updated
  EXPECT_EQ(d[1].uses, 5);
}

}  // namespace

namespace {

class MirrorWriter : public Mirror {};

// The payment prompts still open are the mirror's pending debts, one per
// payer, until the host reports the debt paid or the payer leaves.
TEST_F(MirrorWriter, OpenPaymentPromptsStayOnTheStackUntilSettled) {
  auto debt_of = [](int seat) {
    for (int k = 0; k < mirror_game_state.pending_depth; ++k)
      if (mirror_game_state.pending[k].type == PENDING_DEBT && mirror_game_state.pending[k].seat == seat)
        return mirror_game_state.pending[k].argument;
    return -1;
  };
  Deliver(NOTIFY_PROMPT_PAY, 1, 2, 300, 100, 0);
  Deliver(NOTIFY_PROMPT_PAY, 2, SEAT_HOST, 50, 10, 0);
  Deliver(NOTIFY_PROMPT_PAY, 1, 2, 280, 80, 0);  // asked again: one entry, the new amount
  EXPECT_EQ(mirror_game_state.pending_depth, 2);
  EXPECT_EQ(debt_of(1), 280);
  Deliver(NOTIFY_ACTION_RESULT, NOTIFY_PROMPT_PAY, 1, 1);
  EXPECT_EQ(debt_of(1), -1);
  EXPECT_EQ(debt_of(2), 50);
  Deliver(NOTIFY_MOVE_DIRECT, SQUARE_OUT, 12, 2);
  EXPECT_EQ(mirror_game_state.pending_depth, 0);
  Deliver(NOTIFY_PROMPT_PAY, 9, 2, 300, 100, 0);  // no seat
  EXPECT_EQ(mirror_game_state.pending_depth, 0);
}

// A trade's marks (lot and jail-card receivers, trade cash, pending deals)
// go when it closes, as the host's do. The host sends a trade's whole offer
// after every opening: marks still held then go, and the items sent after it
// stay.
TEST_F(MirrorWriter, ATradesMarksGoWhenItClosesAndWhenTheNextOpens) {
  Deliver(NOTIFY_SEAT_COUNT, 3);
  const auto offer = [&] {
    Deliver(NOTIFY_TRADE_ITEM, 0, 1, TRADE_ITEM_LOT, 39, 0);
    Deliver(NOTIFY_TRADE_ITEM, 1, 0, TRADE_ITEM_CASH, 200, 0);
    Deliver(NOTIFY_TRADE_ITEM, 1, 0, TRADE_ITEM_JAIL_CARD, 1, 0);
    ASSERT_EQ(mirror_game_state.lots[39].receiver, 1);
  };
  Deliver(NOTIFY_TRADE_OPEN, 0, 0);
  offer();
  Deliver(NOTIFY_TRADE_CLOSED, TRADE_OUTCOME_REJECTED);
  EXPECT_EQ(mirror_game_state.lots[39].receiver, SEAT_NONE) << "a closed trade leaves no marks";
  EXPECT_EQ(mirror_game_state.seats[1].trade_cash[0], 0);
  EXPECT_EQ(mirror_game_state.decks[1].jail_card_receiver, SEAT_NONE);
  Deliver(NOTIFY_TRADE_OPEN, 0, 0);
  offer();
  Deliver(NOTIFY_TRADE_OPEN, 2, 0);
  EXPECT_EQ(mirror_game_state.lots[39].receiver, SEAT_NONE);
  EXPECT_EQ(mirror_game_state.seats[1].trade_cash[0], 0);
  EXPECT_EQ(mirror_game_state.decks[1].jail_card_receiver, SEAT_NONE);
  Deliver(NOTIFY_TRADE_ITEM, 2, 0, TRADE_ITEM_LOT, 37, 0);
  EXPECT_EQ(mirror_game_state.lots[37].receiver, 0);
}

TEST_F(MirrorWriter, SeatRecordsTheTradeFlagAndTheNewGameClear) {
  GameMessage info = GAME_MakeMessage(NOTIFY_SEAT_INFO, SEAT_HOST, SEAT_ALL, 1, 7, 4, 2);
  GAME_SetMessageText(&info, u"Rita");
  GAME_HandleNotification(&info);
  const SeatRecord& seat = mirror_game_state.seats[1];
  EXPECT_EQ(seat.token, 7);
  EXPECT_EQ(seat.colour, 4);
  EXPECT_EQ(seat.kind, 2);
  EXPECT_EQ(std::u16string(seat.name), u"Rita");
  GameMessage name = GAME_MakeMessage(NOTIFY_SEAT_NAME, SEAT_HOST, SEAT_ALL, 1);
  GAME_SetMessageText(&name, u"Rosa");
  GAME_HandleNotification(&name);
  EXPECT_EQ(std::u16string(seat.name), u"Rosa");
  info.i0 = 6;  // no seat
  GAME_HandleNotification(&info);

  Deliver(NOTIFY_TRADE_OPEN, 1, 0);
  EXPECT_EQ(mirror_game_state.trade_open, 1);
  Deliver(NOTIFY_TRADE_CLOSED, 1);
  EXPECT_EQ(mirror_game_state.trade_open, 0);
  Deliver(NOTIFY_TRADE_OPEN, 1, 0);
  Deliver(NOTIFY_ACTION_RESULT, ACTION_RESET_GAME, 1, SEAT_HOST);
  EXPECT_EQ(mirror_game_state.trade_open, 0);

  Deliver(NOTIFY_PROMPT_PAY, 0, 1, 20, 0, 0);
  Deliver(NOTIFY_SEAT_COUNT, 0);  // a new game clears everything
  EXPECT_EQ(mirror_game_state.pending_depth, 0);
  EXPECT_EQ(mirror_game_state.seats[1].token, 0);
}

}  // namespace
