// Buying, declining into an auction, the auction's steps, and the building
// shortage offer.
#include <memory>
#include <vector>

#include "game/rules/RuleBuild.h"
#include "game/rules/RuleBuy.h"
#include "game/rules/RuleMoney.h"
#include "rules_fixture.h"

namespace {

// A seat that only acknowledges what the host asks it to.
class Acknowledger : public rules_test::SeatScript {
 public:
  // The top entry's seat field is read as a bit mask, so one entry can ask several seats. The
  // Queued test keeps a seat from posting a second acknowledgement while its first still waits in
  // the ring.
  void OnNotify(rules_test::RulesHost& host, int seat, const GameMessage& m) override {
    const PendingState top = RULE_TopPending();
    if (m.code == NOTIFY_ACK_REQUEST && top.type == PENDING_ACKNOWLEDGE && (top.seat & (1u << seat)) &&
        !rules_test::RulesHost::Queued(ACTION_ACKNOWLEDGE, static_cast<std::uint8_t>(seat)))
      host.Post(ACTION_ACKNOWLEDGE, static_cast<std::uint8_t>(seat), m.i1);
  }
};

// The seats here acknowledge and do nothing else by script, so each purchase and bid in these
// tests is one that the test itself sends.
class Buying : public RulesGame {
 protected:
  void StartAt(int seats = 2, const HouseRules& rules = rules_test::TestRules()) {
    Start(seats, rules);
    // Start replaces host, so the scripts have to be installed after it.
    host->SetAllScripts([] { return std::make_shared<Acknowledger>(); });
  }
  // Seat 0 lands on lot 6 (price 100), unowned.
  void LandOnLot() {
    // Three squares short of lot 6, which the roll of 1 + 2 then reaches. The dice differ, so no
    // double comes into play.
    Seat(0).square = 3;
    Roll(1, 2);
    ASSERT_EQ(rules_test::TopType(), PENDING_BUY_OR_AUCTION);
  }
  // Ticks of the host until the top entry is no longer the auction; the
  // ticks taken.
  int TicksToSale(int limit = 200) {
    // The limit keeps an auction that never closes from hanging the test; the caller then gets the
    // limit back, which none of the expected tick counts equals.
    int ticks = 0;
    while (rules_test::TopType() == PENDING_AUCTION && ticks < limit) {
      // Tick hands the tick straight to the rules, and Pump then delivers the notifications it
      // queued, so the loop condition sees the state after both.
      host->Tick();
      host->Pump();
      ++ticks;
    }
    return ticks;
  }
  // Reads the step number from i3 of each step notification, in delivery order. A countdown that
  // restarts therefore shows as a repeated 1.
  std::vector<int> Steps() const {
    std::vector<int> steps;
    for (const GameMessage* m : host->Notes(NOTIFY_AUCTION_STEP)) steps.push_back(m->i3);
    return steps;
  }
};

TEST_F(Buying, TheSeatBuysAtThePriceAndTheLotIsHandedOverAfterPayment) {
  StartAt();
  LandOnLot();
  const GameMessage* prompt = host->Last(NOTIFY_PROMPT_BUY);
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->i0, 0);
  EXPECT_EQ(prompt->i1, 6);
  EXPECT_EQ(prompt->i2, 100);
  const std::int32_t cash = Seat(0).cash;
  // Drops the messages of the roll, so that the owner notifications counted below come from the
  // purchase alone.
  host->ClearNotes();
  Act(ACTION_BUY, 1);
  EXPECT_EQ(Seat(0).cash, cash - 100);
  EXPECT_EQ(G().lots[6].owner, 0);
  auto owners = host->Notes(NOTIFY_LOT_OWNER);
  // The lot changes hands twice: first to OWNER_HANDOVER while the price is due, then from
  // OWNER_HANDOVER to the buyer. In these notifications i1 is the new owner and i2 the former one.
  ASSERT_EQ(owners.size(), 2u);
  EXPECT_EQ(owners[0]->i1, OWNER_HANDOVER);
  EXPECT_EQ(owners[1]->i1, 0);
  EXPECT_EQ(owners[1]->i2, OWNER_HANDOVER);
  EXPECT_EQ(rules_test::TopType(), PENDING_TURN_END);
}

