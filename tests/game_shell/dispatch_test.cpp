/*
 * Exercises the action dispatcher in two ways: by calling RULE_HandleAction or a reject function
 * directly, and by putting messages into the ring and pumping them with GAME_PumpStep. The checks
 * then look at which messages reached a handler, which replies were queued and what changed in
 * host_game_state. Most tests replace entries of the shared rule_action_handlers table with one of
 * two stubs, one recording and one refusing. The last test compares that table with the expected
 * rules, so a replaced entry must not survive into it.
 */
#include <map>
#include <vector>

#include "game/core/Random.h"
#include "game_fixture.h"

namespace {

// Holds copies rather than pointers, so a test can still read a message after the local or ring
// slot it came from is gone. The tests share it, which is why SetUp empties it.
std::vector<GameMessage> handled;
void Record(const GameMessage* m) { handled.push_back(*m); }
// A handler whose pending state does not allow the action.
void NotNow(const GameMessage* m) { RULE_RejectWrongState(m); }

class Dispatch : public GameCore {
 protected:
  // The base setup runs first so that it cannot overwrite the values set here. With seat_count at
  // 3 the seats are 0, 1 and 2; the tests use 3 and 4 as numbers beyond them.
  void SetUp() override {
    GameCore::SetUp();
    handled.clear();
    host_game_state.seat_count = 3;
    host_game_state.pending[0].type = PENDING_ROLL;
    host_game_state.game_clock = 500;
  }
  static GameMessage Action(int code, std::uint8_t from) { return GAME_MakeMessage(code, from, SEAT_HOST); }
  // Two addresses made here differ only in their id, so Tcp(5) and Tcp(6) stand for different
  // machines.
  static PeerAddress Tcp(int slot) {
    PeerAddress a;
    a.kind = PEER_TCP;
    a.id = slot;
    a.socket_address[0] = 2;
    return a;
  }
};

// Posted into the ring and pumped: the refusal, the reason to the sender, and
// the pending state resolved again in a later step.
TEST_F(Dispatch, RefusedActionIsAnsweredAndThePendingStateResolvedAgain) {
  rule_action_handlers[ACTION_RESOLVE] = Record;
  rule_action_handlers[ACTION_ROLL] = NotNow;
  seat_is_local[2] = 1;
  ASSERT_TRUE(NET_PostMessage(ACTION_ROLL, 2, SEAT_HOST, 0, 0, 0, 0, nullptr, 0, nullptr));
  GAME_PumpStep(kNow);
  // The posted roll is gone after one step, and what remains is what its refusal queued, in this
  // order: result, text, resolve.
  ASSERT_EQ(NET_QueueCount(), 3u);
  const GameMessage& result = message_queue[message_queue_oldest];
  EXPECT_EQ(result.code, NOTIFY_ACTION_RESULT);
  EXPECT_EQ(result.to, SEAT_ALL);
  EXPECT_EQ(result.i0, ACTION_ROLL);
  EXPECT_EQ(result.i1, 0);
  EXPECT_EQ(result.i2, 2);
  // The offset is added without wrapping, so these reads need the three entries to lie before the
  // end of the ring.
  const GameMessage& reason = message_queue[message_queue_oldest + 1];
  EXPECT_EQ(reason.code, NOTIFY_TEXT);
  EXPECT_EQ(reason.to, 2);
  EXPECT_EQ(reason.i0, TEXT_REFUSED_WRONG_STATE);
  EXPECT_EQ(reason.i1, ACTION_ROLL);
  EXPECT_EQ(reason.i2, 2);
  EXPECT_EQ(reason.i3, PENDING_ROLL);
  const GameMessage& resolve = message_queue[message_queue_oldest + 2];
  EXPECT_EQ(resolve.code, ACTION_RESOLVE);
  EXPECT_EQ(resolve.from, SEAT_HOST);
  EXPECT_EQ(resolve.to, SEAT_HOST);
  // Three steps are enough for the three queued messages. Only the resolve has Record as its
  // handler, so one entry in handled also shows that the two notifications did not get there.
  for (int i = 0; i < 3; ++i) GAME_PumpStep(kNow);
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].code, ACTION_RESOLVE);
  EXPECT_EQ(NET_QueueCount(), 0u);
}

