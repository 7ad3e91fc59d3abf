// Lot eligibility on a board of mixed holdings: every action's flag agrees
// with the rules' own checks, the mortgage and pay-off tests, and the deed
// strip's sets per state.
#include <string>

#include "game/rules/RuleBuild.h"
#include "game/screens/UDMONEY.h"
#include "ibar_fixture.h"

namespace {

class IbarLots : public IbarTest {
 protected:
  void SetUp() override {
    IbarTest::SetUp();
    Seats(3, {0, 1});
    mirror_game_state.rules.mortgage_interest = 10;
    mirror_game_state.rules.even_building = 1;
    // Seat 0: group 0 whole with uneven houses, group 1 whole with one lot
    // mortgaged, a partial group 2, two railroads, one mortgaged.
    Own(0, {1, 3, 6, 8, 9, 11, 5, 15});
    mirror_game_state.lots[1].level = 2;
    mirror_game_state.lots[3].level = 1;
    mirror_game_state.lots[9].mortgaged = 1;
    mirror_game_state.lots[15].mortgaged = 1;
    // Seat 1: group 3 whole with a hotel-high lot, a utility mortgaged, and
    // little cash.
    Own(1, {16, 18, 19, 12});
    mirror_game_state.lots[16].level = 1;
    mirror_game_state.lots[18].level = 1;
    mirror_game_state.lots[19].level = 2;
    mirror_game_state.lots[12].mortgaged = 1;
    mirror_game_state.seats[1].cash = 80;
  }
};

TEST_F(IbarLots, TheFlagsOfEveryLotAgreeWithTheRulesChecks) {
  for (int seat : {0, 1}) {
    for (int s = 0; s < GAME_SQUARES; ++s) {
      if (GAME_SquareLot(s) < 0 || mirror_game_state.lots[s].owner != seat) continue;
      SCOPED_TRACE("seat " + std::to_string(seat) + " square " + std::to_string(s));
      ibar_player = seat;
      ibar_selected_square = s;
      UDIBAR_UpdateLotActionFlags();
      const auto p = static_cast<std::uint8_t>(seat);
      const bool build = GAME_CheckBuildSell(&mirror_game_state, p, s, 1, 0, 0, nullptr, nullptr, nullptr) == 0;
      const bool sell = GAME_CheckBuildSell(&mirror_game_state, p, s, 0, 0, 0, nullptr, nullptr, nullptr) == 0;
      EXPECT_EQ((ibar_lot_action_flags & IBAR_ACT_BUILD) != 0, build);
      EXPECT_EQ((ibar_lot_action_flags & IBAR_ACT_SELL) != 0, sell);
      EXPECT_EQ((ibar_lot_action_flags & IBAR_ACT_MORTGAGE) != 0, UDIBAR_CanMortgageSquare(s) != 0);
      EXPECT_EQ(ibar_flags_cash, mirror_game_state.seats[seat].cash);
      EXPECT_EQ((GAME_BuildableLotsMask(p) & lot_bit_table[s]) != 0, build);
      EXPECT_EQ((GAME_SellableLotsMask(p) & lot_bit_table[s]) != 0, sell);
    }
  }
}

TEST_F(IbarLots, EachLotsActionsOnTheMixedBoard) {
  struct Case {
    int seat, square, flags;
  };
  const Case cases[] = {
      {0, 1, IBAR_ACT_SELL},        // the higher of two uneven lots
      {0, 3, IBAR_ACT_BUILD},       // the lower: build evenly
      {0, 6, IBAR_ACT_MORTGAGE},    // whole group, one mortgaged: no houses
      {0, 9, IBAR_ACT_UNMORTGAGE},  // 60 + (600 + 50) / 100 = 66
      {0, 11, IBAR_ACT_MORTGAGE},   // partial group, no houses
      {0, 5, IBAR_ACT_MORTGAGE},    // railroads have no buildings
      {0, 15, IBAR_ACT_UNMORTGAGE},
      {1, 16, IBAR_ACT_BUILD},  // houses kept even
      {1, 19, IBAR_ACT_SELL},   // building cost 100 > 80 for the rest
      {1, 12, 0},               // 75 + 8 = 83 > 80: cannot pay off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("seat " + std::to_string(c.seat) + " square " + std::to_string(c.square));
    ibar_player = c.seat;
    ibar_selected_square = c.square;
    if (c.seat == 1 && c.square == 16) mirror_game_state.seats[1].cash = 1000;
    UDIBAR_UpdateLotActionFlags();
    mirror_game_state.seats[1].cash = 80;
    EXPECT_EQ(ibar_lot_action_flags, c.flags);
  }
}

TEST_F(IbarLots, MortgagesAndPayOffPrices) {
  // No lot of a kind is mortgageable while one of the owner's lots of that kind has a house.
  EXPECT_EQ(UDIBAR_CanMortgageSquare(1), 0);
  EXPECT_EQ(UDIBAR_CanMortgageSquare(3), 0);
  EXPECT_EQ(UDIBAR_CanMortgageSquare(9), 0);  // already mortgaged
  EXPECT_EQ(UDIBAR_CanMortgageSquare(8), 1);
  mirror_game_state.lots[6].level = 1;  // a house on a lot the player would not touch
  EXPECT_EQ(UDIBAR_CanMortgageSquare(8), 0);
  mirror_game_state.lots[6].level = 0;
  struct Price {
    int square;
    std::int32_t mortgage, interest, price;
  };
  const Price prices[] = {{5, 100, 10, 110}, {1, 30, 15, 35}, {1, 30, 0, 30}, {39, 200, 10, 220}};
  for (const Price& p : prices) {
    SCOPED_TRACE(p.square);
    const std::int32_t saved = lot_info_table[p.square].mortgage;
    lot_info_table[p.square].mortgage = p.mortgage;
    mirror_game_state.rules.mortgage_interest = p.interest;
    EXPECT_EQ(UDIBAR_PayOffPrice(p.square), p.price);
    lot_info_table[p.square].mortgage = saved;
  }
  mirror_game_state.rules.mortgage_interest = 10;
  EXPECT_EQ(UDIBAR_PayableLots(0), lot_bit_table[9] | lot_bit_table[15]);
  EXPECT_EQ(UDIBAR_PayableLots(1), 0);
  mirror_game_state.seats[1].cash = 83;
  EXPECT_EQ(UDIBAR_PayableLots(1), lot_bit_table[12]);
  EXPECT_EQ(UDIBAR_MortgageableLots(0), lot_bit_table[6] | lot_bit_table[8] | lot_bit_table[11] | lot_bit_table[5]);
  EXPECT_EQ(UDIBAR_MortgageableLots(IBAR_BANK), 0);
  EXPECT_EQ(UDIBAR_MortgageableLots(-1), 0);
}

TEST_F(IbarLots, TheStripShowsEachStatesSets) {
  auto bits = [](std::initializer_list<int> squares) {
    std::int32_t m = 0;
    for (int s : squares) m |= lot_bit_table[s];
    return m;
  };
  struct Case {
    int state, seat;
    std::int32_t selectable, payable;
    bool every_card;
  };
  const Case cases[] = {
      {IBAR_PICK_BUILD, 0, bits({3}), 0, false},
      {IBAR_PICK_SELL, 0, bits({1}), 0, false},
      {IBAR_HOTEL_BREAK_UP, 0, bits({1}), 0, false},
      {IBAR_PICK_MORTGAGE, 0, bits({5, 6, 8, 11}), 0, false},
      {IBAR_PICK_UNMORTGAGE, 0, 0, bits({9, 15}), false},
      {IBAR_END_TURN, 0, bits({1, 3, 6, 8, 11, 5}), bits({9, 15}), true},
      {IBAR_MANAGE, IBAR_BANK, ~bits({1, 3, 6, 8, 9, 11, 5, 15, 16, 18, 19, 12}) & 0x0FFFFFFF, 0, true},
      {IBAR_PICK_BUILD, IBAR_BANK, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.state) + " seat " + std::to_string(c.seat));
    const UDIBAR_StripSets sets = UDIBAR_StripCardSets(c.state, c.seat);
    EXPECT_EQ(sets.selectable, c.selectable);
    EXPECT_EQ(sets.payable, c.payable);
    EXPECT_EQ(sets.every_card, c.every_card);
  }
  // Received mortgaged lots: payable in their state, left out of the pay-off pick.
  received_mortgaged_lots = bits({15});
  UDIBAR_SetIbarState(IBAR_RECEIVED_MORTGAGES, 0);
  EXPECT_EQ(UDIBAR_StripCardSets(IBAR_RECEIVED_MORTGAGES, 0).payable, bits({15}));
  EXPECT_EQ(UDIBAR_StripCardSets(IBAR_PICK_UNMORTGAGE, 0).payable, bits({9}));
  // The square actions: the picked lot alone, by its mortgage.
  ibar_selected_square = 9;
  EXPECT_EQ(UDIBAR_StripCardSets(IBAR_SQUARE_ACTIONS, 0).payable, bits({9}));
  ibar_selected_square = 8;
  EXPECT_EQ(UDIBAR_StripCardSets(IBAR_SQUARE_ACTIONS, 0).selectable, bits({8}));
  // Outside the board and trade screens no card shows.
  screen_mode = SCREEN_STATUS_PANEL;
  ibar_player = 0;
  UDIBAR_ShowIbarState(IBAR_END_TURN);
  UDIBAR_UpdateStripCards();
  for (int s = 0; s < GAME_SQUARES; ++s) EXPECT_EQ(strip_card_picture[s], 0) << s;
}