TEST_F(Buying, WithoutTheCashThePriceIsADebtAndTheLotWaits) {
  StartAt();
  // SetCash moves the ledger's base along with the cash; a direct write to the seat would fail the
  // cash invariant on the next message.
  host->SetCash(0, 40);
  LandOnLot();
  Act(ACTION_BUY, 1);
  ASSERT_EQ(rules_test::TopType(), PENDING_DEBT);
  const GameMessage* pay = host->Last(NOTIFY_PROMPT_PAY);
  ASSERT_NE(pay, nullptr);
  EXPECT_EQ(pay->i0, 0);
  EXPECT_EQ(pay->i1, SEAT_HOST);
  EXPECT_EQ(pay->i2, 100);
  // What is still missing: the price of 100 less the 40 in hand. i2 keeps the full price.
  EXPECT_EQ(pay->i3, 60);
  EXPECT_EQ(pay->i4, 1);
  // While the debt is open the lot belongs neither to nobody nor to the buyer.
  EXPECT_EQ(G().lots[6].owner, OWNER_HANDOVER);
  EXPECT_EQ(host_snapshot_stack[0].snapshot_valid, 1);
  // Once the cash is there, any resolve settles the debt and hands the lot over.
  host->SetCash(0, 100);
  Act(ACTION_RESOLVE);
  EXPECT_EQ(Seat(0).cash, 0);
  EXPECT_EQ(G().lots[6].owner, 0);
}

TEST_F(Buying, OnlyTheCurrentSeatDecidesAndOnlyWhenAsked) {
  StartAt();
  // Sent at the roll prompt, before there is anything to buy: the first of the two refusals.
  Act(ACTION_BUY, 1);
  LandOnLot();
  // Seat 1 answers the prompt of seat 0: the second refusal.
  Act(ACTION_BUY, 1, 1);
  EXPECT_EQ(host->RefusedSeatActions(), 2);
  EXPECT_EQ(G().lots[6].owner, SEAT_NONE);
}