// Calls the refusal directly, without the dispatcher. TakeAll has to leave the queue empty, since
// each case counts its own replies from zero.
TEST_F(Dispatch, RefusalsByKindOfSender) {
  struct Case {
    std::uint8_t from;
    bool text;
    std::uint8_t text_to;
  };
  const Case cases[] = {
      {SEAT_HOST, false, 0},
      {SEAT_UNSEATED, true, SEAT_ALL},
      {1, true, 1},
      {4, true, SEAT_ALL},  // at or above the seat count: not a seat
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.from));
    GameMessage m = Action(ACTION_BUY, c.from);
    RULE_RejectSender(&m);
    std::vector<GameMessage> out = TakeAll();
    // A refused host gets the result alone, with no text and no resolve. The other senders cause
    // all three messages, and the text goes to everyone when the sender has no seat of its own.
    ASSERT_EQ(out.size(), c.text ? 3u : 1u);
    EXPECT_EQ(out[0].code, NOTIFY_ACTION_RESULT);
    EXPECT_EQ(out[0].i2, c.from);
    if (!c.text) continue;
    EXPECT_EQ(out[1].code, NOTIFY_TEXT);
    EXPECT_EQ(out[1].i0, TEXT_REFUSED_SENDER);
    EXPECT_EQ(out[1].to, c.text_to);
    EXPECT_EQ(out[2].code, ACTION_RESOLVE);
  }
}

