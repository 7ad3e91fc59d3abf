// The trade screen's input without its pictures: presses and characters
// through the screen's event handler change the stored offer as the hot
// spots, the partner list, the cash keypad and the deal pickers say; what
// leaves for the host is read back from the ring.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Timers.h"
#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDTRADE.h"
#include "game/screens/UDTRADEDraw.h"
#include "game/screens/UDTRADEInput.h"
#include "trade_deed_point.h"

namespace {

struct Held {
  std::int32_t giver, receiver, kind, value, mask;
  bool operator==(const Held&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Held& h) {
  return o << "{" << h.giver << "->" << h.receiver << " kind " << h.kind << " value " << h.value << " mask " << h.mask
           << "}";
}
std::vector<Held> List() {
  std::vector<Held> out;
  for (int i = 0; i < trade_item_count; ++i) {
    const GameMessage& m = trade_items[i];
    out.push_back({m.i0, m.i1, m.i2, m.i3, m.i4});
  }
  return out;
}

class TradeInput : public ::testing::Test {
 protected:
  static constexpr char16_t kLotName[] = u"Test Lane";
  void SetUp() override {
    NET_Reset();
    mirror_game_state = GameState{};
    OPTS_SetDefaultRules(&mirror_game_state.rules);
    mirror_game_state.rules.future_rent_deals = mirror_game_state.rules.immunity_deals = 1;
    for (LotState& l : mirror_game_state.lots) l.owner = l.receiver = SEAT_NONE;
    for (CardDeck& d : mirror_game_state.decks) d.jail_card_holder = d.jail_card_receiver = SEAT_NONE;
    for (DealRecord& d : mirror_game_state.deals) d.receiver = SEAT_NONE;
    for (int s = 0; s < GAME_MAX_SEATS; ++s) seat_is_local[s] = local_human_seats[s] = computer_seats[s] = 0;
    // Names of the fixture's own: an earlier test may leave the table
    // pointing at texts it has freed.
    for (int q = 0; q < GAME_SQUARES; ++q) {
      saved_names_[q] = lot_info_table[q].name;
      lot_info_table[q].name = kLotName;
    }
    local_player = SEAT_NONE;
    timers_clock = 100000;
    screen_mode = SCREEN_BOARD;
    ibar_player = 0;
    UDTRADE_Init();
  }
  void TearDown() override {
    UDTRADE_ResetOffer();
    screen_mode = SCREEN_BOARD;
    UDTRADE_Update();
    UDTRADE_Shutdown();
    NET_Reset();
    screen_mode = SCREEN_INTRO;
    for (int s = 0; s < GAME_MAX_SEATS; ++s) seat_is_local[s] = local_human_seats[s] = computer_seats[s] = 0;
    for (int q = 0; q < GAME_SQUARES; ++q) lot_info_table[q].name = saved_names_[q];
    local_player = SEAT_NONE;
  }
  // Seats 0..n-1 (seat 0 the person here); seat 0 owns squares 1 and 3,
  // seat 1 squares 6, 8 and 9; the trade screen entered with seat 1 as partner.
  void Enter(int n = 3) {
    mirror_game_state.seat_count = static_cast<std::uint8_t>(n);
    for (int s = 0; s < n; ++s) {
      mirror_game_state.seats[s].square = 0;
      mirror_game_state.seats[s].cash = 1500;
    }
    seat_is_local[0] = local_human_seats[0] = 1;
    for (int q : {1, 3}) mirror_game_state.lots[q].owner = 0;
    for (int q : {6, 8, 9}) mirror_game_state.lots[q].owner = 1;
    UDBOARD_SetScreenMode(SCREEN_TRADE);
    UDTRADE_Update();
    if (n > 2) {
      ASSERT_EQ(trade_partner_list_open, 1);
      Key('2');
    }
    ASSERT_EQ(trade_partner, 1);
    UDTRADE_Redraw();
    Posted();
  }
  static void Event(std::uint8_t type, int a, int b = 0) {
    LE_QUEUE_MessageRecord m{};
    m.type = type;
    m.a = static_cast<std::uint32_t>(a);
    m.b = static_cast<std::uint32_t>(b);
    UDTRADE_HandleEvent(&m);
  }
  static void Press(int x, int y) { Event(UIMSG_LEFT_BUTTON_DOWN, x, y); }
  static void Key(int c) { Event(UIMSG_KEY_CHAR, c); }
  static void Type(const char* s) {
    for (; *s; ++s) Key(*s);
  }
  static void PressRect(const TradeRect& r) { Press((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  static bool DeedPoint(int area, int square, int* x, int* y) { return TradeDeedPoint(area, square, x, y); }
  static void PressDeed(int area, int square) {
    int x, y;
    ASSERT_TRUE(DeedPoint(area, square, &x, &y)) << "square " << square << " in area " << area;
    Press(x, y);
  }
  // A deed press, and its slide run to the end.
  static void MoveDeed(int area, int square) {
    PressDeed(area, square);
    for (int i = 0; i < 8 && trade_slide_step != TRADE_SLIDE_NONE; ++i) {
      timers_clock += 30;
      UDTRADE_Update();
    }
    ASSERT_EQ(trade_slide_step, TRADE_SLIDE_NONE);
  }
  static std::vector<GameMessage> Posted() {
    std::vector<GameMessage> out;
    GameMessage m;
    while (NET_GetMessage(&m)) out.push_back(m);
    return out;
  }
  static void PressKeypad(int key) {
    const TradeRect& r = trade_keypad_rects[key];
    Press(trade_keypad_x + (r.left + r.right) / 2, trade_keypad_y + (r.top + r.bottom) / 2);
  }
  static void Live(int receiver, int grantor, int kind, int uses, int mask) {
    for (DealRecord& d : mirror_game_state.deals) {
      if (d.receiver != SEAT_NONE) continue;
      d = DealRecord{mask, grantor, receiver, kind, 0, uses};
      return;
    }
  }
  const char16_t* saved_names_[GAME_SQUARES] = {};
};

// ---- Partner list ----

TEST_F(TradeInput, ThePartnerListPicksOnlyOtherSeatsStillPlaying) {
  mirror_game_state.seat_count = 4;
  for (int s = 0; s < 4; ++s) mirror_game_state.seats[s].square = 0;
  mirror_game_state.seats[2].square = SQUARE_OUT;
  seat_is_local[0] = local_human_seats[0] = 1;
  UDBOARD_SetScreenMode(SCREEN_TRADE);
  UDTRADE_Update();
  ASSERT_EQ(trade_partner_list_open, 1);
  EXPECT_EQ(trade_last_line, TRADE_LINE_CHOOSE_PARTNER);
  // Rows only for seats 1 and 3, the second row below the first.
  EXPECT_EQ(trade_partner_rects[0].right, 0);
  EXPECT_EQ(trade_partner_rects[2].right, 0);
  EXPECT_EQ(trade_partner_rects[1].top, TRADE_LIST_ROW_H - 5);
  EXPECT_EQ(trade_partner_rects[3].top, 2 * TRADE_LIST_ROW_H - 5);
  for (int refused : {'1', '3', '7', '0'}) {
    Key(refused);
    EXPECT_EQ(trade_partner_picked, -1) << char(refused);
    EXPECT_EQ(trade_partner_list_open, 1);
  }
  // A press on seat 3's name, at the row's left (its token box is at 126).
  Press(TRADE_LIST_X + 40, TRADE_LIST_Y + 2 * TRADE_LIST_ROW_H + 8);
  EXPECT_EQ(trade_partner, 3);
  EXPECT_EQ(trade_pair_code, 3);
  EXPECT_EQ(trade_sender_seat, 0);
  EXPECT_EQ(trade_partner_list_open, 0);
}

// ---- Cash keypad ----

TEST_F(TradeInput, TheKeypadKeepsItsLimitsAndOneCashItem) {
  ASSERT_NO_FATAL_FAILURE(Enter());
  struct Step {
    bool key;  // a character, else a keypad button
    int what;
  };
  const struct {
    const char* what;
    int side;
    std::vector<Step> steps;
    std::int32_t value;
  } cases[] = {
      {"buttons add", 0, {{false, TRADE_KEY_500}, {false, TRADE_KEY_20}, {false, TRADE_KEY_1}}, 521},
      {"digits append, a seventh is ignored",
       0,
       {{true, '1'}, {true, '2'}, {true, '3'}, {true, '4'}, {true, '5'}, {true, '6'}, {true, '7'}},
       123456},
      {"the largest amount, and a button beyond it does nothing",
       1,
       {{true, '9'},
        {true, '9'},
        {true, '9'},
        {true, '9'},
        {true, '9'},
        {true, '9'},
        {false, TRADE_KEY_1},
        {false, TRADE_KEY_500}},
       999999},
      {"backspace drops the last digit", 1, {{true, '4'}, {true, '2'}, {true, TRADE_CHAR_BACKSPACE}}, 4},
      {"clear", 0, {{true, '4'}, {false, TRADE_KEY_CLEAR}, {false, TRADE_KEY_5}}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UDTRADE_ClosePopups(false);
    while (trade_item_count) UDTRADE_RemoveTradeItem(0);
    UDTRADE_Redraw();
    PressRect(trade_hot_spots[c.side == 0 ? TRADE_SPOT_CASH_PROPOSER : TRADE_SPOT_CASH_PARTNER][0]);
    ASSERT_EQ(trade_keypad_open, 1);
    EXPECT_EQ(trade_keypad_x, c.side * 600 + 4);
    for (const Step& s : c.steps) s.key ? Key(s.what) : PressKeypad(s.what);
    EXPECT_EQ(trade_keypad_value, c.value);
    const std::int32_t giver = c.side == 0 ? 0 : 1;
    EXPECT_EQ(List(), (std::vector<Held>{{giver, 1 - giver, TRADE_ITEM_CASH, c.value, 0}}));
    EXPECT_EQ(trade_cash_values[c.side == 0 ? TRADE_CASH_PROPOSER_OFFERS : TRADE_CASH_PARTNER_OFFERS], c.value);
    EXPECT_EQ(trade_cash_values[TRADE_CASH_PROPOSER], 1500 + (c.side == 0 ? -c.value : c.value));
    EXPECT_EQ(trade_cash_values[TRADE_CASH_PARTNER], 1500 + (c.side == 0 ? c.value : -c.value));
  }
}

// The keypad plays its Accept out without holding the screen: the very next
// click (here on the partner's cash) is the screen's, not the closing keypad's.
TEST_F(TradeInput, TheClickAfterTheKeypadsAcceptIsTheScreens) {
  ASSERT_NO_FATAL_FAILURE(Enter());
  PressRect(trade_hot_spots[TRADE_SPOT_CASH_PROPOSER][0]);
  Type("30");
  PressKeypad(TRADE_KEY_ACCEPT);
  ASSERT_EQ(trade_keypad_closing, 1);
  PressRect(trade_hot_spots[TRADE_SPOT_CASH_PARTNER][0]);
  EXPECT_EQ(trade_keypad_open, 1);
  EXPECT_EQ(trade_keypad_closing, 0);
  EXPECT_EQ(trade_keypad_x, 600 + 4) << "the partner's keypad opened";
  EXPECT_EQ(List(), (std::vector<Held>{{0, 1, TRADE_ITEM_CASH, 30, 0}}));
}

TEST_F(TradeInput, AcceptingAndCancellingTheKeypad) {
  ASSERT_NO_FATAL_FAILURE(Enter());
  // The partner offers 40, then the proposer types 300 and accepts with return.
  PressRect(trade_hot_spots[TRADE_SPOT_CASH_PARTNER][1]);
  Type("40\r");
  EXPECT_EQ(trade_keypad_closing, 1);
  UDTRADE_Redraw();
  EXPECT_EQ(trade_keypad_open, 0) << "no pressed picture runs: the keypad closes at the next redraw";
  EXPECT_EQ(List(), (std::vector<Held>{{1, 0, TRADE_ITEM_CASH, 40, 0}}));
  PressRect(trade_hot_spots[TRADE_SPOT_CASH_PROPOSER][0]);
  Type("300");
  PressKeypad(TRADE_KEY_ACCEPT);
  EXPECT_EQ(trade_cash_values[TRADE_CASH_PROPOSER_OFFERS], 300);
  EXPECT_EQ(trade_cash_values[TRADE_CASH_PARTNER_OFFERS], 0) << "one amount, in one direction";
  EXPECT_EQ(List(), (std::vector<Held>{{0, 1, TRADE_ITEM_CASH, 300, 0}}));
  UDTRADE_Redraw();
  // Typing for the partner and cancelling brings the proposer's 300 back.
  PressRect(trade_hot_spots[TRADE_SPOT_CASH_PARTNER][0]);
  Type("77");
  EXPECT_EQ(List(), (std::vector<Held>{{1, 0, TRADE_ITEM_CASH, 77, 0}}));
  PressKeypad(TRADE_KEY_CANCEL);
  EXPECT_EQ(List(), (std::vector<Held>{{0, 1, TRADE_ITEM_CASH, 300, 0}}));
  EXPECT_EQ(trade_cash_values[TRADE_CASH_PROPOSER_OFFERS], 300);
  EXPECT_EQ(trade_cash_values[TRADE_CASH_PARTNER_OFFERS], 0);
  UDTRADE_Redraw();
  // A press on the offered amount takes it back to 0.
  PressRect(trade_hot_spots[TRADE_SPOT_OFFERED_PROPOSER][0]);
  EXPECT_EQ(List(), (std::vector<Held>{{0, 1, TRADE_ITEM_CASH, 0, 0}}));
}

// The cash after the trade is a 32-bit value whatever the cash of a seat.
TEST_F(TradeInput, CashAfterTheTradeStaysInThirtyTwoBits) {
  EXPECT_EQ(UDTRADE_CashAfter(INT_MAX, 0, TRADE_KEYPAD_MAX), INT_MAX);
  EXPECT_EQ(UDTRADE_CashAfter(INT_MIN, TRADE_KEYPAD_MAX, 0), INT_MIN);
  EXPECT_EQ(UDTRADE_CashAfter(1500, 300, 40), 1240);
  ASSERT_NO_FATAL_FAILURE(Enter());
  mirror_game_state.seats[1].cash = INT_MAX - 5;
  PressRect(trade_hot_spots[TRADE_SPOT_CASH_PROPOSER][0]);
  Type("999999");
  EXPECT_EQ(trade_cash_values[TRADE_CASH_PARTNER], INT_MAX);
  UDTRADE_Redraw();
  EXPECT_EQ(trade_view.cash_after[1], INT_MAX);
}

// ---- Deeds, cards and the proposal ----

TEST_F(TradeInput, DeedsMoveBetweenHoldingsAndOffer) {
  ASSERT_NO_FATAL_FAILURE(Enter());
  MoveDeed(TRADE_AREA_PROPOSER_HOLDS, 3);
  MoveDeed(TRADE_AREA_PARTNER_HOLDS, 8);
  EXPECT_EQ(List(), (std::vector<Held>{{0, 1, TRADE_ITEM_LOT, 3, 0}, {1, 0, TRADE_ITEM_LOT, 8, 0}}));
  EXPECT_EQ(trade_view.offers[0], lot_bit_table[3]);
  EXPECT_EQ(trade_view.offers[1], lot_bit_table[8]);
  // A press while a slide runs does nothing.
  PressDeed(TRADE_AREA_PARTNER_HOLDS, 6);
  ASSERT_NE(trade_slide_step, TRADE_SLIDE_NONE);
  int x, y;
  ASSERT_TRUE(DeedPoint(TRADE_AREA_PARTNER_HOLDS, 9, &x, &y));
  Press(x, y);
  EXPECT_EQ(trade_item_count, 3);
  for (int i = 0; i < 8; ++i) timers_clock += 30, UDTRADE_Update();
  // Taken back from the offer.
  MoveDeed(TRADE_AREA_PROPOSER_OFFERS, 3);
  EXPECT_EQ(List(), (std::vector<Held>{{1, 0, TRADE_ITEM_LOT, 8, 0}, {1, 0, TRADE_ITEM_LOT, 6, 0}}));
}

// Overlapping deeds answer by the stacking order, railways before streets:
// holdings too many to stand side by side are fanned in the strip's columns.
TEST_F(TradeInput, OverlappingDeedsResolveByTheStackOrder) {
  ASSERT_NO_FATAL_FAILURE(Enter());
  for (int q : {1, 3, 5, 6, 8, 9, 11, 12, 13, 14, 15, 16, 18, 19, 21, 23}) mirror_game_state.lots[q].owner = 0;
  UDTRADE_Redraw();
  // Squares 15 and 5 share a column, 5 lower and overlapping 15.
  int x15, y15, x5, y5;
  ASSERT_TRUE(DeedPoint(TRADE_AREA_PROPOSER_HOLDS, 15, &x15, &y15));
  ASSERT_TRUE(DeedPoint(TRADE_AREA_PROPOSER_HOLDS, 5, &x5, &y5));
  // A point in both deeds is answered with 5.
  const int ox = trade_area_origin[0][0], oy = trade_area_origin[0][1];
  EXPECT_EQ(UDTRADE_HitTestDeedStacks(ox + 20, oy + 75), 5);
  EXPECT_EQ(UDTRADE_HitTestDeedStacks(ox + 1, oy + 1), -1);
}

TEST_F(TradeInput, JailCardsAreOfferedAndTakenBack) {
  mirror_game_state.decks[1].jail_card_holder = 1;
  ASSERT_NO_FATAL_FAILURE(Enter());
  ASSERT_EQ(trade_view.jail_card_state[1], TRADE_HELD_BY_PARTNER);
  PressRect(trade_jail_card_rects[1][TRADE_PLACE_PROPOSER_HOLDS]);
  EXPECT_EQ(trade_item_count, 0) << "the proposer holds no card";
  PressRect(trade_jail_card_rects[1][TRADE_PLACE_PARTNER_HOLDS]);
  EXPECT_EQ(List(), (std::vector<Held>{{1, 0, TRADE_ITEM_JAIL_CARD, 1, 0}}));
  UDTRADE_Redraw();
  EXPECT_EQ(trade_view.jail_card_state[1], TRADE_OFFERED_BY_PARTNER);
  PressRect(trade_jail_card_rects[1][TRADE_PLACE_PARTNER_OFFERS]);
  EXPECT_EQ(trade_item_count, 0);
}

TEST_F(TradeInput, AProposalMustGiveAndGet) {
  ASSERT_NO_FATAL_FAILURE(Enter());
  auto propose = [] {
    trade_last_line = 0;
    PressRect(trade_hot_spots[TRADE_SPOT_PROPOSE][0]);
    return Posted();
  };
  MoveDeed(TRADE_AREA_PROPOSER_HOLDS, 1);
  EXPECT_TRUE(propose().empty());
  EXPECT_EQ(trade_last_line, TRADE_LINE_BOTH_MUST_GIVE) << "only the proposer gives";
  // A cash item of 0 from the partner does not count.
  PressRect(trade_hot_spots[TRADE_SPOT_CASH_PARTNER][0]);
  PressKeypad(TRADE_KEY_ACCEPT);
  UDTRADE_Redraw();
  EXPECT_TRUE(propose().empty());
  EXPECT_EQ(trade_last_line, TRADE_LINE_BOTH_MUST_GIVE);
  PressRect(trade_hot_spots[TRADE_SPOT_CASH_PARTNER][0]);
  Type("25\r");
  UDTRADE_Redraw();
  // With the buttons unlit nothing happens.
  trade_locked = 1;
  UDTRADE_Redraw();
  EXPECT_TRUE(propose().empty());
  EXPECT_EQ(trade_last_line, 0);
  trade_locked = 0;
  UDTRADE_Redraw();
  const std::vector<GameMessage> sent = propose();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].code, ACTION_OPEN_TRADE);
  EXPECT_EQ(sent[0].from, 0);
  EXPECT_EQ(sent[0].i0, 1);
}

TEST_F(TradeInput, CancelLeavesForTheBoard) {
  ASSERT_NO_FATAL_FAILURE(Enter());
  MoveDeed(TRADE_AREA_PROPOSER_HOLDS, 1);
  PressRect(trade_hot_spots[TRADE_SPOT_CANCEL][0]);
  EXPECT_EQ(screen_mode, SCREEN_BOARD);
  EXPECT_EQ(ibar_pressed_button, IBAR_SLOT_SHOW_BOARD);
  EXPECT_EQ(trade_item_count, 0);
  EXPECT_EQ(trade_sender_seat, TRADE_NO_SENDER);
  EXPECT_TRUE(Posted().empty());
}

// While the host holds the trade only the offers' deal buttons answer, in viewing mode.
TEST_F(TradeInput, AHostTradeIsOnlyViewed) {
  ASSERT_NO_FATAL_FAILURE(Enter(2));
  mirror_game_state.decks[0].jail_card_holder = 1;
  GameMessage m = GAME_MakeMessage(NOTIFY_TRADE_OPEN, SEAT_HOST, SEAT_ALL, 1);
  UDTRADE_HandleTradeMessage(&m);
  for (GameMessage item :
       {GAME_MakeMessage(NOTIFY_TRADE_ITEM, SEAT_HOST, SEAT_ALL, 1, 0, TRADE_ITEM_LOT, 6),
        GAME_MakeMessage(NOTIFY_TRADE_ITEM, SEAT_HOST, SEAT_ALL, 1, 0, TRADE_ITEM_IMMUNITY, 4, lot_bit_table[9])})
    UDTRADE_HandleTradeMessage(&item);
  const std::vector<Held> before = List();
  ASSERT_EQ(trade_view.deal_flags[TRADE_FLAGS_IMMUNITY] & TRADE_OFFERED_BY_PROPOSER, TRADE_OFFERED_BY_PROPOSER);
  PressRect(trade_hot_spots[TRADE_SPOT_CASH_PROPOSER][0]);
  PressRect(trade_jail_card_rects[0][TRADE_PLACE_PARTNER_HOLDS]);
  int x, y;
  ASSERT_TRUE(DeedPoint(TRADE_AREA_PARTNER_HOLDS, 1, &x, &y));
  Press(x, y);
  PressRect(trade_hot_spots[TRADE_SPOT_NEW_IMMUNITY][0]);
  EXPECT_EQ(trade_keypad_open, 0);
  EXPECT_EQ(trade_picker_open[TRADE_PICKER_IMMUNITY], 0);
  EXPECT_EQ(List(), before);
  PressRect(trade_deal_button_rects[TRADE_PICKER_IMMUNITY][TRADE_PLACE_PROPOSER_OFFERS]);
  ASSERT_EQ(trade_picker_open[TRADE_PICKER_IMMUNITY], 1);
  EXPECT_EQ(trade_picker_mode[TRADE_PICKER_IMMUNITY], DEAL_PICKER_VIEW);
  EXPECT_EQ(trade_picker_row_count, 1);
  // Marking does nothing to the offer; OK closes.
  Press(700, 120);
  PressRect(trade_picker_ok_rect);
  EXPECT_EQ(trade_picker_open[TRADE_PICKER_IMMUNITY], 0);
  EXPECT_EQ(List(), before);
}

// ---- Deal pickers ----

TEST_F(TradeInput, ANewDealOnThreeLotsIsOneItemPerLot) {
  ASSERT_NO_FATAL_FAILURE(Enter());
  MoveDeed(TRADE_AREA_PROPOSER_HOLDS, 3);
  PressRect(trade_hot_spots[TRADE_SPOT_NEW_FUTURE_RENT][0]);
  ASSERT_EQ(trade_picker_open[TRADE_PICKER_FUTURE_RENT], 1);
  EXPECT_EQ(trade_picker_mode[TRADE_PICKER_FUTURE_RENT], DEAL_PICKER_START);
  // The proposer's holdings: the proposer receives, the partner grants (side 1).
  Press(100, 400);
  ASSERT_EQ(trade_picker_mode[TRADE_PICKER_FUTURE_RENT], DEAL_PICKER_LOTS);
  EXPECT_EQ(trade_active_side, TRADE_SIDE_PARTNER);
  // Side 1 takes the partner's holdings and the proposer's offer, nothing of the proposer's holdings.
  PressDeed(TRADE_AREA_PROPOSER_HOLDS, 1);
  EXPECT_EQ(trade_picker_lots, 0);
  PressDeed(TRADE_AREA_PARTNER_HOLDS, 8);
  PressDeed(TRADE_AREA_PARTNER_HOLDS, 6);
  PressDeed(TRADE_AREA_PARTNER_HOLDS, 8);
  PressDeed(TRADE_AREA_PARTNER_HOLDS, 8);
  PressDeed(TRADE_AREA_PROPOSER_OFFERS, 3);  // the partner's after the trade
  EXPECT_EQ(trade_picker_lots, lot_bit_table[3] | lot_bit_table[6] | lot_bit_table[8]);
  EXPECT_EQ(trade_picker_row_count, 3);
  EXPECT_EQ(trade_picker_rows[0].lot_mask, lot_bit_table[3]) << "rows in bit order";
  EXPECT_EQ(trade_picker_top_row, 0) << "the top row follows the lot added";
  PressRect(trade_picker_ok_rect);
  ASSERT_EQ(trade_picker_mode[TRADE_PICKER_FUTURE_RENT], DEAL_PICKER_COUNT);
  Type("123");
  EXPECT_EQ(trade_picker_count, 12) << "two digits at most";
  Key(TRADE_CHAR_BACKSPACE);
  EXPECT_EQ(trade_picker_count, 1);
  Key('2');
  Key(TRADE_CHAR_RETURN);
  ASSERT_EQ(trade_picker_mode[TRADE_PICKER_FUTURE_RENT], DEAL_PICKER_CONFIRM);
  PressRect(trade_picker_ok_rect);
  EXPECT_EQ(trade_picker_open[TRADE_PICKER_FUTURE_RENT], 0);
  EXPECT_EQ(List(), (std::vector<Held>{{0, 1, TRADE_ITEM_LOT, 3, 0},
                                       {1, 0, TRADE_ITEM_FUTURE_RENT, 12, lot_bit_table[3]},
                                       {1, 0, TRADE_ITEM_FUTURE_RENT, 12, lot_bit_table[6]},
                                       {1, 0, TRADE_ITEM_FUTURE_RENT, 12, lot_bit_table[8]}}));
  UDTRADE_Redraw();
  EXPECT_EQ(trade_view.deal_flags[TRADE_FLAGS_FUTURE_RENT] & TRADE_OFFERED_BY_PARTNER, TRADE_OFFERED_BY_PARTNER);
}

TEST_F(TradeInput, PickersCloseWithoutLotsOrCount) {
  ASSERT_NO_FATAL_FAILURE(Enter());
  for (int count_step : {0, 1}) {
    SCOPED_TRACE(count_step);
    PressRect(trade_hot_spots[TRADE_SPOT_NEW_IMMUNITY][0]);
    Press(100, 300);  // the proposer's holdings: the partner grants
    ASSERT_EQ(trade_picker_mode[TRADE_PICKER_IMMUNITY], DEAL_PICKER_LOTS);
    if (count_step) {
      PressDeed(TRADE_AREA_PARTNER_HOLDS, 6);
      PressRect(trade_picker_ok_rect);
      Type("0");
    }
    PressRect(trade_picker_ok_rect);
    EXPECT_EQ(trade_picker_open[TRADE_PICKER_IMMUNITY], 0);
    EXPECT_EQ(trade_item_count, 0);
  }
}

// A live deal handed over is a pair: the uses to the other party and as
// many taken from the holder; the cap of the other party's own live deal
// applies to both, so no uses are lost.
TEST_F(TradeInput, HandingOverALiveDealStoresAPair) {
  Live(0, 2, DEAL_FUTURE_RENT, 7, lot_bit_table[21]);
  Live(0, 2, DEAL_FUTURE_RENT, 30, lot_bit_table[23]);
  Live(1, 2, DEAL_FUTURE_RENT, 95, lot_bit_table[23]);
  ASSERT_NO_FATAL_FAILURE(Enter());
  ASSERT_EQ(trade_view.deal_flags[TRADE_FLAGS_FUTURE_RENT] & TRADE_HELD_BY_PROPOSER, TRADE_HELD_BY_PROPOSER);
  PressRect(trade_deal_button_rects[TRADE_PICKER_FUTURE_RENT][TRADE_PLACE_PROPOSER_HOLDS]);
  ASSERT_EQ(trade_picker_mode[TRADE_PICKER_FUTURE_RENT], DEAL_PICKER_HAND_OVER);
  ASSERT_EQ(trade_picker_row_count, 2);
  EXPECT_EQ(trade_picker_rows[0].uses, 7);
  EXPECT_EQ(trade_picker_rows[1].uses, 30);
  Press(700, 120);
  Press(700, 134);
  EXPECT_EQ(trade_picker_rows[0].marked, 1);
  EXPECT_EQ(trade_picker_rows[1].marked, 1);
  PressRect(trade_picker_ok_rect);
  EXPECT_EQ(List(), (std::vector<Held>{{0, 1, TRADE_ITEM_FUTURE_RENT, 7, lot_bit_table[21]},
                                       {1, 0, TRADE_ITEM_FUTURE_RENT, -7, lot_bit_table[21]},
                                       {0, 1, TRADE_ITEM_FUTURE_RENT, 4, lot_bit_table[23]},
                                       {1, 0, TRADE_ITEM_FUTURE_RENT, -4, lot_bit_table[23]}}));
  // Taking one out removes both items of its pair.
  UDTRADE_Redraw();
  PressRect(trade_deal_button_rects[TRADE_PICKER_FUTURE_RENT][TRADE_PLACE_PROPOSER_OFFERS]);
  ASSERT_EQ(trade_picker_mode[TRADE_PICKER_FUTURE_RENT], DEAL_PICKER_TAKE_OUT);
  ASSERT_EQ(trade_picker_row_count, 2);
  Press(700, 120);
  PressRect(trade_picker_ok_rect);
  EXPECT_EQ(List(), (std::vector<Held>{{0, 1, TRADE_ITEM_FUTURE_RENT, 4, lot_bit_table[23]},
                                       {1, 0, TRADE_ITEM_FUTURE_RENT, -4, lot_bit_table[23]}}));
}

// A deal made useless by the trade's own lots goes with its pair's second
// item (the same lots, the seats swapped), not with another item handing
// uses back to the same receiver.
TEST_F(TradeInput, ASettledDealDropsItsOwnPair) {
  ASSERT_NO_FATAL_FAILURE(Enter());
  auto store = [](std::int32_t g, std::int32_t r, std::int32_t v, std::int32_t mask) {
    GameMessage m = GAME_MakeMessage(ACTION_SET_TRADE_ITEM, 0, SEAT_HOST, g, r, TRADE_ITEM_IMMUNITY, v, mask);
    UDTRADE_StoreTradeItem(&m);
  };
  // Uses handed back to seat 0 on seat 1's lot 8, from the host's list.
  store(1, 0, -3, lot_bit_table[8]);
  // Seat 1 hands seat 0 its live immunity on lot 6, which seat 0 then gets in the trade.
  store(1, 0, 5, lot_bit_table[6]);
  store(0, 1, -5, lot_bit_table[6]);
  const std::int32_t after[2] = {lot_bit_table[1] | lot_bit_table[3] | lot_bit_table[6],
                                 lot_bit_table[8] | lot_bit_table[9]};
  UDTRADE_DropSettledDeals(after);
  EXPECT_EQ(List(), (std::vector<Held>{{1, 0, TRADE_ITEM_IMMUNITY, -3, lot_bit_table[8]}}))
      << "seat 1 keeps the 5 uses of the deal that went";
}

TEST_F(TradeInput, PickerRowsAreCappedAndTheirTextsBounded) {
  static const std::u16string kLong(300, u'x');
  for (int q = 0; q < GAME_SQUARES; ++q) lot_info_table[q].name = kLong.c_str();
  int uses = 10;
  for (int q = 0; q < GAME_SQUARES; ++q)
    if (lot_bit_table[q]) Live(0, 2, DEAL_IMMUNITY, uses++, lot_bit_table[q]);
  // Two more records on combined masks give more live deals than rows.
  Live(0, 2, DEAL_IMMUNITY, 3, lot_bit_table[1] | lot_bit_table[3]);
  Live(0, 2, DEAL_IMMUNITY, 4, lot_bit_table[6] | lot_bit_table[8]);
  ASSERT_NO_FATAL_FAILURE(Enter());
  PressRect(trade_deal_button_rects[TRADE_PICKER_IMMUNITY][TRADE_PLACE_PROPOSER_HOLDS]);
  ASSERT_EQ(trade_picker_open[TRADE_PICKER_IMMUNITY], 1);
  EXPECT_EQ(trade_picker_row_count, TRADE_PICKER_ROWS);
  for (const TradePickerRow& r : trade_picker_rows)
    EXPECT_EQ(std::u16string(r.text).size(), static_cast<std::size_t>(TRADE_PICKER_ROW_CHARS - 1));
  // Scrolling stays within the rows.
  for (int i = 0; i < 40; ++i) PressRect(trade_picker_down_rect);
  EXPECT_EQ(trade_picker_top_row, TRADE_PICKER_ROWS - 1);
  EXPECT_EQ(UDTRADE_HitTestPickerRow(700, 120), TRADE_PICKER_ROWS - 1);
  EXPECT_EQ(UDTRADE_HitTestPickerRow(700, 134), -1);
  for (int i = 0; i < 40; ++i) PressRect(trade_picker_up_rect);
  EXPECT_EQ(trade_picker_top_row, 0);
  PressRect(trade_picker_ok_rect);
  // With no rows scrolling does nothing.
  for (DealRecord& d : mirror_game_state.deals) d.receiver = SEAT_NONE;
  PressRect(trade_hot_spots[TRADE_SPOT_NEW_IMMUNITY][0]);
  Press(100, 300);
  PressRect(trade_picker_down_rect);
  EXPECT_EQ(trade_picker_row_count, 0);
  EXPECT_EQ(trade_picker_top_row, 0);
  EXPECT_EQ(UDTRADE_HitTestPickerRow(700, 120), -1);
}

}  // namespace