TEST_F(Buying, ADeclinedLotGoesToAuctionAndWithoutBidsBackToNobody) {
  HouseRules rules = rules_test::TestRules();
  // Three steps of five ticks each give the 15 ticks expected below.
  rules.auction_pace = 5;
  StartAt(2, rules);
  LandOnLot();
  host->ClearNotes();
  // Send and not Act: Act runs on to the next decision, and RunToDecision ticks straight through
  // an auction.
  Send(ACTION_BUY, 0);
  ASSERT_EQ(rules_test::TopType(), PENDING_AUCTION);
  const GameMessage* open = host->Notes(NOTIFY_AUCTION_BID).front();
  // SEAT_HOST as the high bidder, with a bid of 0, stands for no bid so far.
  EXPECT_EQ(open->i0, SEAT_HOST);
  EXPECT_EQ(open->i1, 0);
  EXPECT_EQ(open->i2, 6);
  // One bit for each of the two seats.
  EXPECT_EQ(open->i4, 0b11);
  const GameMessage* ack = host->Last(NOTIFY_ACK_REQUEST);
  ASSERT_NE(ack, nullptr);
  EXPECT_EQ(ack->i2, NOTIFY_AUCTION_BID);
  EXPECT_EQ(TicksToSale(), 15);
  EXPECT_EQ(Steps(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(G().lots[6].owner, SEAT_NONE);
  const GameMessage* owner = host->Last(NOTIFY_LOT_OWNER);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->i1, SEAT_NONE);
  // The former owner is the host, which held the lot while the auction ran.
  EXPECT_EQ(owner->i2, SEAT_HOST);
  EXPECT_EQ(rules_test::TopType(), PENDING_TURN_END);
}

TEST_F(Buying, ABidRestartsTheCountdownAndTheHighBidderBuys) {
  StartAt();
  LandOnLot();
  Send(ACTION_BUY, 0);
  // Seven ticks pass the first step at five and stop two ticks into the second.
  for (int t = 0; t < 7; ++t) {
    host->Tick();
    host->Pump();
  }
  ASSERT_EQ(Steps(), (std::vector<int>{1}));
  Send(ACTION_BID, 40, 1);
  Send(ACTION_BID, 40, 0);  // equal: the first bid stays
  Send(ACTION_BID, 30, 0);  // lower: ignored
  EXPECT_EQ(G().auction_high_bidder, 1);
  EXPECT_EQ(G().auction_high_bid, 40);
  // A bid that is too low is dropped without a refusal, unlike a bid from a wrong sender.
  EXPECT_EQ(host->RefusedSeatActions(), 0);
  const std::int32_t cash = Seat(1).cash;
  // The full three steps of five again: the two ticks already run towards step 2 do not count
  // after the bid.
  EXPECT_EQ(TicksToSale(), 15);
  // The first 1 comes from before the bid, the rest from the new countdown.
  EXPECT_EQ(Steps(), (std::vector<int>{1, 1, 2, 3}));
  EXPECT_EQ(G().lots[6].owner, 1);
  EXPECT_EQ(Seat(1).cash, cash - 40);
}

TEST_F(Buying, BidsFromOutsideTheBiddersAreRefusedAsTheWrongSender) {
  StartAt(3);
  // The seat is out of play but still counted among the three, so the bid it sends below comes
  // from a real seat that may not bid.
  Seat(2).square = SQUARE_OUT;
  LandOnLot();
  Send(ACTION_BID, 10, 0);  // before the auction
  Send(ACTION_BUY, 0);
  // Also drops the result of the early bid, so the four results counted below belong to the four
  // bids of the loop.
  host->ClearNotes();
  // Nobody has bid yet, so 500 would be high enough, and a refusal can only come from the sender.
  // Seat 3 does not exist in a game of three.
  for (std::uint8_t from : {std::uint8_t{2}, std::uint8_t{3}, SEAT_HOST, SEAT_UNSEATED}) Send(ACTION_BID, 500, from);
  auto results = host->Notes(NOTIFY_ACTION_RESULT);
  ASSERT_EQ(results.size(), 4u);
  for (const GameMessage* r : results) EXPECT_EQ(r->i1, 0);
  EXPECT_EQ(G().auction_high_bidder, SEAT_HOST);
}

TEST_F(Buying, TheDebugEndOfAnAuctionSellsAtTheNextStepOnlyWhenAllowed) {
  for (int debug : {0, 1}) {
    HouseRules rules = rules_test::TestRules();
    rules.debug_actions = debug;
    StartAt(2, rules);
    LandOnLot();
    Send(ACTION_BUY, 0);
    // Sent by seat 1 while it is seat 0's turn. With the debug rule on, the first tick closes the
    // auction; with it off, the full 15 ticks run.
    Send(ACTION_DEBUG_END_AUCTION, 0, 1);
    EXPECT_EQ(TicksToSale(), debug ? 1 : 15) << debug;
  }
}

class Shortage : public Buying {
 protected:
  // Seat 0 owns group 0 at one house a lot, seat 1 group 1 at three; the bank
  // has one house left, so seat 0's house on lot 1 is offered around.
  void Offer(bool others_can_build = true) {
    HouseRules rules = rules_test::TestRules();
    // Seat 0 has 2 houses standing and seat 1 has 3 x 3 = 9, so 11 of the 12 are in use and one is
    // left.
    rules.bank_houses = 12;
    StartAt(2, rules);
    Own(1, 0, 1);
    Own(3, 0, 1);
    for (int q : {6, 8, 9}) Own(q, 1, 3);
    // One mortgaged lot in its group is enough to keep seat 1 from building.
    if (!others_can_build) G().lots[9].mortgaged = 1;
    // Calls the rule directly instead of playing up to a build action. The three arguments come
    // back as i0, i1 and i2 of the shortage notification.
    RULE_OfferBuildingAuction(0, 1, -1);
    host->Pump();
    ASSERT_EQ(rules_test::TopType(), PENDING_BUILDING_AUCTION_OFFER);
  }
  std::vector<int> OfferSteps() const {
    std::vector<int> steps;
    for (const GameMessage* m : host->Notes(NOTIFY_BUILDING_SHORTAGE)) steps.push_back(m->i3);
    return steps;
  }
  int TicksToEnd() {
    int ticks = 0;
    while (rules_test::TopType() == PENDING_BUILDING_AUCTION_OFFER && ticks < 200) {
      host->Tick();
      host->Pump();
      ++ticks;
    }
    return ticks;
  }
};

TEST_F(Shortage, WithoutADemandTheBuilderBuysAtCost) {
  Offer();
  const GameMessage* shortage = host->Last(NOTIFY_BUILDING_SHORTAGE);
  ASSERT_NE(shortage, nullptr);
  EXPECT_EQ(shortage->i0, 0);
  EXPECT_EQ(shortage->i1, 1);
  EXPECT_EQ(shortage->i2, -1);
  EXPECT_EQ(shortage->i4, 0b11);
  const std::int32_t cash = Seat(0).cash;
  EXPECT_EQ(TicksToEnd(), 16);  // the acknowledgement, then three steps of five
  EXPECT_EQ(OfferSteps(), (std::vector<int>{0, 0, 1, 2, 3}));
  EXPECT_EQ(G().lots[1].level, 2);
  // The plain cost of a house, with no auction price on top.
  EXPECT_EQ(Seat(0).cash, cash - 50);
}

TEST_F(Shortage, AskingAgainDoesNotRestartTheCountdown) {
  Offer();
  // One tick for the acknowledgement, five for the first step, and two into the second.
  for (int t = 0; t < 8; ++t) {
    host->Tick();
    host->Pump();
  }
  ASSERT_EQ(G().auction_steps, 1);
  for (std::uint8_t from : {std::uint8_t{1}, SEAT_HOST}) Send(ACTION_RESOLVE, 0, from);
  EXPECT_EQ(G().auction_steps, 1);
  // 16 ticks in all less the 8 already run; a restarted countdown would take longer.
  EXPECT_EQ(TicksToEnd(), 8);
}

TEST_F(Shortage, WhenNoOtherSeatCouldBuildTheCountJumpsToTheSale) {
  Offer(false);
  // One tick for the acknowledgement and one step of five, after which the count goes straight to
  // 3.
  EXPECT_EQ(TicksToEnd(), 6);
  EXPECT_EQ(OfferSteps().back(), 3);
  EXPECT_EQ(G().lots[1].level, 2);
}

TEST_F(Shortage, AnotherBuilderDemandsAnAuctionAndTheWinnerPlacesTheHouse) {
  Offer();
  Send(ACTION_JOIN_BUILDING_AUCTION, 0, 0);  // the builder itself may not
  EXPECT_EQ(host->RefusedSeatActions(), 1);
  EXPECT_EQ(host->Last(NOTIFY_TEXT)->i0, 30);
  Send(ACTION_JOIN_BUILDING_AUCTION, 0, 1);
  ASSERT_EQ(rules_test::TopType(), PENDING_AUCTION);
  // One past the last lot number, 39: a building is sold here, not a lot.
  EXPECT_EQ(G().auction_lot, 40);
  Send(ACTION_BID, 30, 1);
  const std::int32_t cash = Seat(1).cash;
  TicksToSale();
  ASSERT_EQ(rules_test::TopType(), PENDING_PLACE_BUILDING);
  const GameMessage* place = host->Last(NOTIFY_PROMPT_PLACE_BUILDING);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->i0, 1);
  EXPECT_EQ(place->i1, -1);
  // The lots where the winner may place the house: the three of its own group.
  EXPECT_EQ(place->i2, lot_bit_table[6] | lot_bit_table[8] | lot_bit_table[9]);
  // The winning bid waits as a debt while the placement is on top, so the cash below is still
  // untouched.
  EXPECT_EQ(G().pending[1].type, PENDING_DEBT);
  EXPECT_EQ(G().pending[1].argument, 30);
  EXPECT_EQ(Seat(1).cash, cash);
  EXPECT_EQ(G().lots[1].level, 1);
}

