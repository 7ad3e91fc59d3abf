// TIMERS: the 16 ms engine clock, the pulsed cycle event and the four
// countdown timers.
#include "TrevLib/L_Timers.h"

#include <cstdlib>

#include "TrevLib/L_Error.h"
#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Seqncr.h"
#include "platform/sync.h"
#include "platform/timer.h"

std::atomic<std::uint32_t> timers_clock{0};
std::atomic<int> timers_suspended{0};
std::uint32_t timers_resolution = 0;
std::atomic<std::uint32_t> timers_timer_id{0};
std::atomic<std::uint8_t> timers_stop{0};
std::atomic<std::uint16_t> timers_count[LE_TIMERS_COUNTDOWNS];
std::atomic<std::uint16_t> timers_reload[LE_TIMERS_COUNTDOWNS];
std::atomic<std::uint8_t> timers_tick_counter[LE_TIMERS_COUNTDOWNS];
std::atomic<std::uint8_t> timers_tick_reload[LE_TIMERS_COUNTDOWNS];
std::atomic<std::uint8_t> timers_post_flag[LE_TIMERS_COUNTDOWNS];

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr std::uint32_t kPreferredResolution = 4;

// The cycle event. Threads may still be inside Wait when the module is
// removed, so the event object itself lives for the whole process; "creating"
// it hands out the one object reset, "closing" it clears the handle.
std::atomic<plat::Event*> timers_cycle_event{nullptr};

plat::Event* CycleEventObject() {
  static plat::Event* const event = new plat::Event(true, false);
  return event;
}

plat::Event* CreateCycleEvent() {
  plat::Event* event = CycleEventObject();
  if (event != nullptr) event->Reset();
  return event;
}

bool timers_exit_handler_registered = false;

void LI_TIMERS_AtExit() {
  if (timers_resolution != 0 || timers_timer_id.load() != 0 || timers_cycle_event.load() != nullptr)
    LI_TIMERS_RemoveSystem();
}

std::uint32_t StartTimer() {
  return plat::StartPeriodicTimer(LE_TIMERS_TICK_MS, timers_resolution, LI_TIMERS_TimerCallback, nullptr);
}

}  // namespace

std::uint32_t LI_TIMERS_ChooseResolution(std::uint32_t min_period, std::uint32_t max_period) {
  std::uint32_t resolution = kPreferredResolution;
  if (min_period > kPreferredResolution) resolution = min_period;
  else if (max_period < kPreferredResolution) resolution = max_period;
  if (resolution == 0) resolution = 1;
  return resolution;
}

void LI_TIMERS_InitSystem() {
  if (timers_resolution != 0) return;

  // 1. Exit handler (once per process) and start-up values.
  if (!timers_exit_handler_registered) {
    std::atexit(LI_TIMERS_AtExit);
    timers_exit_handler_registered = true;
  }
  for (int i = 0; i < LE_TIMERS_COUNTDOWNS; ++i) {
    timers_count[i].store(0, kRelaxed);
    timers_reload[i].store(0, kRelaxed);
    timers_tick_counter[i].store(1, kRelaxed);
    timers_tick_reload[i].store(6, kRelaxed);
    timers_post_flag[i].store(0, kRelaxed);
  }

  // 2. The cycle event.
  plat::Event* event = CreateCycleEvent();
  if (event == nullptr) LE_ERROR_Fatal("LI_TIMERS_InitSystem: Unable to allocate cycle event.\r\n");
  timers_cycle_event.store(event);

  // 3-4. Capabilities and resolution.
  plat::TimerCaps caps;
  if (!plat::GetTimerCaps(caps)) LE_ERROR_Fatal("LI_TIMERS_InitSystem: timeGetDevCaps() failed.");
  timers_resolution = LI_TIMERS_ChooseResolution(caps.min_period_ms, caps.max_period_ms);

  // 6 (before the timer runs, so that its first tick counts).
  timers_suspended.store(0);
  timers_stop.store(0);

  // 5. The periodic timer.
  const std::uint32_t id = StartTimer();
  if (id == 0) LE_ERROR_Fatal("LI_TIMERS_InitSystem: Unable to allocate a timer.");
  timers_timer_id.store(id);
}

void LI_TIMERS_RemoveSystem() {
  const std::uint32_t id = timers_timer_id.exchange(0);
  if (id != 0) plat::StopPeriodicTimer(id);  // joins the timer thread
  timers_resolution = 0;
  timers_stop.store(1);
  plat::Event* event = timers_cycle_event.exchange(nullptr);
  if (event != nullptr) event->Set();  // releases every waiter
}

void LE_TIMERS_Suspend(int flag) {
  timers_suspended.store(flag != 0);
  if (flag != 0) {
    const std::uint32_t id = timers_timer_id.exchange(0);
    if (id != 0) plat::StopPeriodicTimer(id);
    return;
  }
  if (timers_resolution == 0 || timers_timer_id.load() != 0) return;
  const std::uint32_t id = StartTimer();
  if (id == 0) LE_ERROR_Fatal("LE_TIMERS_Suspend: Unable to allocate a timer.");
  std::uint32_t none = 0;
  if (!timers_timer_id.compare_exchange_strong(none, id)) plat::StopPeriodicTimer(id);
}

std::uint32_t LE_TIMERS_WaitTicks(std::uint32_t n) {
  if (timers_suspended.load()) return 0;
  const std::uint32_t start = timers_clock.load();
  // Unsigned differences, so that a wrap of the clock changes nothing.
  while (timers_stop.load() == 0 && timers_clock.load() - start < n) {
    plat::Event* event = timers_cycle_event.load();
    if (event == nullptr) break;
    event->Wait();
  }
  return timers_clock.load() - start;
}

void LE_TIMERS_Update() { LE_SEQNCR_UpdateClock(); }

// On the timer thread: no allocation, no lock but the queue's.
void LI_TIMERS_TimerCallback(std::uint32_t /*timer_id*/, void* /*user*/) {
  if (timers_resolution == 0 || timers_suspended.load(kRelaxed) != 0) return;
  timers_clock.fetch_add(1);
  if (plat::Event* event = timers_cycle_event.load()) event->Pulse();
  LI_TIMERS_UpdateCountdowns();
}

void LI_TIMERS_UpdateCountdowns() {
  for (int i = 0; i < LE_TIMERS_COUNTDOWNS; ++i) {
    // The game writes a timer's count last; acquire makes its other fields visible.
    std::uint16_t count = timers_count[i].load(std::memory_order_acquire);
    if (count == 0) continue;
    const std::uint8_t ticks = static_cast<std::uint8_t>(timers_tick_counter[i].load(kRelaxed) - 1);
    timers_tick_counter[i].store(ticks, kRelaxed);
    if (ticks > 0) continue;
    timers_tick_counter[i].store(timers_tick_reload[i].load(kRelaxed), kRelaxed);
    count = static_cast<std::uint16_t>(count - 1);
    timers_count[i].store(count, kRelaxed);
    if (count > 0) continue;
    timers_count[i].store(timers_reload[i].load(kRelaxed), kRelaxed);
    if (timers_post_flag[i].load(kRelaxed) != 0)
      LE_QUEUE_PostUIMessage(UIMSG_TIMER, static_cast<std::uint32_t>(i), timers_clock.load(), 0, 0, 0, nullptr, 0);
  }
}
