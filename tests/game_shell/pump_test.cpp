#include <vector>

#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Timers.h"
#include "platform/timer.h"
#include "game/scene/UDBOARD.h"
#include "game/screens/UDCHAT.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDIBAR.h"
#include "game/core/ShellLink.h"
#include "game_fixture.h"

namespace {

std::vector<int> rules_saw;
void RecordRule(const GameMessage* m) { rules_saw.push_back(m->code); }

class Pump : public GameCore {
 protected:
  void SetUp() override {
    GameCore::SetUp();
    rules_saw.clear();
    UDCHAT_Create();
    rule_action_handlers[ACTION_ROLL] = RecordRule;
    rule_action_handlers[ACTION_TICK] = RecordRule;
    quit_pending = 0;
  }
  void TearDown() override {
    game_pump_clock = plat::GetTickCount;
    GameCore::TearDown();
  }
  static void Post(int code, std::uint8_t to, std::int32_t i0 = 0, MemBlock blob = nullptr) {
    ASSERT_TRUE(NET_PostMessage(code, 0, to, i0, 0, 0, 0, nullptr, 0, blob));
  }
  // A chat block of wide text "hi".
  static MemBlock ChatText() {
    MemBlock b = GAME_BlockAlloc(6);
    auto* p = static_cast<std::uint8_t*>(GAME_BlockLock(b));
    p[0] = 'h';
    p[2] = 'i';
    GAME_BlockUnlock(b);
    return b;
  }
};

// Who gets a message: the rules engine (host only) takes what is for the
// host or for all; the router takes what is for all or a local seat.
TEST_F(Pump, DeliveryMatrix) {
  struct Case {
    const char* what;
    int host;
    std::uint8_t to;
    bool local;
    bool rules;
    bool router;
  };
  const Case cases[] = {
      {"host, to the host", 1, SEAT_HOST, false, true, false},
      {"host, to all", 1, SEAT_ALL, false, true, true},
      {"client, to all", 0, SEAT_ALL, false, false, true},
      {"client, to the host", 0, SEAT_HOST, false, false, false},
      {"to a local seat", 1, 2, true, false, true},
      {"to a seat of another machine", 1, 2, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rules_saw.clear();
    UDCHAT_Create();
    is_host = c.host;
    seat_is_local[2] = c.local;
    Post(ACTION_ROLL, c.to);
    GAME_PumpStep(kNow);
    EXPECT_EQ(!rules_saw.empty(), c.rules);
    // The chat line is the router's trace; for all (7) whoever the target seat is.
    Post(NOTIFY_CHAT, c.to, SEAT_ALL, ChatText());
    GAME_PumpStep(kNow);
    EXPECT_EQ(UDCHAT_LineCount() == 1, c.router);
    TakeAll();
  }
}

TEST_F(Pump, BusyHoldsEverythingButVoiceAndMakesNoTick) {
  timers_clock = 5000;
  GAME_BeginBusy();
  Post(ACTION_ROLL, SEAT_HOST);
  Post(NOTIFY_VOICE, SEAT_ALL);
  last_host_tick = 0;  // a tick is long due
  GAME_PumpStep(kNow);
  EXPECT_TRUE(rules_saw.empty());
  ASSERT_EQ(NET_QueueCount(), 1u);
  EXPECT_EQ(message_queue[message_queue_oldest].code, ACTION_ROLL);
  GAME_PumpStep(kNow);
  EXPECT_TRUE(rules_saw.empty());

  quit_pending = 1;  // a confirmed quit: the busy state never times out
  timers_clock = 5000 + GAME_BUSY_TIMEOUT_TICKS + 1;
  GAME_PumpStep(kNow);
  EXPECT_TRUE(rules_saw.empty());
  EXPECT_EQ(busy_count, 1);

  quit_pending = 0;
  GAME_PumpStep(kNow);  // timed out: back to normal, the due tick first
  EXPECT_EQ(busy_count, 0);
  GAME_PumpStep(kNow);
  EXPECT_EQ(rules_saw, (std::vector<int>{ACTION_TICK, ACTION_ROLL}));
}

TEST_F(Pump, BusyCountNeverGoesBelowZero) {
  EXPECT_EQ(GAME_EndBusy(), -1);
  EXPECT_EQ(busy_count, 0);
  EXPECT_EQ(GAME_BeginBusy(), 1);
  EXPECT_EQ(GAME_EndBusy(), 0);
}

TEST_F(Pump, LongGapMakesOneTickNotABurst) {
  last_host_tick = 0;
  GAME_PumpStep(3500);
  EXPECT_EQ(rules_saw, (std::vector<int>{ACTION_TICK}));
  EXPECT_EQ(last_host_tick, 3500u);
  GAME_PumpStep(4400);
  EXPECT_EQ(rules_saw.size(), 1u);
  GAME_PumpStep(4501);
  EXPECT_EQ(rules_saw.size(), 2u);
  EXPECT_EQ(last_host_tick, 4500u);
}

// A flood of messages does not hold the tick back, and what waits is
// delivered in one step, not one message a frame.
TEST_F(Pump, TickComesOnTimeAndTheWaitingMessagesGoInOneStep) {
  for (int i = 0; i < 20; ++i) Post(ACTION_ROLL, SEAT_HOST);
  last_host_tick = kNow - 1001;
  GAME_PumpStep(kNow);
  ASSERT_EQ(rules_saw, (std::vector<int>{ACTION_TICK}));
  GAME_PumpStep(kNow + 10);
  EXPECT_EQ(rules_saw.size(), 21u);
  EXPECT_EQ(NET_QueueCount(), 0u);
  GAME_PumpStep(kNow + 1000);
  EXPECT_EQ(rules_saw.back(), ACTION_TICK);
}

// A step delivers what waits until the budget is spent on the pump's clock,
// and only then: on a clock that stands still during the step (a harness's
// own), it delivers everything however long the deliveries take, so a
// harness's game does not depend on how busy the machine is.
std::uint32_t budget_clock_ms = 0;
std::uint32_t BudgetClock() { return budget_clock_ms; }

TEST_F(Pump, AStepDeliversWhatWaitsUntilItsBudgetIsSpentOnThePumpsClock) {
  struct Case {
    const char* what;
    std::uint32_t ms_per_delivery;
    std::size_t delivered;
  };
  const Case cases[] = {
      {"the clock stands still", 0, 8},
      {"each delivery takes 4 ms: the third spends the budget", 4, 3},
      {"each delivery takes the whole budget", GAME_PUMP_BUDGET_MS, 1},
  };
  static std::uint32_t ms_per_delivery = 0;
  rule_action_handlers[ACTION_ROLL] = [](const GameMessage* m) {
    rules_saw.push_back(m->code);
    budget_clock_ms += ms_per_delivery;
  };
  game_pump_clock = BudgetClock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rules_saw.clear();
    ms_per_delivery = c.ms_per_delivery;
    for (int i = 0; i < 8; ++i) Post(ACTION_ROLL, SEAT_HOST);
    last_host_tick = kNow;
    GAME_PumpStep(kNow);
    EXPECT_EQ(rules_saw.size(), c.delivered);
    TakeAll();
  }
}

// A delivery that starts a presentation holds the rest; what a delivery
// posts waits for the next step.
TEST_F(Pump, ThePresentationAndWhatDeliveriesPostWaitForTheNextStep) {
  rule_action_handlers[ACTION_ROLL] = [](const GameMessage* m) {
    rules_saw.push_back(m->code);
    if (m->i0 == 1) GAME_BeginBusy();
    if (m->i0 == 2) NET_PostMessage(ACTION_ROLL, 0, SEAT_HOST, 0, 0, 0, 0, nullptr, 0, nullptr);
  };
  Post(ACTION_ROLL, SEAT_HOST, 2);
  Post(ACTION_ROLL, SEAT_HOST, 1);
  Post(ACTION_ROLL, SEAT_HOST, 0);
  last_host_tick = kNow;
  GAME_PumpStep(kNow);
  EXPECT_EQ(rules_saw.size(), 2u);
  EXPECT_EQ(NET_QueueCount(), 2u);
  GAME_EndBusy();
  GAME_PumpStep(kNow);
  EXPECT_EQ(rules_saw.size(), 4u);
  EXPECT_EQ(NET_QueueCount(), 0u);
}

// The main loop's serving of a network game: step after step while messages
// wait (a send ends a step without a delivery), what deliveries post
// included; it stops when the ring is empty, a presentation holds it, a send
// does not go out, or the game is not networked, and never spins.
int fake_send_calls = 0;
bool fake_send_stalled = false;
// Each message goes out over two calls, as a TCP send does: started, then done.
int FakeSendNext() { return fake_send_stalled || (++fake_send_calls % 2) == 1 ? 1 : 0; }

TEST_F(Pump, ANetworkGameIsServedStepAfterStepWhileMessagesWait) {
  NET_Transport transport{};
  transport.send_next = FakeSendNext;
  NET_InstallTransport(&transport);
  is_networked = 1;
  last_host_tick = plat::GetTickCount();  // no tick action is due while serving
  rule_action_handlers[ACTION_ROLL] = [](const GameMessage* m) {
    rules_saw.push_back(m->i0);
    if (m->i0 > 0) NET_PostMessage(ACTION_ROLL, 0, SEAT_HOST, m->i0 - 1, 0, 0, 0, nullptr, 0, nullptr);
  };
  Post(ACTION_ROLL, SEAT_HOST, 3);  // posts 2, which posts 1, which posts 0
  Post(ACTION_ROLL, SEAT_HOST, 0);
  EXPECT_FALSE(GAME_ServeWaitingMessages());
  EXPECT_EQ(rules_saw, (std::vector<int>{3, 0, 2, 1, 0}));
  EXPECT_EQ(NET_QueueCount(), 0u);

  struct Case {
    const char* what;
    bool stalled, busy, networked;
  };
  const Case held[] = {
      {"a send that does not go out", true, false, true},
      {"a presentation holds the ring", false, true, true},
      {"a game on one machine", false, false, false},
  };
  for (const Case& c : held) {
    SCOPED_TRACE(c.what);
    rules_saw.clear();
    fake_send_stalled = c.stalled;
    is_networked = c.networked;
    if (c.busy) GAME_BeginBusy();
    Post(ACTION_ROLL, SEAT_HOST, 0);
    const int calls = fake_send_calls;
    EXPECT_FALSE(GAME_ServeWaitingMessages());
    EXPECT_TRUE(rules_saw.empty());
    EXPECT_LE(fake_send_calls - calls, 2);
    EXPECT_EQ(NET_QueueCount(), 1u);
    if (c.busy) GAME_EndBusy();
    fake_send_stalled = false;
    is_networked = 1;
    EXPECT_FALSE(GAME_ServeWaitingMessages());
    EXPECT_EQ(rules_saw, (std::vector<int>{0}));
  }
  is_networked = 0;
  NET_InstallTransport(nullptr);
}

// A serving pass ends at its budget on the pump's clock, saying more waits.
TEST_F(Pump, AServingPassEndsAtItsBudgetAndSaysMoreWaits) {
  is_networked = 1;
  last_host_tick = plat::GetTickCount();
  game_pump_clock = BudgetClock;
  rule_action_handlers[ACTION_ROLL] = [](const GameMessage* m) {
    rules_saw.push_back(m->code);
    budget_clock_ms += GAME_SERVE_BUDGET_MS / 2;
  };
  for (int i = 0; i < 6; ++i) Post(ACTION_ROLL, SEAT_HOST);
  EXPECT_TRUE(GAME_ServeWaitingMessages());
  EXPECT_GE(rules_saw.size(), 2u);
  EXPECT_LT(rules_saw.size(), 6u);
  while (GAME_ServeWaitingMessages()) {
  }
  EXPECT_EQ(rules_saw.size(), 6u);
  is_networked = 0;
}

TEST_F(Pump, ClientsMakeTheirOwnTickWithoutTheRules) {
  is_host = 0;
  last_host_tick = 0;
  GAME_PumpStep(kNow);
  EXPECT_TRUE(rules_saw.empty());
  EXPECT_EQ(last_host_tick, kNow);
}

// What the series and the network reach through the game core's shell link
// is the pump's own delivery, tick and chat notice.
TEST_F(Pump, TheShellLinkDeliversTicksAndShowsNoticesAsTheShellDoes) {
  GAME_InstallShellLink();
  Post(ACTION_ROLL, SEAT_HOST);
  GameMessage m;
  ASSERT_TRUE(NET_GetMessage(&m));
  GAME_ShellDeliver(&m);
  GAME_ShellTick(kNow + 5000);
  EXPECT_EQ(rules_saw, (std::vector<int>{ACTION_ROLL, ACTION_TICK}));
  EXPECT_EQ(last_host_tick, kNow + 5000);
  GAME_ShellNetworkNotice(515, 3, 0, 0, u"host");
  EXPECT_EQ(UDCHAT_LineCount(), 1);
  shell_link = GAME_ShellHooks{};
}

TEST_F(Pump, VoiceCaptureIsDroppedWhenTheRingIsCrowded) {
  const std::uint8_t packet[4] = {1, 2, 3, 4};
  for (int i = 0; i < 51; ++i) Post(ACTION_BID, SEAT_HOST);
  std::size_t live = GAME_BlocksLive();
  EXPECT_EQ(GAME_VoiceCaptureCallback(packet, 4, 0), 0);
  EXPECT_EQ(GAME_BlocksLive(), live);
  EXPECT_EQ(GAME_VoiceCaptureCallback(packet, 4, 1), 1);
  EXPECT_EQ(GAME_VoiceCaptureCallback(packet, 0x10000, 1), 0);
  const GameMessage& m = message_queue[message_queue_newest];
  EXPECT_EQ(m.code, ACTION_VOICE);
  EXPECT_EQ(m.from, SEAT_UNSEATED);
  EXPECT_EQ(m.to, SEAT_HOST);
  EXPECT_EQ(m.i0, SEAT_ALL);
  EXPECT_EQ(m.blob_size, 4u);
}

TEST_F(Pump, AcknowledgementsForEachLocalSeatOfTheMask) {
  mirror_game_state.seat_count = 4;
  seat_is_local[0] = seat_is_local[2] = seat_is_local[3] = 1;
  GameMessage m;
  m.code = NOTIFY_ACK_REQUEST;
  m.i0 = 0b0101;
  m.i1 = 77;
  // The opening of a trade, and of an auction while no auction screen runs
  // (the auction screen acknowledges once its opening lines have played).
  for (int code : {int{NOTIFY_TRADE_OPEN}, int{NOTIFY_AUCTION_BID}}) {
    m.i2 = code;
    GAME_HandleNotification(&m);
    std::vector<GameMessage> out = TakeAll();
    ASSERT_EQ(out.size(), 2u);
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(out[k].code, ACTION_ACKNOWLEDGE);
      EXPECT_EQ(out[k].from, k * 2);
      EXPECT_EQ(out[k].to, SEAT_HOST);
      EXPECT_EQ(out[k].i0, 77);
    }
  }
}

