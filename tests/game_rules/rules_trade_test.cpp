// Trades between seats: opening, every kind of item, review and answers,
// execution through debts and hand-overs, and the deals that go live.
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game/rules/Rules.h"
#include "platform/wstr.h"
#include "rules_fixture.h"

namespace {

// What the English text of a notice says, with the seats' names as the host
// holds them.
std::u16string English(const GameMessage& m) {
  // The table is read once, on the first call, and kept for the later ones. If the file can't be
  // opened the map stays empty, and each lookup below returns its "no text" string.
  static const std::map<int, std::u16string> texts = [] {
    std::map<int, std::u16string> out;
    std::ifstream in(ESTATORY_CONTENT_DIR "/texts_en.tsv");
    for (std::string line; std::getline(in, line);) {
      const std::size_t tab = line.find('\t');
      // A usable line is a number, a tab and the text. Empty lines, lines starting with # and
      // lines without a tab are skipped before std::stoi, which would throw on text that is not a
      // number.
      if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
      out[std::stoi(line.substr(0, tab))] = plat::Utf8ToWide(line.substr(tab + 1));
    }
    return out;
  }();
  const auto it = texts.find(m.i0);
  // Puts the missing number into the result, so a failed comparison shows which text was not
  // found.
  if (it == texts.end()) return u"(no text " + plat::Utf8ToWide(std::to_string(m.i0)) + u")";
  // Overwrites the mirror with the host's present state, so a name changed since the notice was
  // sent appears in its new form.
  mirror_game_state = host_game_state;
  char16_t out[512];
  RULE_ExpandTemplate(
      &m, it->second.c_str(), [](int) -> const char16_t* { return u""; }, out, 512);
  return out;
}

std::u16string SeatName(int seat) { return host_game_state.seats[seat].name; }

// The last notice of the text number, or null.
const GameMessage* LastText(const rules_test::RulesHost& host, int text) {
  const GameMessage* found = nullptr;
  for (const GameMessage* m : host.Notes(NOTIFY_TEXT))
    if (m->i0 == text) found = m;
  // Points to a notice the host stores, so read what is needed from it before ClearNotes().
  return found;
}

// Runs a trade one message at a time. Begin() gives every seat a script that acknowledges, so Do()
// can post an action and return once the ring is empty and no acknowledgement wait is left on top.
// A test can then look at the state right after each step.
class Trades : public RulesGame {
 protected:
  void Begin(int seats = 3, HouseRules rules = rules_test::TestRules()) {
    // Both kinds of deal are switched on whatever rules are passed in, because deal items are
    // refused without them.
    rules.immunity_deals = 1;
    rules.future_rent_deals = 1;
    Start(seats, rules);
    host->SetAllScripts([] { return std::make_shared<rules_test::AckScript>(); });
  }
  void Do(int seat, int code, std::int32_t i0 = 0, std::int32_t i1 = 0, std::int32_t i2 = 0, std::int32_t i3 = 0,
          std::int32_t i4 = 0) {
    host->Post(code, static_cast<std::uint8_t>(seat), i0, i1, i2, i3, i4);
    // The ring can be empty while a wait is still on top, so both conditions are needed. The limit
    // keeps a stuck game from running on for ever.
    host->RunUntil([] { return NET_QueueCount() == 0 && rules_test::TopType() != PENDING_ACKNOWLEDGE; }, 100);
  }
  // The editor sends the item and need not be its giver: seat 0 may enter what seat 1 is to pay.
  void Item(int editor, int giver, int receiver, int kind, std::int32_t value, std::int32_t mask = 0) {
    Do(editor, ACTION_SET_TRADE_ITEM, giver, receiver, kind, value, mask);
  }
  // Runs until the trade is closed and everything it left on the stack is done.
  void Settle() {
    host->RunUntil([] { return !G().trade_open && rules_test::TopType() == PENDING_ROLL; }, 100);
  }
};

TEST_F(Trades, OneTradeOpensAtATimeFromASeatOnTheBoard) {
  Begin();
  Seat(2).square = SQUARE_OUT;
  Do(2, ACTION_OPEN_TRADE);
  EXPECT_EQ(Result(ACTION_OPEN_TRADE), 0);
  EXPECT_FALSE(G().trade_open);
  Do(0, ACTION_OPEN_TRADE);
  ASSERT_EQ(rules_test::TopType(), PENDING_TRADE_EDIT);
  EXPECT_EQ(G().pending[0].seat, 0);
  EXPECT_EQ(G().pending[0].second_seat, 0);
  EXPECT_TRUE(G().trade_open);
  host->ClearNotes();
  // The trade now lies below a turn end. The second request must be refused because a trade is
  // open somewhere, not only when one is on top.
  SetStack({PENDING_TURN_END, PENDING_TRADE_EDIT});
  Do(1, ACTION_OPEN_TRADE);
  EXPECT_EQ(Result(ACTION_OPEN_TRADE), 0);
  EXPECT_TRUE(Said(68));
}

// One item put into an open trade. Refused rows leave the effect null, which works because it is
// called only for accepted ones.
struct ItemCase {
  const char* name;
  std::function<void()> setup;
  int giver, receiver, kind;
  std::int32_t value, mask;
  bool accepted;
  std::function<bool()> effect;  // holds after an accepted item
};

class TradeItems : public Trades, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(TradeItems, AreCheckedAndRecorded) {
  const ItemCase& c = GetParam();
  Begin();
  // The table relies on this board: lot 1 belongs to seat 0, lot 3 and deck 1's jail card to seat
  // 1, and deck 0's card is still in its deck.
  Own(1, 0);
  Own(3, 1);
  HoldJailCard(1, 1);
  Do(0, ACTION_OPEN_TRADE);
  ASSERT_EQ(rules_test::TopType(), PENDING_TRADE_EDIT);
  // Opening clears the items: what a case puts into the trade comes after.
  c.setup();
  host->ClearNotes();
  Item(0, c.giver, c.receiver, c.kind, c.value, c.mask);
  EXPECT_EQ(Result(ACTION_SET_TRADE_ITEM), c.accepted ? 1 : 0);
  if (c.accepted) {
    EXPECT_TRUE(c.effect());
    EXPECT_NE(host->Last(NOTIFY_TRADE_ITEM), nullptr);
  } else {
    EXPECT_TRUE(Said(41));
    // A refused item must not be announced, or the other machines would show something the host
    // does not hold.
    EXPECT_EQ(host->Last(NOTIFY_TRADE_ITEM), nullptr);
  }
}

bool PendingDeal(int kind, int grantor, int receiver, int uses) {
  // A free record has SEAT_NONE as its receiver and so can't match a real seat. The pending flag
  // tells the items of the open trade from deals already in force.
  for (const DealRecord& d : host_game_state.deals)
    if (d.receiver == receiver && d.is_pending && d.deal_kind == kind && d.grantor == grantor && d.uses == uses)
      return true;
  return false;
}

// For lots and jail cards the host goes by the real owner and not by the giver: lot 3 is accepted
// with giver 7, and deck 1's card with giver 0 although seat 1 holds it. A lot sent to its own
// owner leaves the trade again. Cash runs one way between two seats, so a new amount clears the
// opposite one. Uses above 127 are cut, as in the row with 500.
const ItemCase kItems[] = {
    {"cash", [] {}, 0, 1, TRADE_ITEM_CASH, 100, 0, true, [] { return host_game_state.seats[0].trade_cash[1] == 100; }},
    {"cash_the_other_way_clears_the_first", [] { host_game_state.seats[1].trade_cash[0] = 50; }, 0, 1, TRADE_ITEM_CASH,
     100, 0, true,
     [] { return host_game_state.seats[0].trade_cash[1] == 100 && host_game_state.seats[1].trade_cash[0] == 0; }},
    {"negative_cash", [] {}, 0, 1, TRADE_ITEM_CASH, -5, 0, false, nullptr},
    {"cash_from_a_seat_out", [] { host_game_state.seats[2].square = SQUARE_OUT; }, 2, 1, TRADE_ITEM_CASH, 5, 0, false,
     nullptr},
    {"lot_given_by_its_owner", [] {}, 7, 0, TRADE_ITEM_LOT, 3, 0, true,
     [] { return host_game_state.lots[3].receiver == 0; }},
    {"lot_back_to_its_owner_leaves_the_trade", [] { host_game_state.lots[3].receiver = 0; }, 1, 1, TRADE_ITEM_LOT, 3, 0,
     true, [] { return host_game_state.lots[3].receiver == SEAT_NONE; }},
    {"lot_of_the_bank", [] {}, 0, 1, TRADE_ITEM_LOT, 6, 0, false, nullptr},
    {"lot_off_the_board", [] {}, 0, 1, TRADE_ITEM_LOT, 42, 0, false, nullptr},
    {"lot_below_the_board", [] {}, 0, 1, TRADE_ITEM_LOT, -1, 0, false, nullptr},
    {"card_square", [] {}, 0, 1, TRADE_ITEM_LOT, 2, 0, false, nullptr},
    {"jail_card", [] {}, 0, 0, TRADE_ITEM_JAIL_CARD, 1, 0, true,
     [] { return host_game_state.decks[1].jail_card_receiver == 0; }},
    {"jail_card_in_its_deck", [] {}, 0, 1, TRADE_ITEM_JAIL_CARD, 0, 0, false, nullptr},
    {"jail_card_of_no_deck", [] {}, 0, 1, TRADE_ITEM_JAIL_CARD, 2, 0, false, nullptr},
    {"immunity", [] {}, 0, 1, TRADE_ITEM_IMMUNITY, 3, lot_bit_table[1], true,
     [] { return PendingDeal(DEAL_IMMUNITY, 0, 1, 3); }},
    {"immunity_without_the_rule", [] { host_game_state.rules.immunity_deals = 0; }, 0, 1, TRADE_ITEM_IMMUNITY, 3,
     lot_bit_table[1], false, nullptr},
    {"immunity_without_lots", [] {}, 0, 1, TRADE_ITEM_IMMUNITY, 3, 0, false, nullptr},
    {"future_rent_clamped", [] {}, 1, 0, TRADE_ITEM_FUTURE_RENT, 500, lot_bit_table[3], true,
     [] { return PendingDeal(DEAL_FUTURE_RENT, 1, 0, 127); }},
    {"future_rent_without_the_rule", [] { host_game_state.rules.future_rent_deals = 0; }, 1, 0, TRADE_ITEM_FUTURE_RENT,
     2, lot_bit_table[3], false, nullptr},
    {"unknown_kind", [] {}, 0, 1, 5, 1, 0, false, nullptr},
    {"to_no_seat", [] {}, 0, 3, TRADE_ITEM_CASH, 1, 0, false, nullptr},
    {"to_a_negative_seat", [] {}, 0, -1, TRADE_ITEM_CASH, 1, 0, false, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Table, TradeItems, ::testing::ValuesIn(kItems), [](const auto& i) { return i.param.name; });

TEST_F(Trades, DealItemsNeedAFreeRecord) {
  Begin();
  // Fills all records with deals in force, so the new item finds no free one. It is refused with
  // text 54 and not with the general refusal text 41.
  for (int j = 0; j < GAME_DEALS; ++j) G().deals[j] = DealRecord{1 << (j % 20), 1, 2, DEAL_IMMUNITY, 0, 1};
  Do(0, ACTION_OPEN_TRADE);
  host->ClearNotes();
  Item(0, 0, 1, TRADE_ITEM_IMMUNITY, 2, lot_bit_table[1]);
  EXPECT_EQ(Result(ACTION_SET_TRADE_ITEM), 0);
  EXPECT_TRUE(Said(54));
}

// Seat 0 gives lot 31 (mortgaged, value 150) and deck 0's jail card and
// grants seat 1 immunity on lot 39; seat 1 pays 400 and grants seat 0 the
// future rent of lot 1, which seat 0 also receives.
class TwoPartyTrade : public Trades {
 protected:
  void SetUp() override {
    Begin();
    Own(31, 0, 0, true);
    Own(39, 0);
    Own(1, 1);
    HoldJailCard(0, 0);
    Do(0, ACTION_OPEN_TRADE);
    Item(0, 0, 1, TRADE_ITEM_LOT, 31);
    Item(0, 0, 1, TRADE_ITEM_JAIL_CARD, 0);
    Item(0, 0, 1, TRADE_ITEM_IMMUNITY, 3, lot_bit_table[39]);
    Item(0, 1, 0, TRADE_ITEM_CASH, 400);
    Item(0, 1, 0, TRADE_ITEM_LOT, 1);
    Item(0, 1, 0, TRADE_ITEM_FUTURE_RENT, 2, lot_bit_table[1]);
    // Read after the items are entered and before submission. Entering an item moves no money, so
    // these are the balances from before the exchange.
    cash0_ = Seat(0).cash;
    cash1_ = Seat(1).cash;
    // A first value of 0 submits the trade for review. With 1 the editing would pass to the seat
    // in the second value instead.
    Do(0, ACTION_SUBMIT_TRADE, 0, 1);
  }
  std::int32_t cash0_ = 0;
  std::int32_t cash1_ = 0;
};

TEST_F(TwoPartyTrade, SubmittingIsTheProposersAcceptance) {
  ASSERT_EQ(rules_test::TopType(), PENDING_TRADE_REVIEW);
  EXPECT_EQ(Seat(0).trade_answered, 1);
  EXPECT_EQ(Seat(1).trade_answered, 0);
  const GameMessage* review = host->Last(NOTIFY_TRADE_REVIEW);
  ASSERT_NE(review, nullptr);
  // Bit 1 stands for seat 1, the one still to answer. The mask below has both parties, seats 0 and
  // 1, and leaves out seat 2.
  EXPECT_EQ(review->i0, 0b010);
  EXPECT_EQ(review->i1, 0b011);
}

TEST_F(TwoPartyTrade, TheLastAcceptanceExecutesItThroughDebtsAndHandOvers) {
  Do(1, ACTION_ANSWER_TRADE, 1, 1);
  EXPECT_EQ(G().decks[0].jail_card_holder, 1);
  // Lot 31 arrives mortgaged, so its new owner gets a decision of its own. Execution stops there
  // until seat 1 says it is done.
  ASSERT_TRUE(host->RunUntil([] { return rules_test::TopType() == PENDING_RECEIVED_MORTGAGES; }, 20));
  EXPECT_EQ(G().lots[31].owner, 1);
  EXPECT_EQ(G().lots[31].mortgaged, 1);
  Do(1, ACTION_DONE_RECEIVED_LOTS);
  Settle();
  EXPECT_EQ(G().lots[1].owner, 0);
  // 400 changed hands; seat 1 paid 10 % of the received mortgage value at once.
  EXPECT_EQ(Seat(0).cash, cash0_ + 400);
  // Lot 31's mortgage value is 150, so the interest is 15 and seat 1 loses 415 in all. Seat 0
  // gains only 400: the interest does not go to the giver of the lot.
  EXPECT_EQ(Seat(1).cash, cash1_ - 400 - 15);
  // The closing notice tells how the trade ended: 1 for executed, 0 for rejected, 2 when no one
  // decided.
  EXPECT_EQ(host->Last(NOTIFY_TRADE_CLOSED)->i0, 1);
  bool immunity = false;
  bool future_rent = false;
  for (const DealRecord& d : G().deals) {
    if (d.receiver == SEAT_NONE) continue;
    // The pending flag has to be cleared at the close, since it marks a deal as still part of an
    // open trade.
    EXPECT_EQ(d.is_pending, 0);
    immunity = immunity || (d.deal_kind == DEAL_IMMUNITY && d.receiver == 1 && d.uses == 3);
    future_rent = future_rent || (d.deal_kind == DEAL_FUTURE_RENT && d.receiver == 0 && d.uses == 2);
  }
  EXPECT_TRUE(immunity);
  EXPECT_TRUE(future_rent);
  EXPECT_TRUE(Said(55));
  EXPECT_TRUE(Said(74));
  EXPECT_FALSE(G().trade_open);

  // The new owner of lot 1 never pays its own lot's rent, whatever the deal
  // says; the old owner pays it to the deal's holder, who owns it anyway.
  for (int owner_lands : {0, 1}) {
    SCOPED_TRACE(owner_lands ? "the old owner lands" : "the new owner lands");
    G().current_seat = static_cast<std::uint8_t>(owner_lands);
    Seat(owner_lands).square = 1;
    host->ClearNotes();
    // The seat is placed on lot 1 directly, and a move is put on top of the stack so that the
    // host's landing message is accepted without a roll.
    SetStack({PENDING_MOVE, PENDING_TURN_END});
    Do(SEAT_HOST, ACTION_LAND);
    const GameMessage* rent = nullptr;
    for (const GameMessage* m : host->Notes(NOTIFY_TEXT))
      if (m->i0 == 39) rent = m;
    if (owner_lands == 0) {
      EXPECT_EQ(rent, nullptr);
    } else {
      ASSERT_NE(rent, nullptr);
      // The rent of seat 1 goes to seat 0, which both owns the lot and holds its future rent.
      EXPECT_EQ(rent->i2, 0);
    }
  }
}

TEST_F(TwoPartyTrade, ARejectionClosesItWithNothingExchanged) {
  Do(1, ACTION_ANSWER_TRADE, 0, 0);
  EXPECT_TRUE(Said(43));
  Settle();
  EXPECT_EQ(G().lots[31].owner, 0);
  EXPECT_EQ(G().decks[0].jail_card_holder, 0);
  EXPECT_EQ(Seat(0).cash, cash0_);
  EXPECT_EQ(host->Last(NOTIFY_TRADE_CLOSED)->i0, 0);
  // The pending deals of a rejected trade must be freed. Left behind, they would take up records.
  for (const DealRecord& d : G().deals) EXPECT_EQ(d.receiver, SEAT_NONE);
}

TEST_F(TwoPartyTrade, ASeatThatCannotPayItsSideEndsIt) {
  host->SetCash(1, 100);  // owes 400 and 15 of interest; lot 1 is its only other means
  Do(1, ACTION_ANSWER_TRADE, 1, 1);
  const GameMessage* text = nullptr;
  for (const GameMessage* m : host->Notes(NOTIFY_TEXT))
    if (m->i0 == 45) text = m;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->to, 1);
  // The sum needed is the 400 of the offer plus 15 interest on lot 31. Seat 1's means are its 100
  // in cash, because lot 1 is given away in this trade and can't be mortgaged to pay for it.
  EXPECT_EQ(text->i1, 415);
  EXPECT_EQ(text->i3, 100);
  Settle();
  EXPECT_EQ(G().lots[31].owner, 0);
}

TEST_F(TwoPartyTrade, ItsNoticesNameTheSeatThatActed) {
  // The third seat asks for a counter-offer it has nothing in; the second
  // turns the trade down.
  host->ClearNotes();
  Do(2, ACTION_OPEN_TRADE);
  const GameMessage* refused = LastText(*host, 47);
  ASSERT_NE(refused, nullptr);
  // Searches for the name only, so the rest of the sentence may change without breaking the test.
  EXPECT_NE(English(*refused).find(SeatName(2)), std::u16string::npos) << plat::WideToUtf8(English(*refused));
  Do(1, ACTION_ANSWER_TRADE, 0, 0);
  const GameMessage* rejected = LastText(*host, 43);
  ASSERT_NE(rejected, nullptr);
  EXPECT_EQ(English(*rejected), SeatName(1) + u" turns the trade down.");
}

TEST_F(TwoPartyTrade, AnAcceptanceNamesTheSeatThatAccepted) {
  // This acceptance was posted in SetUp(), when seat 0 submitted, and is still among the notices.
  const GameMessage* own = LastText(*host, 42);
  ASSERT_NE(own, nullptr) << "submitting accepts";
  EXPECT_EQ(English(*own), SeatName(0) + u" accepts the trade.");
  // Without this, a missing notice from seat 1 would go unseen, as the lookup would find seat 0's.
  host->ClearNotes();
  Do(1, ACTION_ANSWER_TRADE, 1, 1);
  const GameMessage* accepted = LastText(*host, 42);
  ASSERT_NE(accepted, nullptr);
  EXPECT_EQ(English(*accepted), SeatName(1) + u" accepts the trade.");
}

TEST_F(TwoPartyTrade, ACounterOfferNeedsItemsInAPartiesOnlyReview) {
  // Seat 2 has no items in the trade. It is refused with text 47 and the review goes on.
  Do(2, ACTION_OPEN_TRADE);
  EXPECT_TRUE(Said(47));
  EXPECT_EQ(rules_test::TopType(), PENDING_TRADE_REVIEW);
  Do(1, ACTION_OPEN_TRADE);
  ASSERT_EQ(rules_test::TopType(), PENDING_TRADE_EDIT);
  // In an edit entry second_seat is the editor and seat the proposer. Opening the counter-offer
  // changes the editor at once.
  EXPECT_EQ(G().pending[0].second_seat, 1);
  // The counter-offer's first change makes its editor the proposer.
  Item(1, 1, 0, TRADE_ITEM_CASH, 300);
  EXPECT_EQ(G().pending[0].seat, 1);
  EXPECT_TRUE(Said(44));
}

TEST_F(Trades, CashTheOtherWayIsAnnouncedWithdrawnBeforeTheNewAmount) {
  Begin(2);
  Do(0, ACTION_OPEN_TRADE);
  Item(0, 1, 0, TRADE_ITEM_CASH, 50);
  host->ClearNotes();
  Item(0, 0, 1, TRADE_ITEM_CASH, 100);
  const auto items = host->Notes(NOTIFY_TRADE_ITEM);
  // One change produces two notices. The first sets seat 1's 50 to 0 and the second announces 100
  // from seat 0, so a machine that follows them in order never shows cash going both ways.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(std::vector<std::int32_t>({items[0]->i0, items[0]->i1, items[0]->i2, items[0]->i3}),
            std::vector<std::int32_t>({1, 0, TRADE_ITEM_CASH, 0}));
  EXPECT_EQ(std::vector<std::int32_t>({items[1]->i0, items[1]->i1, items[1]->i2, items[1]->i3}),
            std::vector<std::int32_t>({0, 1, TRADE_ITEM_CASH, 100}));
  EXPECT_EQ(Seat(1).trade_cash[0], 0);
  EXPECT_EQ(Seat(0).trade_cash[1], 100);
}