TEST_F(Shortage, OnlySeatsThatCouldBuildMayDemand) {
  Offer();
  // Changed after the offer went out, so the right to demand is judged when the action arrives and
  // not when the offer was made.
  G().lots[9].mortgaged = 1;  // seat 1 could no longer build
  host->ClearNotes();
  Send(ACTION_JOIN_BUILDING_AUCTION, 0, 1);
  Send(ACTION_JOIN_BUILDING_AUCTION, 0, SEAT_UNSEATED);
  EXPECT_EQ(host->Count(NOTIFY_ACTION_RESULT), 2);
  EXPECT_EQ(rules_test::TopType(), PENDING_BUILDING_AUCTION_OFFER);
}

// Two seats outbidding each other every tick would hold an auction open
// without end: the game's time limit ends the game in the auction.
TEST_F(Buying, TheTimeLimitEndsAGameWhoseAuctionNeverCloses) {
  HouseRules rules = rules_test::TestRules();
  rules.auction_pace = 5;
  rules.time_limit = 3600;
  StartAt(2, rules);
  LandOnLot();
  Send(ACTION_BUY, 0);
  ASSERT_EQ(rules_test::TopType(), PENDING_AUCTION);
  G().game_clock = rules.time_limit - 30;
  std::int32_t bid = 10;
  int ticks = 0;
  for (; rules_test::TopType() == PENDING_AUCTION && ticks < 200; ++ticks) {
    // The seats take turns, and each bid of 10, 15, 20 and so on tops the last, so the countdown
    // restarts every tick and never reaches a step.
    Send(ACTION_BID, bid, ticks % 2);
    bid += 5;
    host->Tick();
    host->Pump();
  }
  // Far below the loop's own limit of 200, so an auction that merely ran out of loop turns fails
  // here.
  EXPECT_LT(ticks, 60);
  EXPECT_EQ(rules_test::TopType(), PENDING_GAME_OVER);
  bool time_up = false;
  for (const GameMessage* m : host->Notes(NOTIFY_TEXT)) time_up = time_up || m->i0 == 58;
  EXPECT_TRUE(time_up);
}