TEST_F(Pump, IntroSkipsAndEndsWithoutVideos) {
  LE_QUEUE_MessageRecord key;
  key.type = UIMSG_KEY_DOWN;
  LE_QUEUE_MessageRecord timer;
  timer.type = UIMSG_TIMER;
  timers_clock = 100;
  intro_step = 0;
  GAME_RouteEvent(&timer);
  EXPECT_EQ(intro_step, 0);
  GAME_RouteEvent(&key);  // on to the videos
  EXPECT_EQ(intro_step, 1);
  front_screen = front_requested_screen = 0;
  GAME_RouteEvent(&timer);  // no video file: the intro ends
  EXPECT_EQ(intro_step, -1);
  EXPECT_EQ(screen_mode, SCREEN_FRONT_END);
  EXPECT_EQ(front_requested_screen, FRONT_MAIN) << "the hall of fame asked for, passed by without player records";

  intro_step = 0;
  intro_splash_item = LED_EI;
  GAME_RouteEvent(&timer);
  timers_clock = 100 + GAME_SPLASH_TICKS + 1;  // the splash has been shown long enough
  GAME_RouteEvent(&timer);
  EXPECT_EQ(intro_step, 1);
}

TEST_F(Pump, NoGameMessageIsPumpedDuringTheIntro) {
  intro_step = 0;
  Post(ACTION_ROLL, SEAT_HOST);
  LE_QUEUE_MessageRecord timer;
  timer.type = UIMSG_TIMER;
  GAME_RouteEvent(&timer);
  EXPECT_EQ(NET_QueueCount(), 1u);
  intro_step = -1;
  last_host_tick = plat::GetTickCount();
  GAME_RouteEvent(&timer);
  EXPECT_EQ(NET_QueueCount(), 0u);
}

}  // namespace
