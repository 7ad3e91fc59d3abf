/*
 * Exercises the questions the computer player asks about a board: which lots form a group, what
 * rent a square brings, what the bank has left, and which lot to mortgage or redeem. The tests set
 * up the shared mirror_game_state and compare each answer with figures worked out by hand.
 * Holdings travel as a mask with one bit per lot, and AI_SeatMask builds that mask from the state
 * for the rent queries.
 */
#include <cstring>

#include "ai_fixture.h"

namespace {

class Queries : public AITest {};

TEST_F(Queries, GroupsAndMasks) {
  EXPECT_EQ(AI_GroupMask(1), lot_bit_table[1] | lot_bit_table[3]);
  EXPECT_EQ(AI_GroupMask(5), lot_bit_table[5] | lot_bit_table[15] | lot_bit_table[25] | lot_bit_table[35]);
  EXPECT_EQ(AI_GroupMask(12), lot_bit_table[12] | lot_bit_table[28]);
  // Square 0 belongs to no group and 41 lies past the board, so both give an empty mask.
  EXPECT_EQ(AI_GroupMask(0), 0);
  EXPECT_EQ(AI_GroupMask(41), 0);
  int squares[4];
  ASSERT_EQ(AI_GroupSquares(squares, 6), 3);
  EXPECT_EQ(squares[0], 9);  // the highest base rent first
  // Lots 1 and 3 and lots 37 and 39 are whole groups, while lot 6 alone adds nothing: 2.
  EXPECT_EQ(AI_CountWholeGroups(AI_GroupMask(1) | AI_GroupMask(37) | lot_bit_table[6]), 2);
}

TEST_F(Queries, NoSingleLotIsAWholeGroup) {
  GameState& g = mirror_game_state;
  for (int q = 0; q < 40; ++q) {
    if (!AI_IsOwnable(q)) continue;
    SCOPED_TRACE(q);
    // The board starts afresh for each lot; otherwise seat 1 would hold 1 and 3 together by the
    // time q reaches 3.
    g = Board(4);
    Own(g, 1, {q});
    const std::int32_t alone = lot_bit_table[q];
    EXPECT_FALSE(AI_MaskCoversGroup(alone, q));
    EXPECT_EQ(AI_CountWholeGroups(alone), 0);
    EXPECT_FALSE(AI_MaskHoldsGroup(g, q, false, alone));
    EXPECT_FALSE(AI_OwnerHoldsGroup(g, q));
    EXPECT_EQ(AI_ListEstatories(g, 1, nullptr, false), 0);
    if (AI_IsStreet(q)) {
      EXPECT_EQ(AI_GetSquareRent(g, q, alone), lot_info_table[q].rent[0]) << "not doubled";
    }
  }
}

TEST_F(Queries, RentsFollowTheOwnersHoldings) {
  GameState& g = mirror_game_state;
  Own(g, 1, {12, 28, 5, 15, 25, 1, 3});
  // The mask passed in, not the owners in the state, decides how much of a group counts: seat 1
  // owns both utilities, yet a mask of lot 12 alone gives 28.
  const std::int32_t mask = AI_SeatMask(g, 1);
  struct Case {
    int square;
    std::int32_t mask;
    std::int32_t rent;
  } cases[] = {
      {12, mask, 70},               // both utilities
      {12, lot_bit_table[12], 28},  // judged with one
      {5, mask, 100},               // three railroads: rent[3]
      {1, mask, 4},                 // a whole unbuilt group doubles rent[0]
      {1, lot_bit_table[1], 2},
      {39, mask, 0},  // nobody's
  };
  for (const Case& c : cases) EXPECT_EQ(AI_GetSquareRent(g, c.square, c.mask), c.rent) << c.square;
  // A house ends the doubling: the same whole group now brings the house rent of 10 instead of 4.
  g.lots[1].level = 1;
  EXPECT_EQ(AI_GetSquareRent(g, 1, mask), 10);
}

TEST_F(Queries, RentRollOfALowGroupWithOneHouse) {
  GameState& g = mirror_game_state;
  Own(g, 0, {1, 3});
  g.lots[1].level = 1;
  EXPECT_EQ(AI_GetRentRoll(g, 0), 18);  // 10 for the house, 2 x 4 for the plain lot
}

// The estimate counts a mortgaged lot toward its group exactly when the
// host's rent does: with count_mortgaged set the group stays whole.
TEST_F(Queries, MortgagedLotsCountAsTheHostCountsThem) {
  GameState& g = mirror_game_state;
  Own(g, 0, {6, 8, 9, 5, 15});
  g.lots[8].mortgaged = 1;
  g.lots[15].mortgaged = 1;
  // One mask serves both halves, so the rule flag alone moves the rent of lot 6 from 12 to 6.
  const std::int32_t mask = AI_SeatMask(g, 0);
  g.rules.count_mortgaged = 1;
  EXPECT_EQ(AI_GetSquareRent(g, 6, mask), 12);
  EXPECT_EQ(AI_GetSquareRent(g, 5, mask), 50);
  EXPECT_EQ(AI_GetSquareRent(g, 8, mask), 0);  // the mortgaged lot itself brings nothing
  g.rules.count_mortgaged = 0;
  EXPECT_EQ(AI_GetSquareRent(g, 6, mask), 6);
  EXPECT_EQ(AI_GetSquareRent(g, 5, mask), 25);
}

TEST_F(Queries, PaymentsFromJailAndOutOfTheGame) {
  GameState& g = mirror_game_state;
  Own(g, 1, {31, 32, 34}, 3);
  g.seats[0].square = SQUARE_JAIL;
  const std::int32_t from_jail = AI_PaymentsThisLap(g, 0);
  // Sitting in jail costs the same lap as standing on square 10.
  g.seats[0].square = 10;
  EXPECT_EQ(AI_PaymentsThisLap(g, 0), from_jail);
  EXPECT_GT(from_jail, 0);
  g.seats[0].square = SQUARE_OUT;
  EXPECT_EQ(AI_PaymentsThisLap(g, 0), -1);
}

TEST_F(Queries, BankStockAndStages) {
  GameState& g = mirror_game_state;
  g.rules.bank_houses = 2;
  g.rules.bank_hotels = 1;
  Own(g, 0, {1, 3}, 2);
  EXPECT_EQ(AI_BankHousesLeft(g), 0);  // never below 0
  Own(g, 0, {37, 39}, 5);
  EXPECT_EQ(AI_BankHotelsLeft(g), 255);  // more hotels stand than the bank holds
  GameState h = Board(3);
  // The remainder by three splits every colour group: 6, 8 and 9 go to seats 0, 2 and 0.
  for (int q = 0; q < 40; ++q)
    if (AI_IsStreet(q)) h.lots[q].owner = static_cast<std::uint8_t>(q % 3);
  h.lots[1].owner = h.lots[39].owner = SEAT_NONE;  // two streets left, no group whole
  h.lots[3].owner = 1;
  h.lots[37].owner = 2;
  EXPECT_EQ(AI_CountUnownedStreets(h), 2);
  EXPECT_FALSE(AI_AnyEstatory(h));
  EXPECT_EQ(AI_GameStage(h, 0), 1);
}

TEST_F(Queries, NoBuyPromptGivesLot42) {
  int seat = -1;
  // 42 lies beyond the 40 squares, so it cannot be mistaken for a lot.
  EXPECT_EQ(AI_BuyPromptLot(&seat), 42);
  Notify(NOTIFY_PROMPT_BUY, 2, 19, 200);
  EXPECT_EQ(AI_BuyPromptLot(&seat), 19);
  EXPECT_EQ(seat, 2);
  Notify(NOTIFY_LOT_OWNER, 19, 2, SEAT_NONE);
  EXPECT_EQ(AI_BuyPromptLot(&seat), 42);
}

TEST_F(Queries, TheChoosersLeaveTheStateAsTheyFoundIt) {
  GameState& g = mirror_game_state;
  Own(g, 0, {6, 8, 9}, 2);
  Own(g, 0, {21, 12});
  g.lots[12].mortgaged = 1;
  const GameState before = g;
  EXPECT_NE(AI_ChooseLotToMortgage(g, 0, AI_SeatMask(g, 0)), 0);
  EXPECT_EQ(AI_ChooseLotToUnmortgage(g, 0, AI_SeatMask(g, 0), 1000), 12);
  // Comparing the raw bytes catches a change to any field, including one a chooser altered and
  // failed to put back.
  EXPECT_TRUE(std::memcmp(&before, &g, sizeof g) == 0);
}

}  // namespace
