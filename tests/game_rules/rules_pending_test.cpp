// The stack of pending decisions, its snapshots, and what a resolve prompts.
#include <string>

#include "game/rules/RuleMoney.h"
#include "game/rules/Rules.h"
#include "rules_fixture.h"

namespace {

using Pending = RulesGame;

// The newest entry sits at index 0 and older ones lie above it. Each push stores its loop number
// as the argument, so after GAME_PENDING pushes entry 0 holds GAME_PENDING - 1 and the last entry
// holds 0, the first one pushed.
TEST_F(Pending, TheStackHoldsFiftyFourEntriesAndRefusesMore) {
  Start();
  // Whatever Start() put on the stack would use up room, so the depth is zeroed for exactly
  // GAME_PENDING pushes to fit.
  G().pending_depth = 0;
  for (int i = 0; i < GAME_PENDING; ++i) ASSERT_EQ(RULE_PushPending(PENDING_DEBT, 0, 1, i), 1);
  const GameState before = G();
  EXPECT_EQ(RULE_PushPending(PENDING_ROLL, 0, 0, 0), 0);
  // Comparing the whole state shows that a refused push shifts no entry before it finds the stack
  // full.
  EXPECT_EQ(G(), before);
  EXPECT_EQ(G().pending[0].argument, GAME_PENDING - 1);
  EXPECT_EQ(G().pending[GAME_PENDING - 1].argument, 0);
  SetStack({PENDING_ROLL});
}

TEST_F(Pending, PoppingAnEmptyStackLeavesTheLobby) {
  Start();
  G().pending_depth = 0;
  // Returns 0 because nothing was there to pop, yet the depth becomes 1: a lobby entry is put in,
  // so there is still a decision on top to resolve.
  EXPECT_EQ(RULE_PopPending(), 0);
  EXPECT_EQ(G().pending_depth, 1);
  EXPECT_EQ(rules_test::TopType(), PENDING_LOBBY);
}

TEST_F(Pending, ASnapshotMovesWithItsEntryAndIsLostWithIt) {
  Start();
  SetStack({PENDING_DEBT, PENDING_AFTER_MOVE});
  RULE_TakeSnapshot();
  // host_snapshot_stack runs parallel to the pending stack, so index 0 is the snapshot of the top
  // entry.
  EXPECT_EQ(host_snapshot_stack[0].snapshot_valid, 1);
  // The push moves the debt and its snapshot to index 1. The new top starts without one.
  RULE_PushPending(PENDING_RAISE_CASH, 0, 0, 10);
  EXPECT_EQ(host_snapshot_stack[0].snapshot_valid, 0);
  EXPECT_EQ(host_snapshot_stack[1].snapshot_valid, 1);
  RULE_PopPending();
  EXPECT_EQ(host_snapshot_stack[0].snapshot_valid, 1);
  RULE_SetTopPending(PENDING_TURN_END, 0, 0, 0);  // changed in place: kept
  EXPECT_EQ(host_snapshot_stack[0].snapshot_valid, 1);
  // This pops the entry the snapshot belonged to. The entry that comes up never had one, so index
  // 0 must read invalid and not keep the old flag.
  RULE_PopPending();
  EXPECT_EQ(host_snapshot_stack[0].snapshot_valid, 0);
}

struct DebtCase {
  const char* name;
  std::uint8_t payer, payee;
  std::int32_t cash;  // of the payer
  int out;            // seat put out of the game, -1 none
  std::int32_t amount;
  int text;  // text posted, 0 none
  bool paid;
};

class Debts : public RulesGame, public ::testing::WithParamInterface<DebtCase> {};

// A resolved debt has three outcomes: paid, lapsed with a text because a party is out, or left on
// the stack with a prompt to the payer. A row with neither a text nor the paid flag expects the
// prompt.
TEST_P(Debts, ArePaidLapsedOrPrompted) {
  const DebtCase& c = GetParam();
  Start(3);
  // The bank takes part as SEAT_HOST, which has no seat record, so each access to a party's seat
  // is guarded by this range test.
  if (c.payer < GAME_MAX_SEATS) host->SetCash(c.payer, c.cash);
  if (c.out >= 0) Seat(c.out).square = SQUARE_OUT;
  const std::int32_t payee_cash = c.payee < GAME_MAX_SEATS ? Seat(c.payee).cash : 0;
  SetStack({PENDING_DEBT, PENDING_TURN_END});
  // SetStack() is given only the types, so the top entry is written again here with payer, payee
  // and amount.
  G().pending[0] = PendingState{PENDING_DEBT, c.payer, c.payee, c.amount};
  host->ClearNotes();
  Act(ACTION_RESOLVE, 0, SEAT_HOST);
  int text = 0;
  for (const GameMessage* t : host->Notes(NOTIFY_TEXT)) text = t->i0;
  EXPECT_EQ(text, c.text);
  if (c.payee < GAME_MAX_SEATS) {
    // When the debt lapses or is prompted the payee must gain nothing, so a partial payment would
    // fail here.
    EXPECT_EQ(Seat(c.payee).cash - payee_cash, c.paid ? c.amount : 0);
  }
  if (c.paid) {
    if (c.payer < GAME_MAX_SEATS) {
      EXPECT_EQ(Seat(c.payer).cash, c.cash - c.amount);
    }
    const GameMessage* result = host->Last(NOTIFY_ACTION_RESULT);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->i0, NOTIFY_PROMPT_PAY);
    // For a seat the smaller value is the seat itself. For the bank it is SEAT_HOST.
    EXPECT_EQ(result->to, std::min<std::uint8_t>(c.payer, SEAT_HOST));
  }
  const bool prompted = !c.paid && c.text == 0;
  // A paid or lapsed debt is popped and uncovers the turn end. A prompted one stays on top, so
  // that it can be resolved again once the payer has raised cash.
  EXPECT_EQ(rules_test::TopType(), prompted ? PENDING_DEBT : PENDING_TURN_END);
  if (prompted) {
    const GameMessage* prompt = host->Last(NOTIFY_PROMPT_PAY);
    ASSERT_NE(prompt, nullptr);
    // The prompt names the shortfall and not the whole debt: 200 owed with 150 in hand gives 50.
    EXPECT_EQ(prompt->i3, c.amount - c.cash);
    EXPECT_EQ(prompt->i4, 1);
    EXPECT_EQ(host_snapshot_stack[0].snapshot_valid, 1);
  }
}

