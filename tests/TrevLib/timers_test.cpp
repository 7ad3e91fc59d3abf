// TIMERS: countdown timers on a stepped clock, the resolution
// rule, start-up values, suspend and resume, and waiting for ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Timers.h"

namespace {

using namespace std::chrono_literals;

class Timers : public ::testing::Test {
 protected:
  void SetUp() override {
    LI_MEMORY_InitSystem();
    LI_QUEUE_InitSystem();
    ClearCountdowns();
  }
  void TearDown() override {
    LI_TIMERS_RemoveSystem();
    timers_suspended = 0;
    ClearCountdowns();
    LI_QUEUE_RemoveSystem();
    LI_MEMORY_RemoveSystem();
  }
  static void ClearCountdowns() {
    for (int i = 0; i < LE_TIMERS_COUNTDOWNS; ++i) {
      timers_count[i] = 0;
      timers_reload[i] = 0;
      timers_tick_counter[i] = 1;
      timers_tick_reload[i] = 6;
      timers_post_flag[i] = 0;
    }
  }
  // One tick of a stepped clock, without the platform timer: what the
  // callback does, with the clock advanced by hand.
  static void Step() {
    timers_clock.fetch_add(1);
    LI_TIMERS_UpdateCountdowns();
  }
  // The UIMSG_TIMER messages waiting, as the timer numbers and clocks they carry.
  static std::vector<std::pair<std::uint32_t, std::uint32_t>> TakeTimerMessages() {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    LE_QUEUE_MessageRecord m;
    while (LE_QUEUE_GetUIMessage(&m)) {
      EXPECT_EQ(m.type, UIMSG_TIMER);
      EXPECT_EQ(m.extra_data, nullptr);
      out.emplace_back(m.a, m.b);
    }
    return out;
  }
};

// (tick reload, reload, count, post flag) -> the ticks at which the timer
// runs out (and posts when its flag is set), over the first 14 ticks.
TEST_F(Timers, CountdownTable) {
  struct Case {
    std::uint8_t tick_reload;
    std::uint16_t reload;
    std::uint16_t count;
    std::uint8_t post;
    std::vector<int> expiries;
    std::uint16_t count_after;  // timers_count after tick 14
  } cases[] = {
      {2, 1, 1, 1, {1, 3, 5, 7, 9, 11, 13}, 1},
      {6, 0, 1, 1, {1}, 0},  // one-shot: posts once and stays off
      {2, 1, 1, 0, {}, 1},   // silent: reloads without posting
      {1, 3, 3, 1, {3, 6, 9, 12}, 1},
      {6, 1, 1, 1, {1, 7, 13}, 1},
      {2, 3, 2, 1, {3, 9}, 1},  // tick counter starts at 1: first step at tick 1
      {1, 1, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 1},
      {3, 0, 4, 1, {10}, 0},  // one-shot after 1 + 3 x 3 ticks
      {1, 2, 0, 1, {}, 0},    // count 0: off
  };
  for (const Case& c : cases) {
    ClearCountdowns();
    LE_QUEUE_Flush(&system_queue);
    const int slot = 2;
    timers_tick_reload[slot] = c.tick_reload;
    timers_reload[slot] = c.reload;
    timers_post_flag[slot] = c.post;
    timers_count[slot] = c.count;  // written last, as the game does
    const std::uint32_t start = timers_clock.load();
    std::vector<int> posted;
    for (int tick = 1; tick <= 14; ++tick) {
      Step();
      for (const auto& [timer, clock] : TakeTimerMessages()) {
        EXPECT_EQ(timer, static_cast<std::uint32_t>(slot));
        EXPECT_EQ(clock, start + tick);  // timers_clock at expiry
        posted.push_back(tick);
      }
    }
    EXPECT_EQ(posted, c.expiries) << "tick reload " << int(c.tick_reload) << " reload " << c.reload << " count "
                                  << c.count << " post " << int(c.post);
    EXPECT_EQ(timers_count[slot].load(), c.count_after) << "tick reload " << int(c.tick_reload);
  }
}

TEST_F(Timers, FourTimersRunSideBySide) {
  // Timer 0 as the game's 32 ms interface timer (2 x 1), 1 silent, 2 one-shot, 3 every 3 ticks.
  const std::uint8_t tick_reload[4] = {2, 1, 5, 3};
  const std::uint16_t reload[4] = {1, 1, 0, 1};
  const std::uint8_t post[4] = {1, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    timers_tick_reload[i] = tick_reload[i];
    timers_reload[i] = reload[i];
    timers_post_flag[i] = post[i];
    timers_count[i] = 1;
  }
  const std::uint32_t start = timers_clock.load();
  std::vector<std::pair<std::uint32_t, std::uint32_t>> all;
  for (int tick = 1; tick <= 7; ++tick) {
    Step();
    for (const auto& message : TakeTimerMessages()) all.push_back(message);
  }
  // Within one tick the timers post in order 0-3.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {{0, start + 1}, {2, start + 1}, {3, start + 1},
                                                                         {0, start + 3}, {0, start + 5}, {3, start + 4},
                                                                         {0, start + 7}, {3, start + 7}};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sorted_expected = expected;
  // Order by clock, then timer.
  auto by_clock = [](const auto& x, const auto& y) {
    return x.second != y.second ? x.second < y.second : x.first < y.first;
  };
  std::sort(sorted_expected.begin(), sorted_expected.end(), by_clock);
  EXPECT_EQ(all, sorted_expected);
  EXPECT_EQ(timers_count[2].load(), 0);
  EXPECT_EQ(timers_count[1].load(), 1);
}

