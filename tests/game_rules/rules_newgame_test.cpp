// A new game: the lot table for the rules, the order of play, the starting
// deal, resets, the next seat, the move preview and the board snapshot.
#include <string>
#include <vector>

#include "game/core/GameNotify.h"
#include "game/core/Options.h"
#include "game/rules/RuleNewGame.h"
#include "platform/wstr.h"
#include "rules_fixture.h"

namespace {

using NewGame = RulesGame;

// The preview the host posts now.
const GameMessage* PreviewNow(rules_test::RulesHost& host) {
  // Old notes are dropped first, so the result comes from this call; it is null when no preview
  // was posted.
  host.ClearNotes();
  RULE_PreviewNextMove();
  host.Pump();
  return host.Last(NOTIFY_MOVE_PREVIEW);
}

// A NOTIFY_RULES from the host as a machine receives it.
void ReceiveRules(const HouseRules& rules) {
  GameMessage m = GAME_MakeMessage(NOTIFY_RULES, SEAT_HOST, SEAT_ALL, SEAT_NONE, 0, 1);
  ASSERT_TRUE(OPTS_AttachRulesBlob(&rules, &m));
  // The message passes through the queue, so GAME_ReceiveRules reads the rules from the attached
  // blob and not from the caller's struct.
  NET_QueueMessage(&m);
  GameMessage taken;
  ASSERT_TRUE(NET_QueuePop(&taken));
  GAME_ReceiveRules(&taken);
  // The popped message still holds its blob, which has to be freed once the rules have been read.
  NET_FreeMessageBlob(&taken);
}

// Every machine's lot table charges what the host charges: the hotel rent
// moves to column 4 when the rules arriving set the hotel at level 4.
TEST(LotTable, FollowsTheRulesThatArriveOnEveryMachine) {
  // This test has no fixture to prepare the network for it, so it resets it here and again at the
  // end.
  NET_Reset();
  HouseRules rules;
  OPTS_SetDefaultRules(&rules);
  RULE_LoadLotNames(rules);
  // Makes sure the table starts unswapped, with 1700 in column 4; otherwise the checks below would
  // prove nothing.
  ASSERT_EQ(lot_info_table[39].rent[4], 1700);
  rules.hotel_level = 4;
  ReceiveRules(rules);
  EXPECT_EQ(rents_swapped, 1);
  EXPECT_EQ(lot_info_table[39].rent[4], 2000);
  EXPECT_EQ(lot_info_table[39].rent[5], 1700);
  ReceiveRules(rules);  // again: no second swap
  EXPECT_EQ(lot_info_table[39].rent[4], 2000);
  // Going back to level 5 must undo the swap. It also leaves the global table as other tests
  // expect it.
  rules.hotel_level = 5;
  ReceiveRules(rules);
  EXPECT_EQ(rents_swapped, 0);
  EXPECT_EQ(lot_info_table[39].rent[4], 1700);
  // A second row, far from lot 39, shows that the swap back covers more than one lot.
  EXPECT_EQ(lot_info_table[1].rent[5], 250);
  NET_Reset();
}

// Games whose order of play is rolled for. The seats are rearranged once the order is settled, so
// the tests follow the players by name and not by seat number.
class OrderRoll : public RulesGame {
 protected:
  void StartRolling(int seats) {
    HouseRules rules = rules_test::TestRules();
    rules.order_roll = 1;
    host = std::make_unique<rules_test::RulesHost>(5);
    host->StartGame(seats, rules);
    ASSERT_EQ(rules_test::TopType(), PENDING_ORDER_ROLL);
  }
  // The seat asked to roll for the order rolls these dice.
  void OrderRolls(std::initializer_list<std::pair<int, int>> rolls) {
    // Each pair goes to whichever seat is current at that moment, so the list must follow the
    // order in which the seats are asked, with rolls after a tie in a list of their own or at the
    // end.
    for (auto [first, second] : rolls) {
      const GameMessage* prompt = host->Last(NOTIFY_PROMPT_ROLL);
      ASSERT_NE(prompt, nullptr);
      // The prompt for an order roll carries SQUARE_OUT in i1, which tells it from the prompt of a
      // normal turn.
      ASSERT_EQ(prompt->i1, SQUARE_OUT);
      ASSERT_EQ(prompt->i0, G().current_seat);
      host->ClearNotes();
      // The dice must be queued before the host runs, since the roll is made while it handles the
      // action.
      host->dice_queue.push_back({first, second});
      host->Post(ACTION_ROLL, G().current_seat);
      // Runs past PENDING_TURN_START, so that the next pair finds either another order roll or the
      // first real turn on top.
      host->RunUntil([] { return rules_test::TopType() != PENDING_TURN_START; }, 10);
    }
  }
  static std::u16string Name(int seat) { return std::u16string(host_game_state.seats[seat].name); }
};

TEST_F(OrderRoll, TiesRollAgainAndTheHighestKeyPlaysFirst) {
  StartRolling(3);
  EXPECT_EQ(G().current_seat, 0);
  // The sums are 8, 8 and 5, so A and B tie although their dice differ, while C is settled in
  // third place.
  OrderRolls({{4, 4}, {3, 5}, {2, 3}});
  const GameMessage* tie = nullptr;
  for (const GameMessage* t : host->Notes(NOTIFY_TEXT))
    if (t->i0 == 69) tie = t;
  ASSERT_NE(tie, nullptr);
  EXPECT_EQ(tie->i1, 1);
  EXPECT_EQ(tie->i2, 0);
  EXPECT_EQ(tie->i3, 2);
  // Only A and B roll again, with 3 and 9, so B plays first. A stays ahead of C although 3 is less
  // than C's 5: a later roll only separates seats that tied before.
  OrderRolls({{1, 2}, {4, 5}});
  ASSERT_EQ(rules_test::TopType(), PENDING_ROLL);
  EXPECT_EQ(Name(0), u"Seat B");
  EXPECT_EQ(Name(1), u"Seat A");
  EXPECT_EQ(Name(2), u"Seat C");
  // The keys are kept in trade_cash while the order is rolled, so one left behind would look like
  // cash offered in a trade.
  EXPECT_EQ(G().seats[0].trade_cash[0], 0);  // the keys are done with
}

TEST_F(OrderRoll, SeatsTiedOnEveryRollKeepTheirOrder) {
  StartRolling(2);
  // 3 + 4 and 2 + 5 both make 7, so every round is a tie. After eight of them the game must go on
  // to the first turn and not ask again.
  for (int round = 0; round < 8; ++round) OrderRolls({{3, 4}, {2, 5}});
  ASSERT_EQ(rules_test::TopType(), PENDING_ROLL);
  EXPECT_EQ(Name(0), u"Seat A");
  EXPECT_EQ(Name(1), u"Seat B");
}

TEST_F(OrderRoll, OnlyTheSeatAskedRolls) {
  StartRolling(2);
  // Seat 0 is the one being asked, so this roll from seat 1 must be refused.
  host->Post(ACTION_ROLL, 1);
  host->Pump();
  EXPECT_EQ(host->RefusedSeatActions(), 1);
}

TEST_F(NewGame, WithoutTheRollTheOrderIsRandomAndEverySeatStartsAlike) {
  HouseRules rules = rules_test::TestRules();
  rules.start_cash = 2500;
  Start(4, rules);
  std::vector<std::u16string> names;
  for (int s = 0; s < 4; ++s) {
    names.emplace_back(Seat(s).name);
    EXPECT_EQ(Seat(s).cash, 2500);
    EXPECT_EQ(Seat(s).square, 0);
  }
  // The order is random, so the names are sorted and only the set of players is compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Seat A", u"Seat B", u"Seat C", u"Seat D"}));
  EXPECT_EQ(G().parking_pot, 500);
  EXPECT_EQ(host->Count(NOTIFY_GAME_STARTED), 1);
  const GameMessage* snapshot = host->Last(NOTIFY_BOARD_SNAPSHOT);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot->text[120], 1);
}