// Cash of exactly 200 against a debt of 200 still pays and leaves 0. In both rows with a party out
// the payer holds 500, so the lapse can't come from a lack of money.
const DebtCase kDebts[] = {
    {"paid_exactly", 0, 1, 200, -1, 200, 0, true},
    {"paid_to_the_bank", 0, SEAT_HOST, 500, -1, 200, 0, true},
    {"paid_by_the_bank", SEAT_HOST, 1, 0, -1, 200, 0, true},
    {"payee_out", 0, 1, 500, 1, 200, 31, false},
    {"payer_out", 0, 1, 500, 0, 200, 9, false},
    {"short", 0, 1, 150, -1, 200, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Table, Debts, ::testing::ValuesIn(kDebts),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST_F(Pending, AfterTheMoveTheBanksLowestLotIsAuctionedFirst) {
  Start();
  Own(9, SEAT_HOST);
  Own(6, SEAT_HOST);
  SetStack({PENDING_AFTER_MOVE});
  Send(ACTION_RESOLVE, 0, 1);  // a seat's resolve does nothing here
  EXPECT_EQ(rules_test::TopType(), PENDING_AFTER_MOVE);
  Send(ACTION_RESOLVE, 0, SEAT_HOST);
  EXPECT_EQ(G().auction_lot, 6);
  EXPECT_EQ(G().pending[1].type, PENDING_AUCTION);  // under the acknowledgement wait
}

TEST_F(Pending, AJailPromptAfterTheLastRollOffersOnlyTheFine) {
  Start();
  Seat(0).square = SQUARE_JAIL;
  // A count far past the last roll allowed in jail, so rolling is no longer a choice.
  Seat(0).jail_turns = 99;
  HoldJailCard(0, 0);
  SetStack({PENDING_JAIL_CHOICE, PENDING_AFTER_MOVE});
  // The two amounts lie on either side of the fine of 50: with 49 the i2 flag is 0, with 50 it is
  // 1. The jail prompt stays on top after a resolve, so the second pass can resolve the same entry
  // again.
  for (std::int32_t cash : {49, 50}) {
    host->SetCash(0, cash);
    host->ClearNotes();
    Act(ACTION_RESOLVE);
    const GameMessage* prompt = host->Last(NOTIFY_PROMPT_JAIL);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->i1, 0);
    EXPECT_EQ(prompt->i2, cash >= 50 ? 1 : 0);
    // Stays 0 although the seat holds a jail card.
    EXPECT_EQ(prompt->i3, 0);
  }
}

TEST_F(Pending, ARaiseCashPromptNamesTheSeatsOwnDebtBelowIt) {
  Start();
  SetStack({PENDING_RAISE_CASH, PENDING_DEBT, PENDING_TURN_END});
  G().pending[0] = PendingState{PENDING_RAISE_CASH, 0, 0, 300};
  G().pending[1] = PendingState{PENDING_DEBT, 0, 1, 250};
  host->ClearNotes();
  Act(ACTION_RESOLVE);
  const GameMessage* prompt = host->Last(NOTIFY_PROMPT_RAISE_CASH);
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->i0, 0);
  EXPECT_EQ(prompt->i1, 300);
  // This comes from the debt one entry below. The amounts 300 and 250 differ so that a prompt
  // repeating its own amount would be caught.
  EXPECT_EQ(prompt->i2, 250);
  EXPECT_EQ(prompt->i3, 1);
}