TEST_F(Dispatch, NetworkSenderMustMatchItsSeat) {
  struct Case {
    const char* what;
    std::uint8_t from;
    // True gives the message Tcp(5), the address registered for seat 2; false gives it Tcp(6). The
    // host row uses true to show that a seat's address does not pass for the host.
    bool sent_from_seat_address;
    bool handled;
  };
  const Case cases[] = {
      {"seat 2 from its machine", 2, true, true},
      {"seat 2 from another machine", 2, false, false},
      {"the host from another machine", SEAT_HOST, true, false},
      {"unseated: the handlers decide", SEAT_UNSEATED, true, true},
      {"a number beyond the seats: not compared", 4, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    handled.clear();
    // The flag and the seat address are set after the reset, so that it cannot undo them.
    NET_Reset();
    is_networked = 1;
    NET_SetSeatAddress(2, Tcp(5));
    rule_action_handlers[ACTION_BUY] = Record;
    // Starting from 3 makes the order visible: an accepted message clears the strikes to 0, while
    // a dropped one must leave 3, so the address is compared before activity is stamped.
    host_game_state.seats[2].idle_strikes = 3;
    GameMessage m = Action(ACTION_BUY, c.from);
    m.sender = c.sent_from_seat_address ? Tcp(5) : Tcp(6);
    RULE_HandleAction(&m);
    EXPECT_EQ(handled.size(), c.handled ? 1u : 0u);
    EXPECT_EQ(NET_QueueCount(), 0u) << "a dropped message gets no reply";
    if (c.from == 2) {
      EXPECT_EQ(host_game_state.seats[2].idle_strikes, c.handled ? 0 : 3);
    }
  }
}

// NotNow would queue replies if it ran, so an empty queue after the step shows that the message
// never reached it.
TEST_F(Dispatch, MismatchedSenderInTheRingIsDroppedWithoutReply) {
  rule_action_handlers[ACTION_ROLL] = NotNow;
  is_networked = 1;
  NET_SetSeatAddress(1, Tcp(3));
  GameMessage m = Action(ACTION_ROLL, 1);
  m.sender = Tcp(9);
  ASSERT_TRUE(NET_QueueMessage(&m));
  GAME_PumpStep(kNow);
  EXPECT_EQ(NET_QueueCount(), 0u);
}

// Leaves is_networked as the fixture set it and registers no address for seat 2, yet the message
// with a foreign sender is handled.
TEST_F(Dispatch, OnOneMachineNoSenderIsCompared) {
  rule_action_handlers[ACTION_BUY] = Record;
  GameMessage m = Action(ACTION_BUY, 2);
  m.sender = Tcp(1);
  RULE_HandleAction(&m);
  EXPECT_EQ(handled.size(), 1u);
}

TEST_F(Dispatch, ActivityIsStampedForSeatsEvenWhenRefused) {
  rule_action_handlers[ACTION_ROLL] = NotNow;
  host_game_state.seats[2].idle_strikes = 4;
  host_game_state.seats[4].idle_strikes = 4;
  GameMessage m = Action(ACTION_ROLL, 2);
  RULE_HandleAction(&m);
  EXPECT_EQ(host_game_state.seats[2].idle_strikes, 0);
  // The stamp is the game_clock value from SetUp, 500.
  EXPECT_EQ(host_game_state.seats[2].last_activity, 500u);
  m.from = 4;  // beyond the three seats of the game
  RULE_HandleAction(&m);
  // The seats array has an entry 4, but the game has three seats, so its strikes stay at 4 and its
  // activity at 0.
  EXPECT_EQ(host_game_state.seats[4].idle_strikes, 4);
  EXPECT_EQ(host_game_state.seats[4].last_activity, 0u);
}

TEST_F(Dispatch, OnlyTheHostReseedsTheDice) {
  for (std::uint8_t from : {std::uint8_t{SEAT_UNSEATED}, std::uint8_t{0}, std::uint8_t{4}}) {
    // Seeding again in each round keeps the cases independent. Even seat 0, a real seat, must
    // leave 77 in place, and unlike other refusals this one queues nothing.
    GAME_SeedRandom(77);
    GameMessage m = Action(ACTION_SEED_RANDOM, from);
    m.i0 = 12345;
    RULE_HandleAction(&m);
    EXPECT_EQ(random_state, 77u) << int(from);
    EXPECT_EQ(NET_QueueCount(), 0u);
  }
  GameMessage m = Action(ACTION_SEED_RANDOM, SEAT_HOST);
  m.i0 = 12345;
  RULE_HandleAction(&m);
  EXPECT_EQ(random_state, 12345u);
  EXPECT_EQ(NET_QueueCount(), 0u);
}

TEST_F(Dispatch, OnlyTheHostAndTheSeatsResetTheGame) {
  rule_action_handlers[ACTION_RESET_GAME] = Record;
  host_game_state.rules.debug_actions = 1;
  // Seat 3 is the first number past the seats 0 to 2, so it tests the exact boundary.
  for (std::uint8_t from : {std::uint8_t{SEAT_UNSEATED}, std::uint8_t{3}}) {
    GameMessage m = Action(ACTION_RESET_GAME, from);
    RULE_HandleAction(&m);
    std::vector<GameMessage> out = TakeAll();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].i0, TEXT_REFUSED_SENDER);
  }
  EXPECT_TRUE(handled.empty());
  for (std::uint8_t from : {std::uint8_t{SEAT_HOST}, std::uint8_t{1}}) {
    GameMessage m = Action(ACTION_RESET_GAME, from);
    RULE_HandleAction(&m);
  }
  EXPECT_EQ(handled.size(), 2u);
}

TEST_F(Dispatch, CodesOutsideTheActionsChangeNothing) {
  for (int code : {0, 51, 79, int{NOTIFY_TEXT}, int{NOTIFY_ACK_REQUEST}, 200}) {
    // A full copy is compared afterwards, so a change in any field that the comparison covers
    // fails the test.
    GameState before = host_game_state;
    GameMessage m = Action(code, SEAT_HOST);
    m.to = SEAT_ALL;
    EXPECT_EQ(RULE_HandleAction(&m), 0);
    EXPECT_TRUE(host_game_state == before) << code;
    EXPECT_EQ(NET_QueueCount(), 0u);
  }
  EXPECT_EQ(RULE_HandleAction(nullptr), 0);
}

