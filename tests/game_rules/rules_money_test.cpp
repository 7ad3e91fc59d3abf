// Payments, liquidation value, the pot, the trade broadcast and the bidders.
#include <string>
#include <vector>

#include "game/rules/RuleBuild.h"
#include "game/rules/RuleMoney.h"
#include "rules_fixture.h"

namespace {

using Money = RulesGame;

// Calls single money rules on a running host game and checks the amounts they return and the notes
// they post. The usual path is Start, direct changes to seats and lots, ClearNotes, one RULE_
// call, and Pump, which brings the posted messages into host->notes. Codes reduces those notes to
// their codes, so that a test can compare kind, number and order in one step. The tests of
// liquidation value and bidders need no notes and check the returned value alone.
std::vector<int> Codes(const rules_test::RulesHost& host) {
  std::vector<int> codes;
  for (const GameMessage& m : host.notes) codes.push_back(m.code);
  return codes;
}

TEST_F(Money, ATransferOfNothingPostsNothing) {
  Start();
  host->ClearNotes();
  RULE_TransferCash(0, 1, 0, 1);
  // A negative amount is treated like zero: it does not become a payment in the other direction.
  RULE_TransferCash(0, 1, -5, 1);
  host->Pump();
  EXPECT_TRUE(host->notes.empty());
}

TEST_F(Money, ASalaryFromTheBankTellsThePaymentAndThePayeesCash) {
  Start();
  host->ClearNotes();
  RULE_TransferCash(SEAT_HOST, 1, 200, 1);
  host->Pump();
  // With the bank as payer only one NOTIFY_CASH follows, the payee's.
  EXPECT_EQ(Codes(*host), (std::vector<int>{NOTIFY_PAYMENT, NOTIFY_CASH}));
  const GameMessage& payment = host->notes[0];
  EXPECT_EQ(payment.i0, SEAT_HOST);
  EXPECT_EQ(payment.i1, 1);
  EXPECT_EQ(payment.i2, 200);
  PaymentBalances balances;
  GAME_ReadPaymentBalances(payment.text, &balances);
  // The balances inside the payment are those after the transfer, 1500 + 200 = 1700 for seat 1.
  // The game has two seats, so the entry of seat 2 reads 0.
  EXPECT_EQ(balances.cash[0], 1500);
  EXPECT_EQ(balances.cash[1], 1700);
  EXPECT_EQ(balances.cash[2], 0);
  EXPECT_EQ(host->notes[1].i0, 1);
  EXPECT_EQ(host->notes[1].i1, 200);
  EXPECT_EQ(host->notes[1].i2, 1700);
}

TEST_F(Money, APaymentBetweenSeatsTellsThePayerThenThePayee) {
  Start();
  host->ClearNotes();
  RULE_TransferCash(0, 1, 30, 1);
  host->Pump();
  EXPECT_EQ(Codes(*host), (std::vector<int>{NOTIFY_PAYMENT, NOTIFY_CASH, NOTIFY_CASH}));
  EXPECT_EQ(host->notes[1].i0, 0);
  // The payer's note carries the amount without a sign; the direction shows only in the new cash,
  // 1500 - 30 = 1470.
  EXPECT_EQ(host->notes[1].i1, 30);
  EXPECT_EQ(host->notes[1].i2, 1470);
  EXPECT_EQ(host->notes[2].i0, 1);
  EXPECT_EQ(host->notes[2].i2, 1530);
}

// One position of seat 0, which has 100 in cash and holds the given lot, with the value it must
// come to.
struct LiquidationCase {
  const char* name;
  int lot;
  int level;
  bool mortgaged;
  int square;  // of the seat
  std::int32_t value;
};

class Liquidation : public RulesGame, public ::testing::WithParamInterface<LiquidationCase> {};

TEST_P(Liquidation, IsCashMortgagesAndHalfTheBuildingsRoundedUp) {
  const LiquidationCase& c = GetParam();
  Start();
  host->SetCash(0, 100);
  Own(c.lot, 0, c.level, c.mortgaged);
  // Buildings stand on a group the seat wholly holds; the rest of it is bare.
  for (int q = 0; q < GAME_SQUARES; ++q)
    if (c.level > 0 && q != c.lot && lot_info_table[q].kind == lot_info_table[c.lot].kind) Own(q, 0);
  Seat(0).square = c.square;
  EXPECT_EQ(RULE_LiquidationValue(0), c.value);
}

// The sums list cash, mortgage values and half the building cost for each level. Two houses on lot
// 1 give 100 + 30 + 30 + 50 = 210, and a hotel counts as five buildings. A mortgaged lot adds
// nothing, jail changes nothing, and a seat out of the game is worth 0 whatever it still has.
const LiquidationCase kLiquidations[] = {
    {"houses_on_a_lot", 1, 2, false, 0, 100 + 30 + 30 + 2 * 25},  // and lot 3
    {"hotel", 39, 5, false, 0, 100 + 200 + 175 + 5 * 100},        // and lot 37
    {"mortgaged_lot", 6, 0, true, 0, 100},
    {"in_jail", 6, 0, false, SQUARE_JAIL, 100 + 50},
    {"out_of_the_game", 6, 0, false, SQUARE_OUT, 0},
};
INSTANTIATE_TEST_SUITE_P(Table, Liquidation, ::testing::ValuesIn(kLiquidations),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST_F(Money, AnOddBuildingCostIsHalvedUpwards) {
  Start();
  host->SetCash(0, 100);
  Own(1, 0, 2);
  Own(3, 0);
  const std::int32_t cost = lot_info_table[1].building_cost;
  // The table is global, so the cost is changed for one call and restored before the check. Half
  // of 75 is rounded up for each house, giving 2 * 38 = 76; rounding the sum of both houses would
  // give 75.
  lot_info_table[1].building_cost = 75;
  const std::int32_t value = RULE_LiquidationValue(0);
  lot_info_table[1].building_cost = cost;
  EXPECT_EQ(value, 100 + 30 + 30 + 2 * 38);
}

TEST_F(Money, ThePotGrowsSilentlyUnlessFreeParkingIsOn) {
  for (int free_parking : {0, 1}) {
    HouseRules rules = rules_test::TestRules();
    rules.free_parking = free_parking;
    Start(2, rules);
    host->ClearNotes();
    RULE_AddToFreeParking(40);
    host->Pump();
    // The pot opens at 500 and grows by 40 under either rule; free_parking decides only whether a
    // note tells of it.
    EXPECT_EQ(G().parking_pot, 540);
    EXPECT_EQ(host->Count(NOTIFY_PARKING_POT), free_parking);
    if (free_parking) {
      EXPECT_EQ(host->notes.back().i0, 540);
      EXPECT_EQ(host->notes.back().i1, 40);
    }
  }
}

TEST_F(Money, TheTradeStateListsLotsCashJailCardsAndDealsInThatOrder) {
  Start(3);
  SetStack({PENDING_TRADE_EDIT, PENDING_TURN_END});
  G().pending[0].seat = 2;
  host->ClearNotes();
  RULE_SendTradeState();
  host->Pump();
  // With nothing on offer yet, only the opening note is sent. It names the seat stored in the
  // pending entry.
  EXPECT_EQ(Codes(*host), (std::vector<int>{NOTIFY_TRADE_OPEN}));
  EXPECT_EQ(host->notes[0].i0, 2);
  Own(6, 0);
  G().lots[6].receiver = 1;
  Seat(1).trade_cash[2] = 75;
  HoldJailCard(1, 2);
  G().decks[1].jail_card_receiver = 0;
  G().deals[3] = DealRecord{lot_bit_table[9], 0, 2, DEAL_FUTURE_RENT, 1, 4};
  host->ClearNotes();
  RULE_SendTradeState();
  host->Pump();
  ASSERT_EQ(host->notes.size(), 5u);
  // The expected i2 of the notes after the opening one: 1 for a lot, 0 for cash, 2 for a jail card
  // and 4 for a deal.
  const int kinds[] = {1, 0, 2, 4};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(host->notes[i + 1].i2, kinds[i]) << i;
  EXPECT_EQ(host->notes[1].i3, 6);
  EXPECT_EQ(host->notes[2].i3, 75);
  EXPECT_EQ(host->notes[3].i3, 1);
  EXPECT_EQ(host->notes[4].i4, lot_bit_table[9]);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(RULE_SeatHasTradeItems(static_cast<std::uint8_t>(s)), 1);
  G().lots[6].receiver = SEAT_NONE;
  Seat(1).trade_cash[2] = 0;
  G().decks[1].jail_card_receiver = SEAT_NONE;
  // Once the lot, the cash and the card are withdrawn, only the deal between seats 0 and 2 is
  // left, so seat 1 has no part in the trade.
  EXPECT_EQ(RULE_SeatHasTradeItems(1), 0);
  EXPECT_EQ(RULE_SeatHasTradeItems(0), 1);  // the pending deal
}

TEST_F(Money, OnlySeatsThatCouldBuildAHouseBidForOne) {
  HouseRules rules = rules_test::TestRules();
  Start(3, rules);
  Own(1, 0);
  Own(3, 0);
  Own(6, 1);
  SetStack({PENDING_AUCTION, PENDING_TURN_END});
  G().pending[0].argument = 40;
  G().auction_lot = 40;
  // With auction_lot at 40 a house is on sale. Seat 0 holds the whole group of lots 1 and 3; seat
  // 1 has only lot 6 and seat 2 nothing, so bit 0 stands alone.
  EXPECT_EQ(RULE_AuctionBiddersMask(), 0b001);
  G().auction_lot = 6;
  Seat(2).square = SQUARE_OUT;
  // For a lot, what a seat could build no longer matters: seats 0 and 1 both bid, and seat 2 is
  // missing only because it is out.
  EXPECT_EQ(RULE_AuctionBiddersMask(), 0b011);
}

}  // namespace
