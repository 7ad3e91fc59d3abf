// Events (set, reset, pulse, auto reset, time-out) and the periodic timer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/sync.h"
#include "platform/timer.h"

namespace {

using namespace std::chrono_literals;

// Waits (generously) until the event has n waiters.
bool WaitForWaiters(plat::Event& event, std::uint32_t n) {
  // A waiter counts only once its thread has got into Wait, so the count is polled. 10000 sleeps
  // of at least 1 ms allow ten seconds or more before false is returned.
  for (int i = 0; i < 10000; ++i) {
    if (event.WaiterCount() >= n) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

TEST(Event, ManualResetStaysSetUntilReset) {
  // The first argument selects manual reset, the second the initial state.
  plat::Event event(true, false);
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  EXPECT_TRUE(event.IsSet());
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait());
  event.Reset();
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.Wait(0));
  plat::Event initially(true, true);
  EXPECT_TRUE(initially.Wait(0));
}

TEST(Event, AutoResetReleasesOneWait) {
  plat::Event event(false, false);
  event.Set();
  EXPECT_TRUE(event.IsSet());
  // The successful wait consumes the signal itself, so the event is reset without a call to Reset
  // and the next wait fails.
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.Wait(0));
}

TEST(Event, WaitTimesOut) {
  plat::Event event(true, false);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(event.Wait(20));
  // Only a lower bound, one millisecond under the 20 asked for: a slow machine may wait longer
  // without failing the test.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 19ms);
}

TEST(Event, PulseWithoutWaitersLeavesItReset) {
  plat::Event event(true, true);
  // With nobody waiting the pulse is not remembered: even an event that was set ends up reset, and
  // a later wait gets nothing.
  event.Pulse();
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.Wait(0));
}

TEST(Event, PulseReleasesEveryCurrentWaiter) {
  plat::Event event(true, false);
  std::atomic<int> released{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&] {
      if (event.Wait()) released++;
    });
  // All three must be waiting before the pulse. A thread that came later would find the event
  // reset and block, and its join would never return.
  ASSERT_TRUE(WaitForWaiters(event, 3));
  event.Pulse();
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(released.load(), 3);
  EXPECT_FALSE(event.IsSet());
  EXPECT_EQ(event.WaiterCount(), 0u);
}

TEST(Event, AutoResetPulseReleasesOneWaiter) {
  plat::Event event(false, false);
  std::atomic<int> released{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i)
    threads.emplace_back([&] {
      if (event.Wait()) released++;
    });
  ASSERT_TRUE(WaitForWaiters(event, 2));
  event.Pulse();
  // Neither thread can be joined yet, since one of them stays blocked and it is not known which.
  // The count is polled instead.
  for (int i = 0; i < 10000 && released.load() == 0; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(released.load(), 1);
  EXPECT_EQ(event.WaiterCount(), 1u);
  EXPECT_FALSE(event.IsSet());
  event.Set();  // releases the other one
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(released.load(), 2);
  EXPECT_FALSE(event.IsSet());
}

TEST(Event, ManualSetReleasesWaitersEvenWhenResetAtOnce) {
  plat::Event event(true, false);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { event.Wait(); });
  ASSERT_TRUE(WaitForWaiters(event, 4));
  event.Set();
  // The waiters may not have run yet when the event is reset. They must count as released by Set
  // itself; if they looked at the state again on waking, they would go back to waiting and the
  // joins would hang.
  event.Reset();
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(event.WaiterCount(), 0u);
}

TEST(Event, SetWakesAWaiterOnAnotherThread) {
  plat::Event event(true, false);
  // The async policy forces a real thread. A deferred call would run Wait only inside get(), and
  // the waiter count would never reach 1.
  auto waiter = std::async(std::launch::async, [&] { return event.Wait(); });
  ASSERT_TRUE(WaitForWaiters(event, 1));
  event.Set();
  ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(waiter.get());
}

TEST(CriticalSection, IsRecursive) {
  plat::CriticalSection cs;
  cs.Enter();
  EXPECT_TRUE(cs.TryEnter());
  cs.Leave();
  cs.Leave();
  // Tried from another thread, because on this one TryEnter succeeds even while the section is
  // held. It gets in only if both entries above were left.
  std::thread other([&] {
    EXPECT_TRUE(cs.TryEnter());
    cs.Leave();
  });
  other.join();
}

// Shared by the test's thread and the timer's callback, hence the atomics. The plain fields are
// set before the timer starts. Calls are numbered from 1, so a stop_at or reach of 0 never matches
// and switches that action off.
struct Counter {
  std::atomic<int> calls{0};
  std::atomic<std::uint32_t> id{0};
  int stop_at = 0;  // stop from the callback at this call
  // Manual reset, so the signal is still there if the callback sets it before the test begins to
  // wait.
  plat::Event reached{true, false};
  int reach = 0;
};

void CountCallback(std::uint32_t timer_id, void* user) {
  auto* counter = static_cast<Counter*>(user);
  counter->id = timer_id;
  const int calls = ++counter->calls;
  // Stopping comes before signalling: when stop_at equals reach, a test woken by the event knows
  // that the stop has already been asked for.
  if (calls == counter->stop_at) plat::StopPeriodicTimer(timer_id);
  if (calls == counter->reach) counter->reached.Set();
}