// Each action reaches the rule of its name; the dispatcher itself takes the seed.
TEST_F(Dispatch, EveryActionCodeReachesItsRule) {
  // Some codes share a rule: both rolls go to RULE_RollDice, and voice and chat to
  // RULE_RelayToSeat.
  const std::map<int, RULE_ActionHandler> rules = {
      {ACTION_DROP_SEAT, RULE_SeatToComputer},
      {ACTION_TICK, RULE_HostTick},
      {ACTION_SEED_RANDOM, nullptr},
      {ACTION_RESOLVE, RULE_ResolvePending},
      {ACTION_RESYNC_SEAT, RULE_ResyncSeat},
      {ACTION_RESET_GAME, RULE_ResetGame},
      {ACTION_SAVE_GAME, RULE_RequestSave},
      {ACTION_LOAD_GAME, RULE_LoadGame},
      {ACTION_SET_SEAT, RULE_EditLobbySeat},
      {ACTION_SET_RULES, RULE_ProposeRules},
      {ACTION_START_GAME, RULE_StartGame},
      {ACTION_START_TURN, RULE_StartTurn},
      {ACTION_END_TURN, RULE_EndTurn},
      {ACTION_ROLL, RULE_RollDice},
      {ACTION_ROLL_CHOSEN, RULE_RollDice},
      {ACTION_DEBUG_SET_CASH, RULE_CheatSetCash},
      {ACTION_DEBUG_SET_OWNER, RULE_CheatSetOwner},
      {ACTION_DEBUG_END_AUCTION, RULE_CheatEndAuction},
      {ACTION_MOVE_FORWARD, RULE_MoveForward},
      {ACTION_MOVE_BACK, RULE_MoveBackward},
      {ACTION_MOVE_DIRECT, RULE_MoveDirect},
      {ACTION_LAND, RULE_LandOnSquare},
      {ACTION_JAIL_CHOICE, RULE_JailChoice},
      {ACTION_DRAW_CARD, RULE_ApplyCard},
      {ACTION_GO_BANKRUPT, RULE_DeclareBankruptcy},
      {ACTION_BUY, RULE_BuyOrDecline},
      {ACTION_BID, RULE_PlaceBid},
      {ACTION_DONE_RECEIVED_LOTS, RULE_FinishReceivedLots},
      {ACTION_BUILD, RULE_Build},
      {ACTION_SELL_BUILDING, RULE_SellBuilding},
      {ACTION_TOGGLE_MORTGAGE, RULE_ToggleMortgage},
      {ACTION_INCOME_TAX, RULE_ChooseIncomeTax},
      {ACTION_OPEN_TRADE, RULE_OpenTrade},
      {ACTION_CLEAR_TRADE, RULE_ClearTrade},
      {ACTION_SET_TRADE_ITEM, RULE_SetTradeItem},
      {ACTION_SUBMIT_TRADE, RULE_SubmitTrade},
      {ACTION_ANSWER_TRADE, RULE_AnswerTrade},
      {ACTION_VOICE, RULE_RelayToSeat},
      {ACTION_CHAT, RULE_RelayToSeat},
      {ACTION_REQUEST_RULES, RULE_SendRules},
      {ACTION_SEAT_SAVE_DATA, RULE_ReceiveSeatBlob},
      {ACTION_RAISE_CASH, RULE_StartRaiseCash},
      {ACTION_END_RAISE_CASH, RULE_StopRaiseCash},
      {ACTION_UNDO_BREAK_UP, RULE_UndoBuilding},
      {ACTION_JOIN_BUILDING_AUCTION, RULE_DemandBuildingAuction},
      {ACTION_BROADCAST_1, RULE_RelayToAll126},
      {ACTION_BROADCAST_2, RULE_RelayToAll130},
      {ACTION_PAUSE, RULE_TogglePause},
      {ACTION_ACKNOWLEDGE, RULE_Acknowledge},
      {ACTION_CLEAR_TRADE_DEALS, RULE_ClearTradeDeals},
  };
  // Walks the code range rather than the map, so an action added within the range without a row
  // here fails. The ASSERT must come before rule->second, because the end iterator cannot be
  // dereferenced.
  for (int code = GAME_FIRST_ACTION; code <= GAME_LAST_ACTION; ++code) {
    const auto rule = rules.find(code);
    ASSERT_NE(rule, rules.end()) << GAME_MessageCodeName(code);
    EXPECT_EQ(rule_action_handlers[code], rule->second) << GAME_MessageCodeName(code);
  }
}

}  // namespace