// A purchase at the buy prompt around a trade of the buyer's that the other
// seat turns down: the price is charged however the actions interleave.
struct AroundTrade {
  const char* name;
  bool buy_before_open;  // the purchase waits in the ring ahead of the trade's opening
};

class PurchaseAroundATrade : public Buying, public ::testing::WithParamInterface<AroundTrade> {};

TEST_P(PurchaseAroundATrade, IsCharged) {
  HouseRules rules = rules_test::TestRules();
  rules.hotel_level = 4;
  rules.free_deal = 1;
  rules.start_cash = 1000;
  StartAt(2, rules);
  // Seat 1 must own the lot that seat 0 asks for in the trade.
  Own(39, 1);
  LandOnLot();
  const std::int32_t cash = Seat(0).cash;
  auto run = [&] {
    host->RunUntil([] { return NET_QueueCount() == 0 && rules_test::TopType() != PENDING_ACKNOWLEDGE; }, 100);
  };
  // Posted without a Pump, so the purchase and the trade's opening wait in the ring together and
  // are handled in that order.
  if (GetParam().buy_before_open) host->Post(ACTION_BUY, 0, 1);
  host->Post(ACTION_OPEN_TRADE, 0);
  run();
  ASSERT_EQ(rules_test::TopType(), PENDING_TRADE_EDIT);
  // Seat 0 offers 300 in cash for lot 39 of seat 1. The trade is turned down, so none of this may
  // show in the final cash.
  host->Post(ACTION_SET_TRADE_ITEM, 0, 0, 1, TRADE_ITEM_CASH, 300);
  host->Post(ACTION_SET_TRADE_ITEM, 0, 1, 0, TRADE_ITEM_LOT, 39);
  run();
  host->Post(ACTION_SUBMIT_TRADE, 0, 0, 1);
  run();
  ASSERT_EQ(rules_test::TopType(), PENDING_TRADE_REVIEW);
  host->Post(ACTION_ANSWER_TRADE, 1, 0, 0);
  host->RunToDecision();
  // A purchase queued first has already been accepted, so only the other order comes back to the
  // buy prompt.
  if (!GetParam().buy_before_open) {
    ASSERT_EQ(rules_test::TopType(), PENDING_BUY_OR_AUCTION);
    Act(ACTION_BUY, 1);
  }
  host->RunToDecision();
  EXPECT_EQ(G().lots[6].owner, 0);
  EXPECT_EQ(Seat(0).cash, cash - 100);
  EXPECT_EQ(rules_test::TopType(), PENDING_TURN_END);
}

constexpr AroundTrade kAroundTrade[] = {{"BuyAfterTheTrade", false}, {"BuyQueuedBeforeTheOpening", true}};
INSTANTIATE_TEST_SUITE_P(Orders, PurchaseAroundATrade, ::testing::ValuesIn(kAroundTrade),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
