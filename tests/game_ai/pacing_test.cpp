#include "ai_fixture.h"

namespace {

class Pacing : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    for (int s = 0; s < 4; ++s) Computer(s);
    mirror_game_state.rules.ai_pacing = 1;
  }
  // Ticks until something is posted; the number of ticks, or -1 after 20.
  int TicksUntilPosted() {
    for (int t = 0; t <= 20; ++t) {
      if (!Sent().empty()) return t;
      Tick();
    }
    return -1;
  }
};

TEST_F(Pacing, ActionsWaitTheirPauseOnlyWherePeopleWatch) {
  struct Case {
    const char* what;
    int pacing;
    int min_pause;
    int max_pause;
    int code;
    int seat;  // the current seat is 0
    int trade_open;
    int expected;  // ticks before the action goes
  } cases[] = {
      {"pacing off", 0, 3, 3, ACTION_ROLL, 0, 0, 0},
      {"the current seat waits", 1, 3, 3, ACTION_ROLL, 0, 0, 3},
      {"another seat does not", 1, 3, 3, ACTION_BID, 1, 0, 0},
      {"another seat in a trade does", 1, 3, 3, ACTION_BID, 1, 1, 3},
      {"a minimum of 0 turns pacing off", 1, 0, 5, ACTION_ROLL, 0, 0, 0},
      {"a trade answer waits its own pause", 1, 1, 1, ACTION_ANSWER_TRADE, 0, 0, 6},
      {"asking for a session never waits", 1, 3, 3, ACTION_RAISE_CASH, 0, 0, 0},
      {"a pause below 0 sends at once", 1, -3, -1, ACTION_ROLL, 0, 0, 0},
      {"a trade pause of 0 sends at once", 1, 1, 1, ACTION_ANSWER_TRADE, 0, 0, -2},
  };
  for (const Case& c : cases) {
    NET_Reset();
    for (AIControlBlock& b : ai_control) b = AIControlBlock{};
    mirror_game_state.rules.ai_pacing = c.pacing;
    mirror_game_state.trade_open = c.trade_open;
    AIStrategy& st = ai_strategies[c.seat];
    st.minimum_pause = c.min_pause;
    st.maximum_pause = c.max_pause;
    st.trade_pause = c.expected == -2 ? 0 : 6;
    ASSERT_EQ(AI_QueueAction(c.code, static_cast<std::uint8_t>(c.seat), SEAT_HOST), 1) << c.what;
    EXPECT_EQ(ai_control[c.seat].outstanding, 1) << c.what;
    EXPECT_EQ(TicksUntilPosted(), c.expected < 0 ? 0 : c.expected) << c.what;
  }
}

// The person here opens the in-game menu: the computer players' actions
// wait until it closes, unless a person at another machine plays on.
TEST_F(Pacing, TheMenuOfThePersonHerePausesTheComputerPlayers) {
  struct Case {
    const char* what;
    std::uint32_t busy;
    bool remote_person;  // seat 3 a person at another machine, else at this one
    int expected;        // ticks before the roll goes, the menu open for 10
  } cases[] = {
      {"the menu open: the pause is counted once it closes", PERSON_IN_MENU, false, 13},
      {"a panel open: the game goes on", PERSON_PANEL, false, 3},
      {"a person elsewhere plays on", PERSON_IN_MENU, true, 3},
  };
  for (const Case& c : cases) {
    NET_Reset();
    for (AIControlBlock& b : ai_control) b = AIControlBlock{};
    computer_seats[3] = 0;
    mirror_game_state.seats[3].kind = SEAT_KIND_HUMAN;
    local_human_seats[3] = c.remote_person ? 0 : 1;
    ai_strategies[0].minimum_pause = ai_strategies[0].maximum_pause = 3;
    person_busy = c.busy;
    ASSERT_EQ(AI_QueueAction(ACTION_ROLL, 0, SEAT_HOST), 1) << c.what;
    int ticks = 0;
    for (; ticks <= 20 && Sent().empty(); ++ticks) {
      if (ticks == 10) person_busy = 0;  // the menu closes
      Tick();
    }
    EXPECT_EQ(ticks, c.expected) << c.what;
  }
  person_busy = 0;
}