TEST_F(Timers, RepeatingExpiriesAreThinnedWhenTheQueueIsBusy) {
  for (int i = 0; i < 51; ++i) LE_QUEUE_PostUIMessage(UIMSG_KEY_DOWN, 0, 0, 0, 0, 0, nullptr, 0);
  timers_tick_reload[0] = 1;
  timers_reload[0] = 1;
  timers_post_flag[0] = 1;
  timers_count[0] = 1;
  timers_tick_reload[1] = 1;
  timers_reload[1] = 0;  // one-shot: kept
  timers_post_flag[1] = 1;
  timers_count[1] = 1;
  Step();
  EXPECT_EQ(LE_QUEUE_Count(&system_queue), 52);
  LE_QUEUE_MessageRecord m;
  for (int i = 0; i < 51; ++i) LE_QUEUE_GetUIMessage(&m);
  ASSERT_EQ(LE_QUEUE_GetUIMessage(&m), 1);
  EXPECT_EQ(m.type, UIMSG_TIMER);
  EXPECT_EQ(m.a, 1u);
  EXPECT_EQ(timers_count[0].load(), 1);  // the repeating timer reloaded all the same
}

TEST_F(Timers, ResolutionTable) {
  struct Case {
    std::uint32_t min, max, resolution;
  } cases[] = {{1, 1000, 4}, {10, 1000, 10},  {1, 2, 2}, {0, 0, 1},   {4, 4, 4},
               {5, 3, 5},    {0, 1000000, 4}, {1, 3, 3}, {16, 16, 16}};
  for (const Case& c : cases)
    EXPECT_EQ(LI_TIMERS_ChooseResolution(c.min, c.max), c.resolution) << c.min << ", " << c.max;
}

TEST_F(Timers, InitSetsTheStartUpValues) {
  for (int i = 0; i < 4; ++i) {
    timers_count[i] = 9;
    timers_reload[i] = 9;
    timers_tick_counter[i] = 9;
    timers_tick_reload[i] = 9;
    timers_post_flag[i] = 9;
  }
  LI_TIMERS_InitSystem();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(timers_count[i].load(), 0);
    EXPECT_EQ(timers_reload[i].load(), 0);
    EXPECT_EQ(timers_tick_counter[i].load(), 1);
    EXPECT_EQ(timers_tick_reload[i].load(), 6);
    EXPECT_EQ(timers_post_flag[i].load(), 0);
  }
  EXPECT_EQ(timers_resolution, 4u);  // the platform offers 1 ms and up
  EXPECT_NE(timers_timer_id.load(), 0u);
  EXPECT_EQ(timers_suspended.load(), 0);
  EXPECT_EQ(timers_stop.load(), 0);
  // A second init while running does nothing.
  const std::uint32_t id = timers_timer_id.load();
  timers_count[0] = 5;
  LI_TIMERS_InitSystem();
  EXPECT_EQ(timers_timer_id.load(), id);
  EXPECT_EQ(timers_count[0].load(), 5);
  LI_TIMERS_RemoveSystem();
  EXPECT_EQ(timers_timer_id.load(), 0u);
  EXPECT_EQ(timers_resolution, 0u);
  EXPECT_EQ(timers_stop.load(), 1);
}