// Seat 1 (cash 100, group 1 with a house on each lot) pays seat 0 for lot 3.
struct MeansCase {
  const char* name;
  // Lot 9 then leaves with the trade and can't be mortgaged to pay for it.
  bool gives_lot_9;      // its mortgage value then no longer counts
  bool lot_3_mortgaged;  // the interest on it is due at once
  // Added to the sum seat 1 can just afford: 0 is the limit itself, 1 is one too many.
  std::int32_t above_means;
  bool affordable;
};

class TradeMeans : public Trades, public ::testing::WithParamInterface<MeansCase> {};

// Works out by hand what seat 1 can raise, asks for exactly that or one more, and expects either
// the acceptance text 42 or the refusal text 45, never both.
TEST_P(TradeMeans, CountCashKeptMortgageValuesAndHalfTheBuildings) {
  const MeansCase& c = GetParam();
  Begin(3);
  for (int q : {6, 8, 9}) Own(q, 1, 1);
  Own(3, 0, 0, c.lot_3_mortgaged);
  host->SetCash(1, 100);
  const LotInfo* info = lot_info_table;
  // Half of each lot's one house (cost 50): 25 a lot.
  std::int32_t means = 100 + info[6].mortgage + info[8].mortgage + 3 * 25;
  if (!c.gives_lot_9) means += info[9].mortgage;
  // Ten percent in whole numbers, rounded to the nearest with halves going up: a mortgage of 35
  // gives (350 + 50) / 100 = 4.
  const std::int32_t interest = c.lot_3_mortgaged ? (info[3].mortgage * 10 + 50) / 100 : 0;
  Do(0, ACTION_OPEN_TRADE);
  Item(0, 0, 1, TRADE_ITEM_LOT, 3);
  if (c.gives_lot_9) Item(0, 1, 0, TRADE_ITEM_LOT, 9);
  // The interest falls due together with the cash, so it is taken off here. Cash and interest then
  // add up to the means plus above_means.
  Item(0, 1, 0, TRADE_ITEM_CASH, means - interest + c.above_means);
  Do(0, ACTION_SUBMIT_TRADE, 0, 1);
  host->ClearNotes();
  Do(1, ACTION_ANSWER_TRADE, 1, 1);
  EXPECT_EQ(Said(42), c.affordable);
  EXPECT_EQ(Said(45), !c.affordable);
  if (!c.affordable) {
    const GameMessage* short_of = LastText(*host, 45);
    ASSERT_NE(short_of, nullptr);
    // The refusal names the whole sum needed, interest included, and i3 below names what the seat
    // could raise.
    EXPECT_EQ(short_of->i1, means + c.above_means);
    EXPECT_EQ(short_of->i3, means);
  }
}