TEST_F(Pacing, PausesSpreadOverTheRangeOfTheStrategy) {
  ai_strategies[0].minimum_pause = 2;
  ai_strategies[0].maximum_pause = 4;
  bool seen[6] = {};
  for (int i = 0; i < 300; ++i) {
    const std::int32_t p = AI_GetActionPause(ACTION_ROLL, 0);
    ASSERT_GE(p, 2);
    ASSERT_LE(p, 5);  // 5 only when the generator gives its largest number
    seen[p] = true;
  }
  EXPECT_TRUE(seen[2] && seen[3] && seen[4]);
}

TEST_F(Pacing, ASecondActionPushesTheWaitingOneOut) {
  ai_strategies[0].minimum_pause = ai_strategies[0].maximum_pause = 3;
  AI_QueueAction(ACTION_ROLL, 0, SEAT_HOST);
  Tick();
  EXPECT_TRUE(Sent().empty());
  AI_QueueAction(ACTION_END_TURN, 0, SEAT_HOST);
  EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_ROLL});
  EXPECT_EQ(TicksUntilPosted(), 3);
  EXPECT_EQ(ai_control[0].outstanding, 2);
}

TEST_F(Pacing, TheHostsOwnSeatIsNeverCounted) {
  EXPECT_EQ(AI_QueueAction(ACTION_RESOLVE, SEAT_HOST, SEAT_HOST), 1);
  EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_RESOLVE});
  for (const AIControlBlock& c : ai_control) EXPECT_EQ(c.outstanding, 0);
}

TEST_F(Pacing, BuildingWaitsForTheRaiseCashSessionAndARefusalReleasesIt) {
  mirror_game_state.rules.ai_pacing = 0;
  ASSERT_EQ(AI_QueueAction(ACTION_TOGGLE_MORTGAGE, 1, SEAT_HOST, 12), 1);
  std::vector<GameMessage> sent = Sent();
  ASSERT_EQ(Codes(sent), std::vector<int>{ACTION_RAISE_CASH});
  EXPECT_EQ(ai_control[1].outstanding, 2);
  Result(ACTION_RAISE_CASH, 1, 1);
  Notify(NOTIFY_PROMPT_RAISE_CASH, 1);
  sent = Sent();
  ASSERT_EQ(Codes(sent), std::vector<int>{ACTION_TOGGLE_MORTGAGE});
  EXPECT_EQ(sent[0].i0, 12);
  Result(ACTION_TOGGLE_MORTGAGE, 1, 1);
  EXPECT_EQ(ai_control[1].outstanding, 0);
  EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_RESOLVE});  // the session is prompted again

  Notify(NOTIFY_PROMPT_RAISE_CASH, SEAT_NONE);
  ASSERT_EQ(AI_QueueAction(ACTION_SELL_BUILDING, 1, SEAT_HOST, 6), 1);
  EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_RAISE_CASH});
  Result(ACTION_RAISE_CASH, 0, 1);  // refused: the held sale is dropped with its count
  EXPECT_EQ(ai_control[1].deferred_held, 0);
  EXPECT_EQ(ai_control[1].outstanding, 0);
  for (int t = 0; t < 5; ++t) Tick();
  EXPECT_TRUE(Sent().empty());
}

// A purchase made in a session can leave a debt on top of it (a house won at
// auction): the host takes no mortgage for the session then, so the debt's
// mortgages ask for a session of their own instead of being refused for ever.
TEST_F(Pacing, ADebtOnTopOfASessionAsksForItsOwnSession) {
  mirror_game_state.rules.ai_pacing = 0;
  Own(mirror_game_state, 1, {1});
  Notify(NOTIFY_PROMPT_RAISE_CASH, 1);
  Sent();
  Result(ACTION_END_RAISE_CASH, 0, 1);  // refused: the auction is on top
  mirror_game_state.seats[1].cash = 10;
  Notify(NOTIFY_PROMPT_PAY, 1, SEAT_HOST, 150);
  EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_RAISE_CASH});
  EXPECT_EQ(ai_control[1].deferred_held, 1);
}

TEST_F(Pacing, ResultsCountDownNeverBelowZeroAndTheDebtReportOnlyClearsTheDebt) {
  Result(ACTION_ROLL, 1, 2);
  EXPECT_EQ(ai_control[2].outstanding, 0);
  ai_control[2].outstanding = 1;
  ai_control[2].in_debt = 1;
  ai_control[2].debt_amount = 80;
  Result(NOTIFY_PROMPT_PAY, 1, 2);
  EXPECT_EQ(ai_control[2].in_debt, 0);
  EXPECT_EQ(ai_control[2].debt_amount, 0);
  EXPECT_EQ(ai_control[2].outstanding, 1);
  Result(ACTION_ROLL, 1, 9);  // no seat: nothing
  EXPECT_EQ(ai_control[2].outstanding, 1);
}