// One set of rules for the starting deal, with the number of lots each seat must end up with. The
// exact number is left open where it depends on which lots are drawn.
struct DealCase {
  const char* name;
  int seats;
  int lots_per_seat;
  int free_deal;
  std::int32_t start_cash;
  int lots_each;  // -1: as many as the budget allows, the same for every seat
};

class StartingDeal : public RulesGame, public ::testing::WithParamInterface<DealCase> {};

TEST_P(StartingDeal, GivesEverySeatItsLotsAndChargesThemUnlessFree) {
  const DealCase& c = GetParam();
  HouseRules rules = rules_test::TestRules();
  rules.lots_per_seat = static_cast<std::uint8_t>(c.lots_per_seat);
  rules.free_deal = c.free_deal;
  rules.start_cash = c.start_cash;
  Start(c.seats, rules);
  // Payers are kept in the order their payments were posted, for the check of the settling order
  // at the end.
  std::vector<int> payers;
  for (const GameMessage* p : host->Notes(NOTIFY_PAYMENT)) payers.push_back(p->i0);
  std::vector<int> lots_of(c.seats, 0);
  for (int s = 0; s < c.seats; ++s) {
    std::int32_t price = 0;
    for (int q = 0; q < 40; ++q)
      if (G().lots[q].owner == s) {
        ++lots_of[s];
        price += lot_info_table[q].price;
      }
    if (c.lots_each >= 0) {
      EXPECT_EQ(lots_of[s], c.lots_each) << "seat " << s;
    }
    EXPECT_EQ(lots_of[s], lots_of[0]) << "seat " << s;  // every round deals to every seat or to none
    // A free deal is not limited by cash: one case hands out four lots each with only 60 to start
    // with. The price is therefore compared with the cash only when it is charged.
    if (!c.free_deal) {
      EXPECT_LE(price, c.start_cash) << "seat " << s;
    }
    EXPECT_EQ(Seat(s).cash, c.free_deal ? c.start_cash : c.start_cash - price) << "seat " << s;
  }
  if (c.lots_each < 0) {
    EXPECT_GT(lots_of[0], 0);
    EXPECT_LT(lots_of[0], c.lots_per_seat);  // the budget stopped the deal
  }
  // The last seat's debt is settled first.
  std::vector<int> expected_payers;
  // Each seat pays once for all its lots together, so three seats give the payers 2, 1, 0. A free
  // deal or one without lots posts no payment at all.
  if (lots_of[0] > 0 && !c.free_deal)
    for (int s = c.seats - 1; s >= 0; --s) expected_payers.push_back(s);
  EXPECT_EQ(payers, expected_payers);
}