// Each situation comes as a pair, at the limit and one above it, so a limit that is off by one in
// either direction fails a row.
const MeansCase kMeans[] = {
    {"exactly_the_means", false, false, 0, true},        {"one_above", false, false, 1, false},
    {"giving_a_lot_away_exactly", true, false, 0, true}, {"giving_a_lot_away_one_above", true, false, 1, false},
    {"with_interest_exactly", false, true, 0, true},     {"with_interest_one_above", false, true, 1, false},
};
INSTANTIATE_TEST_SUITE_P(Table, TradeMeans, ::testing::ValuesIn(kMeans), [](const auto& i) { return i.param.name; });

// Seat 1 already holds a live immunity deal of 3 uses on lot 39; the trade
// grants it more uses on the same lot, and the two merge at the close.
TEST_F(Trades, MergedDealsKeepTheirUsesBetweenNoneAndTheMost) {
  // Uses granted may be negative and then take away from the deal held. 3 - 5 and 3 - 3 both leave
  // nothing, so the record goes instead of staying with 0 or -2. 100 + 100 is cut to 127.
  const struct {
    std::int32_t held, granted, live;  // live 0: the merged deal is gone
  } cases[] = {{3, 2, 5}, {3, -5, 0}, {3, -3, 0}, {100, 100, 127}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.held << " + " << c.granted);
    Begin(2);
    Own(39, 0);
    // Put straight into a record with the pending flag at 0, so it counts as a deal from an
    // earlier trade.
    G().deals[5] = DealRecord{lot_bit_table[39], 0, 1, DEAL_IMMUNITY, 0, c.held};
    Do(0, ACTION_OPEN_TRADE);
    Item(0, 0, 1, TRADE_ITEM_IMMUNITY, c.granted, lot_bit_table[39]);
    // Something has to come back from seat 1, or the trade would be one-sided and end as a gift
    // before the deals could merge.
    Item(0, 1, 0, TRADE_ITEM_CASH, 10);
    Do(0, ACTION_SUBMIT_TRADE, 0, 1);
    Do(1, ACTION_ANSWER_TRADE, 1, 1);
    Settle();
    int records = 0;
    for (const DealRecord& d : G().deals) {
      if (d.receiver == SEAT_NONE) continue;
      ++records;
      EXPECT_EQ(d.uses, c.live);
      EXPECT_GE(d.uses, 0);
    }
    EXPECT_EQ(records, c.live > 0 ? 1 : 0);
    // The next round's Begin() starts a new game, so this round's host is destroyed first.
    host.reset();
  }
}