TEST_F(Pacing, APromptWaitsWhileAnActionIsInFlight) {
  mirror_game_state.rules.ai_pacing = 0;
  ai_control[0].outstanding = 1;
  Notify(NOTIFY_PROMPT_ROLL, 0, 0);
  EXPECT_TRUE(Sent().empty());
  Result(ACTION_BUY, 1, 0);
  Notify(NOTIFY_PROMPT_ROLL, 0, 0);
  EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_ROLL});
  // The card prompt is answered even so.
  Notify(NOTIFY_PROMPT_CARD, 0, 1, 3);
  EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_DRAW_CARD});
  // A prompt for a seat this machine does not play changes only the state.
  Notify(NOTIFY_PROMPT_ROLL, 5, 0);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(ai_roll_prompt_seat, 5);
}

TEST_F(Pacing, OutOfRangeNumbersFromTheHostIndexNothing) {
  mirror_game_state.rules.ai_pacing = 0;
  const int codes[] = {NOTIFY_PROMPT_ROLL,       NOTIFY_PROMPT_END_TURN,      NOTIFY_TURN_START,
                       NOTIFY_PROMPT_JAIL,       NOTIFY_PROMPT_PAY,           NOTIFY_PROMPT_BUY,
                       NOTIFY_PROMPT_CARD,       NOTIFY_PROMPT_RECEIVED_LOTS, NOTIFY_PROMPT_INCOME_TAX,
                       NOTIFY_PROMPT_RAISE_CASH, NOTIFY_PROMPT_BREAK_UP,      NOTIFY_PROMPT_PLACE_BUILDING,
                       NOTIFY_TRADE_OPEN,        NOTIFY_TRADE_EDITOR,         NOTIFY_MOVE_DIRECT,
                       NOTIFY_SEAT_SAVE_DATA,    NOTIFY_AUCTION_BID,          NOTIFY_ACTION_RESULT};
  // Whatever the numbers, only the seats this machine plays act, and no count
  // goes below zero.
  const auto expect_sane = [](const char* what) {
    for (const GameMessage& m : Sent()) EXPECT_TRUE(m.from < 4 || m.from == SEAT_HOST) << what << " " << m.code;
    for (const AIControlBlock& b : ai_control) EXPECT_GE(b.outstanding, 0) << what;
  };
  for (int code : codes) {
    for (std::int32_t v : {-1, 6, 7, 200, -2147483647 - 1, 2147483647}) {
      Notify(code, v, v, v, v, v);
      Notify(code, 0, v, v, v, v);
    }
    expect_sane("after the notification");
  }
  Tick();
  expect_sane("after a tick");
  for (int code : {0, 1, 128, 136}) Notify(code, 0);
  expect_sane("after codes of no notification");
}

TEST_F(Pacing, LeavingTheGameClearsTheSeatsBlock) {
  ai_control[3].outstanding = 2;
  ai_control[3].in_debt = 1;
  Notify(NOTIFY_MOVE_DIRECT, SQUARE_OUT, 5, 3);
  EXPECT_EQ(ai_control[3].outstanding, 0);
  EXPECT_EQ(ai_control[3].in_debt, 0);
}

TEST_F(Pacing, PlanningWaitsTenSecondsAfterATradeOrSessionCloses) {
  GameState& g = mirror_game_state;
  Own(g, 1, {6, 8, 9});
  g.seats[1].cash = 1500;
  g.current_seat = 1;
  ai_strategies[1].minimum_pause = 0;
  Notify(NOTIFY_TRADE_CLOSED, 0);
  EXPECT_FALSE(AI_PlanTurn(g, 1));
  test_clock_ms += 10001;
  EXPECT_TRUE(AI_PlanTurn(g, 1));  // houses: the build waits for the session it asks for
  EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_RAISE_CASH});
  EXPECT_FALSE(AI_PlanTurn(g, 1));  // something is in flight now
}

}  // namespace