TEST_F(Timers, CallbackDoesNothingUnlessRunningAndNotSuspended) {
  const std::uint32_t start = timers_clock.load();
  timers_resolution = 0;
  LI_TIMERS_TimerCallback(0, nullptr);
  EXPECT_EQ(timers_clock.load(), start);
  timers_resolution = 4;  // running, without a platform timer: the test steps it
  timers_suspended = 1;
  LI_TIMERS_TimerCallback(0, nullptr);
  EXPECT_EQ(timers_clock.load(), start);
  timers_suspended = 0;
  timers_tick_reload[0] = 1;
  timers_reload[0] = 0;
  timers_post_flag[0] = 1;
  timers_count[0] = 2;
  LI_TIMERS_TimerCallback(0, nullptr);
  EXPECT_EQ(timers_clock.load(), start + 1);
  EXPECT_EQ(timers_count[0].load(), 1);
  LI_TIMERS_TimerCallback(0, nullptr);
  EXPECT_EQ(timers_clock.load(), start + 2);
  const auto messages = TakeTimerMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].first, 0u);
  EXPECT_EQ(messages[0].second, start + 2);
  timers_resolution = 0;
}

TEST_F(Timers, TheRealClockAdvances) {
  LI_TIMERS_InitSystem();
  auto waited = std::async(std::launch::async, [] { return LE_TIMERS_WaitTicks(1); });
  ASSERT_EQ(waited.wait_for(30s), std::future_status::ready);
  EXPECT_GE(waited.get(), 1u);
  const std::uint32_t before = timers_clock.load();
  auto three = std::async(std::launch::async, [] { return LE_TIMERS_WaitTicks(3); });
  ASSERT_EQ(three.wait_for(30s), std::future_status::ready);
  EXPECT_GE(three.get(), 3u);
  EXPECT_GE(timers_clock.load() - before, 3u);
}

TEST_F(Timers, CountdownsRunOnTheRealTimer) {
  LI_TIMERS_InitSystem();
  timers_tick_reload[1] = 2;
  timers_reload[1] = 1;
  timers_post_flag[1] = 1;
  timers_count[1] = 1;
  LE_QUEUE_MessageRecord m;
  bool got = false;
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!got && std::chrono::steady_clock::now() < deadline) {
    if (LE_QUEUE_WaitForMessage(&system_queue, &m) == 1) got = m.type == UIMSG_TIMER && m.a == 1;
  }
  EXPECT_TRUE(got);
}