INSTANTIATE_TEST_SUITE_P(Rules, StartingDeal,
                         ::testing::Values(DealCase{"none", 3, 0, 0, 1500, 0}, DealCase{"paid", 3, 4, 0, 1500, 4},
                                           DealCase{"free", 3, 4, 1, 1500, 4},
                                           // Only the two cheapest lots fit: one each, then nothing is left.
                                           DealCase{"budget_of_the_cheapest_lot", 2, 4, 0, 60, 1},
                                           DealCase{"budget_stops_the_deal", 3, 4, 0, 300, -1},
                                           DealCase{"free_beyond_the_cash", 3, 4, 1, 60, 4}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// A host given a new-game seed plays the same order and deals the same lots
// whatever its generator drew before the game.
TEST_F(NewGame, ASeededNewGameDealsTheSameLotsWhateverCameBefore) {
  // Sets the seed back to 0 however the test ends, because it is kept outside the host and would
  // otherwise fix the deals of later tests.
  struct Unseed {
    ~Unseed() { RULE_SetNewGameSeed(0); }
  } unseed;
  RULE_SetNewGameSeed(35);
  HouseRules rules = rules_test::TestRules();
  rules.lots_per_seat = 2;
  std::vector<std::u16string> holders[2];
  // The value differs between the two games and also picks the list to fill: 7 - 7 = 0 and 8 - 7 =
  // 1.
  for (std::uint32_t before : {7u, 8u}) {
    Start(3, rules, before);
    // Holders are compared by name, so a different order of play cannot hide behind equal seat
    // numbers. An owner that is not one of the three seats gives an empty name.
    for (int q = 0; q < 40; ++q)
      holders[before - 7].emplace_back(G().lots[q].owner < 3 ? Seat(G().lots[q].owner).name : u"");
  }
  EXPECT_EQ(holders[0], holders[1]);
  // Seed 35 deals the first seat of the lobby the first colour group (a window test plays on it).
  EXPECT_EQ(holders[0][1], u"Seat A");
  EXPECT_EQ(holders[0][3], u"Seat A");
}

TEST_F(NewGame, ARestartAfterTheGameKeepsTheSeatsAndTheRules) {
  HouseRules rules = rules_test::TestRules();
  rules.start_cash = 2000;
  rules.time_limit = 60;
  Start(3, rules);
  // Gives the restart some ownership to clear; the last loop checks that no lot keeps its owner.
  OwnAll(0);
  std::vector<std::u16string> names;
  for (int s = 0; s < 3; ++s) names.emplace_back(Seat(s).name);
  Roll(1, 2);
  // One past the time limit of 60. The game is not over at once, but when the turn ends.
  G().game_clock = 61;
  Act(ACTION_END_TURN);
  ASSERT_EQ(rules_test::TopType(), PENDING_GAME_OVER);
  host->ClearNotes();
  // Sent while the game is over, the reset leads straight into a new game with the same seats. In
  // the middle of a game it goes back to the lobby, as a later test shows.
  Act(ACTION_RESET_GAME, 1, 1);
  host->RunUntil([] { return rules_test::TopType() == PENDING_ROLL; }, 10);
  ASSERT_EQ(rules_test::TopType(), PENDING_ROLL);
  EXPECT_EQ(G().seat_count, 3);
  EXPECT_EQ(G().rules.start_cash, 2000);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(Seat(s).cash, 2000);
  // The restart must not pass through the lobby, where the seats would have to join again.
  EXPECT_EQ(host->Count(NOTIFY_LOBBY), 0);
  EXPECT_EQ(host->Count(NOTIFY_GAME_STARTED), 1);
  std::vector<std::u16string> kept;
  for (int s = 0; s < 3; ++s) kept.emplace_back(Seat(s).name);
  std::sort(names.begin(), names.end());
  std::sort(kept.begin(), kept.end());  // the order roll may seat them anew
  EXPECT_EQ(kept, names);
  for (int q = 0; q < 40; ++q) EXPECT_EQ(G().lots[q].owner, SEAT_NONE) << q;
}

// A seat's first move of a game is marked as such, its later ones are not,
// and a new game starts every seat unmoved again.
TEST_F(NewGame, OnlyTheFirstMoveOfASeatInAGameIsMarkedFirst) {
  Start(2);
  OwnAll(1);
  // Reads the mark from the latest forward move. The -1 for a missing note differs from both real
  // values, so a move that was never posted cannot pass as a later one.
  auto first_mark = [&] {
    const GameMessage* move = host->Last(NOTIFY_MOVE_FORWARD);
    return move ? move->i4 : -1;
  };
  Roll(1, 2);
  EXPECT_EQ(first_mark(), 1);
  Act(ACTION_END_TURN);
  Roll(1, 2);
  EXPECT_EQ(first_mark(), 1);  // the other seat's first move
  Act(ACTION_END_TURN);
  Roll(2, 3);
  EXPECT_EQ(first_mark(), 0);
  // Drops the notes of the first game, so that the snapshot found below must belong to the new
  // one.
  host->ClearNotes();
  RULE_StartNewGame();
  host->RunToDecision();
  const GameMessage* snapshot = host->Last(NOTIFY_BOARD_SNAPSHOT);
  ASSERT_NE(snapshot, nullptr);
  BoardSnapshot s;
  GAME_ReadBoardSnapshot(snapshot->text, &s);
  // The mask has one bit for each seat, so 0 means that neither seat counts as having moved.
  EXPECT_EQ(s.moved_mask, 0);
  ASSERT_EQ(rules_test::TopType(), PENDING_ROLL);
  Roll(1, 2);
  EXPECT_EQ(first_mark(), 1);
}

// A lot dealt to a seat that plays no more goes to the bank, free of its mortgage.
TEST_F(NewGame, ALotForASeatOutGoesToTheBankUnmortgaged) {
  Start(3);
  // The lot starts out mortgaged, so that clearing the mortgage can be seen in both the state and
  // the note.
  Own(6, SEAT_NONE, 0, true);
  Seat(2).square = SQUARE_OUT;
  host->ClearNotes();
  RULE_AssignDealtLot(6, 2);
  host->Pump();
  // The bank is SEAT_HOST here, which is not the same as SEAT_NONE, a lot without an owner.
  EXPECT_EQ(G().lots[6].owner, SEAT_HOST);
  EXPECT_EQ(G().lots[6].mortgaged, 0);
  const GameMessage* mortgage = host->Last(NOTIFY_LOT_MORTGAGE);
  ASSERT_NE(mortgage, nullptr);
  EXPECT_EQ(mortgage->i0, 6);
  EXPECT_EQ(mortgage->i1, 0);
}

TEST_F(NewGame, AnyOtherResetReturnsToAnEmptyLobbyWithTheDefaultRules) {
  HouseRules rules = rules_test::TestRules();
  rules.start_cash = 2000;
  Start(2, rules);
  host->ClearNotes();
  Act(ACTION_RESET_GAME, 1, 0);
  EXPECT_EQ(rules_test::TopType(), PENDING_LOBBY);
  EXPECT_EQ(G().seat_count, 0);
  // The game ran with a start cash of 2000, so equality shows that its rules were replaced and not
  // carried over.
  EXPECT_EQ(G().rules, rules_test::TestRules());
  const GameMessage* text = host->Last(NOTIFY_TEXT);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->i0, 78);
  EXPECT_EQ(text->i1, 6);
}

TEST_F(NewGame, AResetFromSomeoneWithoutASeatIsRefused) {
  Start();
  Act(ACTION_RESET_GAME, 0, SEAT_UNSEATED);
  // The refused reset leaves everything in place: the same decision is pending and both seats are
  // still there.
  EXPECT_EQ(rules_test::TopType(), PENDING_ROLL);
  EXPECT_EQ(G().seat_count, 2);
}

// One position and the preview it must produce. The pending type on top decides whether the dice
// or the card determine the move.
struct PreviewCase {
  const char* name;
  std::int32_t top;
  int square;
  int first, second;
  int doubles_count;
  int card;  // put on top of the deck of the square
  int kind, destination;
};

class Preview : public RulesGame, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(Preview, ShowsTheMoveTheNextRollOrCardMakes) {
  const PreviewCase& c = GetParam();
  Start();
  SetStack({c.top, PENDING_AFTER_MOVE});
  Seat(0).square = c.square;
  G().current_seat = 0;
  G().doubles_count = static_cast<std::uint8_t>(c.doubles_count);
  // next_dice holds the pair the next roll will use, so setting it fixes the destination in
  // advance.
  G().next_dice[0] = static_cast<std::uint8_t>(c.first);
  G().next_dice[1] = static_cast<std::uint8_t>(c.second);
  if (c.card) CardOnTop(c.card);
  const GameMessage* preview = PreviewNow(*host);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->i0, c.kind);
  EXPECT_EQ(preview->i1, c.destination);
  EXPECT_EQ(preview->i2, c.square);
}