namespace {

class Reminders : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    Computer(1);
  }
  // Seat 1's turn is to end with cash and a group to build on: the plan
  // builds first.
  void PromptTheEndOfATurnWithABuild() {
    GameState& g = mirror_game_state;
    Own(g, 1, {6, 8, 9});
    g.seats[1].cash = 1500;
    g.current_seat = 1;
    Notify(NOTIFY_PROMPT_END_TURN, 1);
    EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_RAISE_CASH});
  }
};

// The end of a turn waits for the plan's action; it goes when that result is
// back, and its own result is counted, so a prompt meanwhile is not answered.
TEST_F(Reminders, TheEndOfTurnFollowsThePlanAndIsCounted) {
  PromptTheEndOfATurnWithABuild();
  EXPECT_EQ(ai_control[1].reminder.code, ACTION_END_TURN);
  Result(ACTION_RAISE_CASH, 0, 1);  // refused: the build is dropped, the turn ends
  const std::vector<GameMessage> sent = Sent();
  ASSERT_EQ(Codes(sent), std::vector<int>{ACTION_END_TURN});
  EXPECT_EQ(sent[0].from, 1);
  EXPECT_EQ(ai_control[1].outstanding, 1);
  Notify(NOTIFY_PROMPT_ROLL, 1, 0);
  EXPECT_TRUE(Sent().empty());
  Result(ACTION_END_TURN, 1, 1);
  EXPECT_EQ(ai_control[1].outstanding, 0);
}

}  // namespace

namespace {

class Unanswered : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    Computer(2);
  }
};

// A purchase the host turns into a building-shortage offer gets no result:
// the offer is its answer.
TEST_F(Unanswered, AShortageOfferAnswersTheBuildersPurchase) {
  ai_control[2].outstanding = 1;
  Notify(NOTIFY_BUILDING_SHORTAGE, 2, 34, -5, 0, 0b1010);
  EXPECT_EQ(ai_control[2].outstanding, 0);
  Notify(NOTIFY_BUILDING_SHORTAGE, 2, 34, -5, 1, 0b1010);  // later steps answer nothing more
  ai_control[2].outstanding = 1;
  Notify(NOTIFY_BUILDING_SHORTAGE, 2, 34, -5, 2, 0b1010);
  EXPECT_EQ(ai_control[2].outstanding, 1);
}

// Something counted in flight that the host never answers holds the seat
// only for a few ticks; the prompt passed over meanwhile is then answered.
TEST_F(Unanswered, ACountNeverAnsweredIsGivenUpAndThePassedPromptAnswered) {
  mirror_game_state.current_seat = 2;
  ai_control[2].outstanding = 1;
  Notify(NOTIFY_PROMPT_ROLL, 2, 7);
  EXPECT_TRUE(Sent().empty());
  for (int t = 1; t < AI_STALE_TICKS; ++t) Tick();
  EXPECT_TRUE(Sent().empty());
  Tick();
  EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_ROLL});
  EXPECT_EQ(ai_control[2].outstanding, 1);
  // A result in time keeps the count alive.
  for (int t = 1; t < AI_STALE_TICKS; ++t) Tick();
  Result(ACTION_ROLL, 1, 2);
  EXPECT_EQ(ai_control[2].stale_ticks, 0);
}

}  // namespace

namespace {

class SessionReminders : public Reminders {};

// The end of the turn that a plan's building put off waits for the
// raise-cash session to close, which would refuse it.
TEST_F(SessionReminders, TheEndOfTurnWaitsForTheSessionToClose) {
  PromptTheEndOfATurnWithABuild();
  Result(ACTION_RAISE_CASH, 1, 1);
  EXPECT_TRUE(Sent().empty());
  Notify(NOTIFY_PROMPT_RAISE_CASH, 1);
  EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_BUILD});
  Result(ACTION_BUILD, 1, 1);
  EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_RESOLVE});  // the session is asked again
  mirror_game_state.seats[1].cash = 0;                         // nothing more to build: the seat closes the session
  Notify(NOTIFY_PROMPT_RAISE_CASH, 1);
  EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_END_RAISE_CASH});
  Result(ACTION_END_RAISE_CASH, 1, 1);
  EXPECT_TRUE(Sent().empty());
  Notify(NOTIFY_PROMPT_RAISE_CASH, SEAT_NONE);
  EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_END_TURN});
  EXPECT_EQ(ai_control[1].outstanding, 1);
}

}  // namespace