TEST(Timer, CallsBackEveryPeriodUntilStopped) {
  Counter counter;
  counter.reach = 10;
  // Taken before the timer starts, so ten periods of 5 ms must show at least 50 ms; the check
  // below allows 49.
  const auto start = std::chrono::steady_clock::now();
  const std::uint32_t id = plat::StartPeriodicTimer(5, 1, CountCallback, &counter);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(counter.reached.Wait(10000));
  // Absolute deadlines: ten periods never come early.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 49ms);
  EXPECT_EQ(counter.id.load(), id);
  plat::StopPeriodicTimer(id);
  const int calls = counter.calls.load();
  // Six periods long, enough for a timer that still runs to raise the count.
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(counter.calls.load(), calls);  // joined: no call after Stop returned
  plat::StopPeriodicTimer(id);             // unknown now: ignored
}

TEST(Timer, StopFromItsOwnCallback) {
  // Static: the detached thread may still be leaving the callback when the test ends.
  static Counter storage;
  Counter* counter = &storage;
  // Static storage keeps its values if the test is repeated in the same process, so the count and
  // the event are put back first.
  counter->calls = 0;
  counter->reached.Reset();
  counter->stop_at = 3;
  counter->reach = 3;
  const std::uint32_t id = plat::StartPeriodicTimer(2, 1, CountCallback, counter);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(counter->reached.Wait(10000));
  // Fifteen periods of 2 ms: a timer that outlived its own stop would push the count past 3.
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(counter->calls.load(), 3);
  plat::StopPeriodicTimer(id);  // already gone: ignored
}

TEST(Timer, IdentifiersAreDistinctAndNeverZero) {
  Counter a, b;
  const std::uint32_t one = plat::StartPeriodicTimer(16, 4, CountCallback, &a);
  const std::uint32_t two = plat::StartPeriodicTimer(16, 4, CountCallback, &b);
  EXPECT_NE(one, 0u);
  EXPECT_NE(two, 0u);
  EXPECT_NE(one, two);
  plat::StopPeriodicTimer(one);
  plat::StopPeriodicTimer(two);
}

// The caps tell the periods a timer can have: both ends start, beyond them nothing does.
TEST(Timer, StartsWithinItsCapsAndRefusesBadArguments) {
  plat::TimerCaps caps;
  ASSERT_TRUE(plat::GetTimerCaps(caps));
  ASSERT_LE(caps.min_period_ms, 16u);  // the engine's clock needs a 16 ms period
  ASSERT_GE(caps.max_period_ms, 16u);
  Counter counter;
  for (std::uint32_t period : {caps.min_period_ms, caps.max_period_ms}) {
    const std::uint32_t id = plat::StartPeriodicTimer(period, 1, CountCallback, &counter);
    EXPECT_NE(id, 0u) << period;
    plat::StopPeriodicTimer(id);
  }
  EXPECT_EQ(plat::StartPeriodicTimer(caps.max_period_ms + 1, 1, CountCallback, &counter), 0u);
  // With a minimum of 1 this asks for a period of 0.
  EXPECT_EQ(plat::StartPeriodicTimer(caps.min_period_ms - 1, 1, CountCallback, &counter), 0u);
  EXPECT_EQ(plat::StartPeriodicTimer(16, 4, nullptr, nullptr), 0u);
  // 0 is what a refused start returns, so a caller may pass it on to stop without checking.
  plat::StopPeriodicTimer(0);
}

TEST(TickCount, AdvancesWithSleep) {
  const std::uint32_t start = plat::GetTickCount();
  plat::Sleep(20);
  // Unsigned subtraction stays right when the count wraps: from 4294967290 to 14 is 20.
  EXPECT_GE(plat::GetTickCount() - start, 19u);
  plat::Sleep(0);
}

}  // namespace

TEST(Clock, PreciseMillisecondsFollowTheTickCountWithTheirFraction) {
  EXPECT_EQ(plat::QueryPerformanceFrequency(), 1000000000);
  std::int64_t last = plat::QueryPerformanceCounter();
  bool fraction_seen = false;
  for (int i = 0; i < 1000; ++i) {
    const std::uint32_t before = plat::GetTickCount();
    const double precise = plat::GetPreciseMilliseconds();
    const std::uint32_t after = plat::GetTickCount();
    // The cast drops the fraction. Differences from the first reading survive a wrap: with
    // 4294967295 before, 0 here and 1 after, the check compares 1 with 2. A value behind the first
    // reading would give a huge difference and fail.
    const auto whole = static_cast<std::uint32_t>(precise);
    // Within the tick counts read around it, wrapping as they do.
    EXPECT_LE(whole - before, after - before);
    EXPECT_GE(precise, 0.0);
    EXPECT_LT(precise, 4294967296.0);
    // A single reading may fall on a whole millisecond, so one fraction among the thousand is
    // enough.
    fraction_seen = fraction_seen || precise != static_cast<double>(whole);
    const std::int64_t now = plat::QueryPerformanceCounter();
    EXPECT_GE(now, last);
    last = now;
  }
  EXPECT_TRUE(fraction_seen);
}