// From jail the move counts from square 10, so 3 + 4 leads to 17. From 38 a roll of 5 gives 43,
// which wraps to 3. With two doubles already counted, a third goes directly to 40 and not to 9.
// The card rows follow the card: from 36 the next railway lies past the start at 5, and the back
// card goes from 7 to 4.
const PreviewCase kPreviews[] = {
    {"jail_choice", PENDING_JAIL_CHOICE, 40, 3, 4, 0, 0, NOTIFY_MOVE_FORWARD, 17},
    {"roll_over_the_start", PENDING_ROLL, 38, 2, 3, 0, 0, NOTIFY_MOVE_FORWARD, 3},
    {"third_doubles", PENDING_ROLL, 5, 2, 2, 2, 0, NOTIFY_MOVE_DIRECT, 40},
    {"railway_card", PENDING_CARD, 36, 1, 2, 0, 9, NOTIFY_MOVE_FORWARD, 5},
    {"back_card", PENDING_CARD, 7, 1, 2, 0, 16, NOTIFY_MOVE_BACK, 4},
    {"utility_card", PENDING_CARD, 22, 1, 2, 0, 3, NOTIFY_MOVE_FORWARD, 28},
    {"jail_card", PENDING_CARD, 17, 1, 2, 0, 74, NOTIFY_MOVE_DIRECT, 40},
};
INSTANTIATE_TEST_SUITE_P(Moves, Preview, ::testing::ValuesIn(kPreviews),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST_F(NewGame, ThePreviewOfAPurchaseShowsTheNextSeatsRoll) {
  Start();
  SetStack({PENDING_BUY_OR_AUCTION, PENDING_AFTER_MOVE});
  // 1 and 2 are no doubles, so the turn will pass to seat 1, and the preview is for that seat: 10
  // + 5 + 6 = 21. The note names the seat in i3.
  G().dice[0] = 1;
  G().dice[1] = 2;
  Seat(1).square = 10;
  G().next_dice[0] = 5;
  G().next_dice[1] = 6;
  const GameMessage* preview = PreviewNow(*host);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->i1, 21);
  EXPECT_EQ(preview->i3, 1);
}