TEST_F(Pending, ClosingATradeMergesEqualDealsUpTo127Uses) {
  Start(3);
  SetStack({PENDING_TRADE_CLOSE, PENDING_TURN_END});
  G().trade_open = 1;
  const std::int32_t mask = lot_bit_table[6];
  // Both records have the same lots, receiver and kind but different grantors, and they still
  // merge. Their uses add up to 200, which is cut to 127. The lower record survives and the other
  // is freed by setting its receiver to SEAT_NONE.
  G().deals[0] = DealRecord{mask, 1, 2, DEAL_IMMUNITY, 1, 100};
  G().deals[5] = DealRecord{mask, 0, 2, DEAL_IMMUNITY, 1, 100};
  host->ClearNotes();
  Send(ACTION_RESOLVE, 0, SEAT_HOST);
  EXPECT_EQ(G().trade_open, 0);
  EXPECT_EQ(G().deals[0].uses, 127);
  EXPECT_EQ(G().deals[0].is_pending, 0);
  EXPECT_EQ(G().deals[5].receiver, SEAT_NONE);
  const GameMessage* closed = host->Last(NOTIFY_TRADE_CLOSED);
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ(rules_test::TopType(), PENDING_TURN_END);
}

TEST_F(Pending, ClosingATradeWaitsForAnEmptyRing) {
  Start();
  SetStack({PENDING_TRADE_CLOSE, PENDING_TURN_END});
  G().trade_open = 1;
  host->Post(ACTION_RESOLVE, SEAT_HOST);
  host->Post(ACTION_ROLL, 1);
  GameMessage m;
  // One message is taken and handled by hand. Pump() would also take the roll, and the resolve has
  // to run while that roll is still waiting in the ring.
  NET_GetMessage(&m);
  RULE_HandleAction(&m);
  EXPECT_EQ(G().trade_open, 1);
  EXPECT_EQ(rules_test::TopType(), PENDING_TRADE_CLOSE);
  host->Pump();
}