TEST_F(Trades, AGiftEndsTheTradeWhenItsReceiverAccepts) {
  Begin(2);
  Do(0, ACTION_OPEN_TRADE);
  Item(0, 0, 1, TRADE_ITEM_CASH, 100);
  const std::int32_t cash = Seat(0).cash;
  // No answer from seat 1 is needed for the end: submitting is already seat 0's acceptance, and
  // the check for a one-sided trade runs on it.
  Do(0, ACTION_SUBMIT_TRADE, 0, 0);
  // The giver's own acceptance already saw a one-sided trade.
  EXPECT_TRUE(Said(48));
  Settle();
  EXPECT_EQ(Seat(0).cash, cash);
}

TEST_F(Trades, ATradeWithoutItemsIsCancelledOnSubmission) {
  Begin(2);
  Do(0, ACTION_OPEN_TRADE);
  Do(0, ACTION_SUBMIT_TRADE, 0, 0);
  EXPECT_TRUE(Said(43));
  Settle();
  EXPECT_FALSE(G().trade_open);
  EXPECT_EQ(host->Last(NOTIFY_TRADE_CLOSED)->i0, 2);  // nobody decided anything
}

TEST_F(Trades, OnlyTheEditorEditsAndPassesTheEditingOn) {
  Begin(3);
  Do(0, ACTION_OPEN_TRADE);
  host->ClearNotes();
  // Seat 1 offers its own cash and is still refused, because the right to edit goes by the editor
  // and not by the giver.
  Item(1, 1, 0, TRADE_ITEM_CASH, 10);
  EXPECT_EQ(Result(ACTION_SET_TRADE_ITEM), 0);
  EXPECT_EQ(Seat(1).trade_cash[0], 0);
  // With 1 as the first value the trade is not reviewed. Editing passes to seat 2, and the editor
  // notice tells the others.
  Do(0, ACTION_SUBMIT_TRADE, 1, 2);
  EXPECT_EQ(G().pending[0].second_seat, 2);
  EXPECT_EQ(host->Last(NOTIFY_TRADE_EDITOR)->i0, 2);
  Item(2, 2, 0, TRADE_ITEM_CASH, 10);
  EXPECT_EQ(Seat(2).trade_cash[0], 10);
  // Clearing takes out the items but is not a rejection. The new editor may do it although seat 0
  // opened the trade.
  Do(2, ACTION_CLEAR_TRADE);
  EXPECT_EQ(Seat(2).trade_cash[0], 0);
}

}  // namespace