TEST_F(NewGame, ARollUsesExactlyThePairThePreviewShowed) {
  Start();
  host->ClearNotes();
  Act(ACTION_RESOLVE);  // prompts again, with the preview
  const GameMessage* preview = host->Last(NOTIFY_MOVE_PREVIEW);
  ASSERT_NE(preview, nullptr);
  // Copied before the roll, so that the comparison does not depend on what next_dice holds
  // afterwards.
  const std::uint8_t shown[2] = {G().next_dice[0], G().next_dice[1]};
  Act(ACTION_ROLL);
  const GameMessage* dice = host->Last(NOTIFY_DICE);
  ASSERT_NE(dice, nullptr);
  EXPECT_EQ(dice->i0, shown[0]);
  EXPECT_EQ(dice->i1, shown[1]);
  // Holds the preview to the real move: the seat must land exactly where it said.
  EXPECT_EQ(Seat(0).square, preview->i1);
}

TEST_F(NewGame, TheNextSeatIsTheSameAfterDoublesAndSkipsSeatsOut) {
  Start(4);
  SetStack({PENDING_ROLL, PENDING_AFTER_MOVE});
  // Doubles keep the turn with seat 0. Changing one die to 4 passes it on, and as seat 1 is out,
  // seat 2 follows.
  G().dice[0] = G().dice[1] = 3;
  EXPECT_EQ(RULE_NextSeat(), 0);
  G().dice[1] = 4;
  Seat(1).square = SQUARE_OUT;
  EXPECT_EQ(RULE_NextSeat(), 2);
  Seat(2).square = Seat(3).square = SQUARE_OUT;
  // With all the others out, the search wraps round to the seat that has just played.
  EXPECT_EQ(RULE_NextSeat(), 0);
  SetStack({PENDING_TURN_END});
  // The stack now holds nothing but the end of the turn, and the answer is SEAT_NONE and not a
  // seat.
  EXPECT_EQ(RULE_NextSeat(), SEAT_NONE);
}