TEST(Money, AmountsPrintInTheSystemInForce) {
  struct Case {
    std::int32_t amount;
    int with_symbol;
    const char16_t* text;
  };
  const Case cases[] = {
      {1500, 1, u"$ 1500"},
      {1500, 0, u"1500"},
      {0, 1, u"$ 0"},
      {0, 0, u"0"},
      {-75, 1, u"$ -75"},
      {-75, 0, u"-75"},
      {INT32_MIN, 1, u"$ -2147483648"},
      {INT32_MAX, 0, u"2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    for (int system : {13, 0, 2, 12, 99, -1}) {
      char16_t out[UDBRASS_MONEY_CHARS];
      UDBRASS_FormatMoney(c.amount, static_cast<std::int16_t>(system), out, c.with_symbol);
      EXPECT_EQ(std::u16string(out), c.text) << "system " << system;
    }
  }
  EXPECT_EQ(UDBRASS_MoneyText(250, 1), u"$ 250");
}

TEST(Money, EverySystemOfTheTablePrintsItsForm) {
  const char16_t* with[UDBRASS_CURRENCY_SYSTEMS] = {u"\u00A3 -3", u"F -300", u"DM -60",    u"-300",    u"f -300",
                                                    u"KR -60",    u"-60 MK", u"-60 KR.",   u"KR. -60", u"F -60",
                                                    u"$ -30",     u"$ -3",   u"\u20AC -3", u"$ -3"};
  const char16_t* without[UDBRASS_CURRENCY_SYSTEMS] = {u"-3",  u"-300", u"-60", u"-300", u"-300", u"-60", u"-60",
                                                       u"-60", u"-60",  u"-60", u"-30",  u"-3",   u"-3",  u"-3"};
  for (int system = 0; system < UDBRASS_CURRENCY_SYSTEMS; ++system) {
    SCOPED_TRACE(system);
    char16_t out[UDBRASS_MONEY_CHARS];
    UDBRASS_FormatMoneyIn(system, -3, out, 1);
    EXPECT_EQ(std::u16string(out), with[system]);
    UDBRASS_FormatMoneyIn(system, -3, out, 0);
    EXPECT_EQ(std::u16string(out), without[system]);
  }
}

}  // namespace