TEST_F(Timers, WaitTicksWhileSuspendedReturnsZeroAtOnce) {
  LI_TIMERS_InitSystem();
  LE_TIMERS_Suspend(1);
  EXPECT_EQ(timers_suspended.load(), 1);
  EXPECT_EQ(timers_timer_id.load(), 0u);  // the platform timer is killed
  auto waited = std::async(std::launch::async, [] { return LE_TIMERS_WaitTicks(1); });
  ASSERT_EQ(waited.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(waited.get(), 0u);
  EXPECT_EQ(LE_TIMERS_WaitTicks(1000), 0u);
}

TEST_F(Timers, SuspendAndResumeWithoutAJump) {
  LI_TIMERS_InitSystem();
  ASSERT_GE(LE_TIMERS_WaitTicks(2), 2u);
  LE_TIMERS_Suspend(1);
  const std::uint32_t held = timers_clock.load();
  std::this_thread::sleep_for(200ms);  // about 12 ticks of wall time
  EXPECT_EQ(timers_clock.load(), held);
  LE_TIMERS_Suspend(1);  // again: nothing changes
  EXPECT_EQ(timers_timer_id.load(), 0u);
  LE_TIMERS_Suspend(0);
  EXPECT_NE(timers_timer_id.load(), 0u);
  EXPECT_EQ(timers_suspended.load(), 0);
  // The clock goes on from its value: the suspended time is not counted.
  EXPECT_LT(timers_clock.load() - held, 6u);
  const std::uint32_t after = timers_clock.load();
  EXPECT_GE(LE_TIMERS_WaitTicks(1), 1u);
  EXPECT_GE(timers_clock.load(), after + 1);
  // Restarting while running does not start a second timer.
  const std::uint32_t id = timers_timer_id.load();
  LE_TIMERS_Suspend(0);
  EXPECT_EQ(timers_timer_id.load(), id);
}

TEST_F(Timers, ResumeWhenNotRunningStartsNoTimer) {
  LE_TIMERS_Suspend(1);
  LE_TIMERS_Suspend(0);
  EXPECT_EQ(timers_timer_id.load(), 0u);
}

// A stepped clock: WaitTicks blocks on the pulsed event until the clock has
// moved by n, however the pulses fall.
TEST_F(Timers, WaitTicksFollowsTheSteppedClock) {
  LI_TIMERS_InitSystem();
  LE_TIMERS_Suspend(1);  // no platform timer any more
  timers_suspended = 0;  // but counting: the test is the timer
  auto waited = std::async(std::launch::async, [] { return LE_TIMERS_WaitTicks(5); });
  int steps = 0;
  while (waited.wait_for(1ms) != std::future_status::ready && steps < 100000) {
    LI_TIMERS_TimerCallback(0, nullptr);
    ++steps;
  }
  ASSERT_EQ(waited.wait_for(0s), std::future_status::ready);
  EXPECT_GE(steps, 5);
  const std::uint32_t passed = waited.get();
  EXPECT_GE(passed, 5u);
  EXPECT_LE(passed, static_cast<std::uint32_t>(steps));
}

TEST_F(Timers, ABlockedWaitReturnsWhenTheSystemIsRemoved) {
  LI_TIMERS_InitSystem();
  LE_TIMERS_Suspend(1);
  timers_suspended = 0;  // waiting, with a clock that will not move
  auto waited = std::async(std::launch::async, [] { return LE_TIMERS_WaitTicks(1000000); });
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(waited.wait_for(0s), std::future_status::timeout);
  LI_TIMERS_RemoveSystem();
  ASSERT_EQ(waited.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(waited.get(), 0u);
  // After removal nobody waits.
  EXPECT_EQ(LE_TIMERS_WaitTicks(1000000), 0u);
}

TEST_F(Timers, ABlockedWaitReturnsWhenTheRunningSystemIsRemoved) {
  LI_TIMERS_InitSystem();
  auto waited = std::async(std::launch::async, [] { return LE_TIMERS_WaitTicks(1000000); });
  std::this_thread::sleep_for(50ms);
  LI_TIMERS_RemoveSystem();
  ASSERT_EQ(waited.wait_for(30s), std::future_status::ready);
  EXPECT_LT(waited.get(), 1000000u);
}

TEST_F(Timers, CanBeStartedAgainAfterRemoval) {
  LI_TIMERS_InitSystem();
  LI_TIMERS_RemoveSystem();
  LI_TIMERS_InitSystem();
  EXPECT_EQ(timers_stop.load(), 0);
  EXPECT_NE(timers_timer_id.load(), 0u);
  EXPECT_GE(LE_TIMERS_WaitTicks(1), 1u);
}

// A fatal exit goes through std::exit: the exit handler stops and joins the
// timer thread, and the process ends with -2 (254) rather than terminating.
TEST(TimersDeathTest, ExitWhileTheTimerRuns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        LI_MEMORY_InitSystem();
        LI_QUEUE_InitSystem();
        LI_TIMERS_InitSystem();
        timers_tick_reload[0] = 1;
        timers_reload[0] = 1;
        timers_post_flag[0] = 1;
        timers_count[0] = 1;
        LE_TIMERS_WaitTicks(3);
        std::exit(-2);
      },
      ::testing::ExitedWithCode(254), "");
}

}  // namespace