TEST_F(NewGame, TheBoardSnapshotShowsOnlyWhatSeatsHold) {
  Start(2);
  Own(1, 0, 2);
  Own(5, 1, 0, true);
  // A lot held by the bank must appear in no seat's mask; the exact comparisons of both masks
  // below would catch it.
  Own(6, SEAT_HOST);
  Seat(1).square = 17;
  Seat(0).has_moved = 1;
  host->ClearNotes();
  RULE_SendBoardSnapshot(SEAT_ALL, 9);
  host->Pump();
  const GameMessage* m = host->Last(NOTIFY_BOARD_SNAPSHOT);
  ASSERT_NE(m, nullptr);
  BoardSnapshot s;
  GAME_ReadBoardSnapshot(m->text, &s);
  EXPECT_EQ(s.cash[0], Seat(0).cash);
  EXPECT_EQ(s.cash[2], 0);
  EXPECT_EQ(s.square[1], 17);
  EXPECT_EQ(s.owned_mask[0], lot_bit_table[1]);
  EXPECT_EQ(s.owned_mask[1], lot_bit_table[5]);
  // Lot 5 is in the mask of its owner and in this one: a mortgage does not take a lot away from
  // its seat.
  EXPECT_EQ(s.mortgaged_mask, lot_bit_table[5]);
  EXPECT_EQ(s.level[1], 2);
  EXPECT_EQ(s.level[6], 0);
  EXPECT_EQ(s.reason, 9);
  // Only seat 0 was marked as moved, which is bit 0 and so the value 1.
  EXPECT_EQ(s.moved_mask, 1);
  EXPECT_EQ(s.current_seat, 0);
  EXPECT_EQ(s.pending_type, PENDING_ROLL);
}

TEST(LotTable, KeepsItsNamesWithoutALanguageButFollowsTheRulesRents) {
  HouseRules rules;
  OPTS_SetDefaultRules(&rules);
  rules.hotel_level = 4;
  // The pointer itself is compared below, so even a new copy of the same text would count as a
  // change.
  const char16_t* before = lot_info_table[1].name;
  // The result is 0 because no names could be read, yet the rent columns still follow hotel_level.
  // A caller must not take 0 to mean that nothing has changed.
  EXPECT_EQ(RULE_LoadLotNames(rules), 0);
  EXPECT_EQ(lot_info_table[1].name, before);
  EXPECT_EQ(rents_swapped, 1);
  // Swaps the columns back, since later tests read the same global table.
  rules.hotel_level = 5;
  RULE_LoadLotNames(rules);
  EXPECT_EQ(rents_swapped, 0);
}

}  // namespace