TEST_F(Pending, AcknowledgementsWithAnOldStampChangeNothing) {
  Start(3);
  G().game_clock = 40;
  RULE_WaitForAcknowledge(NOTIFY_AUCTION_BID);
  host->Pump();
  ASSERT_EQ(rules_test::TopType(), PENDING_ACKNOWLEDGE);
  // While a wait is on top, the entry's seat field is a bit mask of the seats that still have to
  // answer.
  EXPECT_EQ(G().pending[0].seat, 0b111);
  // The stamp must equal the clock at which the wait began, 40. The answer with 39 is ignored, the
  // first with 40 clears bit 1 and gives 0b101, and the repeat finds the bit already clear.
  host->Post(ACTION_ACKNOWLEDGE, 1, 39);
  host->Post(ACTION_ACKNOWLEDGE, 1, 40);
  host->Post(ACTION_ACKNOWLEDGE, 1, 40);
  host->Pump();
  EXPECT_EQ(G().pending[0].seat, 0b101);
  host->Post(ACTION_ACKNOWLEDGE, 0, 40);
  host->Post(ACTION_ACKNOWLEDGE, 2, 40);
  host->Pump();
  EXPECT_EQ(rules_test::TopType(), PENDING_ROLL);
  EXPECT_EQ(host->RefusedSeatActions(), 0);
}

// Every machine answers each request it sees for its seats, and a request is
// sent again whenever the wait is resolved: a seat's second answer can come
// after the wait has ended. It must not be refused, since a refusal prompts
// the decision on top again (a trade being edited would be sent whole again).
TEST_F(Pending, AnAcknowledgementAfterTheWaitEndedChangesNothing) {
  const struct {
    const char* what;
    bool trade;          // seat 0 opens a trade, whose opening is acknowledged
    std::int32_t stamp;  // of the late answer, relative to the wait's
  } cases[] = {
      {"a repeated answer while a trade is edited", true, 0},
      {"an old stamp while a trade is edited", true, -1},
      {"a repeated answer while a seat is to roll", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(3);
    // The scripts answer for the seats, so the wait has already ended when the late answer is
    // posted below.
    host->SetAllScripts([] { return std::make_shared<rules_test::AckScript>(); });
    G().game_clock = 40;
    if (c.trade) host->Post(ACTION_OPEN_TRADE, 0);
    else RULE_WaitForAcknowledge(NOTIFY_AUCTION_BID);
    host->Pump();
    const std::int32_t top = c.trade ? PENDING_TRADE_EDIT : PENDING_ROLL;
    ASSERT_EQ(rules_test::TopType(), top);
    // The editor notice must have gone out once if a trade was opened and not at all otherwise.
    ASSERT_EQ(c.trade, host->Count(NOTIFY_TRADE_EDITOR) == 1);
    const GameState before = G();
    host->ClearNotes();
    host->Post(ACTION_ACKNOWLEDGE, 1, 40 + c.stamp);
    EXPECT_EQ(host->Pump(), 1) << "nothing follows the answer";
    EXPECT_TRUE(host->notes.empty());
    EXPECT_EQ(G(), before);
  }
}

TEST_F(Pending, AnUnknownTypeResetsTheGameAndAnEmptyStackEmptiesTheRing) {
  Start();
  // A number that the resolve has no case for. The game goes back to the lobby with no seats
  // instead of staying stuck on this entry.
  G().pending[0].type = 30;
  host->ClearNotes();
  Act(ACTION_RESOLVE);
  EXPECT_EQ(rules_test::TopType(), PENDING_LOBBY);
  EXPECT_EQ(G().seat_count, 0);
  G().pending_depth = 0;
  host->Post(ACTION_ROLL, 0);
  host->Post(ACTION_ROLL, 1);
  // Called directly, with the stack empty and two rolls queued. Both rolls are dropped and a
  // single reset addressed to everyone takes their place, so nothing meant for the old game is
  // handled after it.
  RULE_ResolvePending(nullptr);
  ASSERT_EQ(NET_QueueCount(), 1u);
  EXPECT_EQ(message_queue[message_queue_oldest].code, ACTION_RESET_GAME);
  EXPECT_EQ(message_queue[message_queue_oldest].to, SEAT_ALL);
  host->Pump();
  EXPECT_EQ(rules_test::TopType(), PENDING_LOBBY);
}

}  // namespace
