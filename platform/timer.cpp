// The periodic multimedia timer: one std::thread per timer, waking at
// absolute steady-clock deadlines so that the period does not drift.
#include "platform/timer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kMinPeriodMs = 1;
constexpr std::uint32_t kMaxPeriodMs = 1000000;
// When the thread falls this many periods behind (a stopped process, a very
// busy machine), it starts again from now rather than calling back in a burst.
constexpr int kMaxLatePeriods = 8;

struct TimerRec {
  std::uint32_t id = 0;
  std::chrono::milliseconds period{0};
  TimerCallback callback = nullptr;
  void* user = nullptr;
  std::mutex mutex;
  std::condition_variable cv;
  bool stop = false;  // guarded by mutex
  std::thread thread;
};

struct Registry {
  std::mutex mutex;
  std::map<std::uint32_t, std::shared_ptr<TimerRec>> timers;
  std::uint32_t next_id = 1;
};

// Never destroyed: a timer still running at process exit must not find its
// registry gone (and a joinable thread must never be destroyed).
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

void TimerThread(std::shared_ptr<TimerRec> rec) {
  Clock::time_point next = Clock::now() + rec->period;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(rec->mutex);
      if (rec->cv.wait_until(lock, next, [&] { return rec->stop; })) return;
    }
    rec->callback(rec->id, rec->user);
    next += rec->period;
    const Clock::time_point now = Clock::now();
    if (now > next + rec->period * kMaxLatePeriods) next = now + rec->period;
  }
}

}  // namespace

bool GetTimerCaps(TimerCaps& out) {
  out.min_period_ms = kMinPeriodMs;
  out.max_period_ms = kMaxPeriodMs;
  return true;
}

std::uint32_t StartPeriodicTimer(std::uint32_t period_ms, std::uint32_t /*resolution_ms*/, TimerCallback callback,
                                 void* user) {
  if (callback == nullptr || period_ms < kMinPeriodMs || period_ms > kMaxPeriodMs) return 0;
  auto rec = std::make_shared<TimerRec>();
  rec->period = std::chrono::milliseconds(period_ms);
  rec->callback = callback;
  rec->user = user;

  Registry& reg = registry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  std::uint32_t id = reg.next_id;
  while (id == 0 || reg.timers.count(id) != 0) ++id;
  reg.next_id = id + 1;
  rec->id = id;
  try {
    rec->thread = std::thread(TimerThread, rec);
  } catch (...) {
    return 0;
  }
  reg.timers.emplace(id, std::move(rec));
  return id;
}

void StopPeriodicTimer(std::uint32_t timer_id) {
  std::shared_ptr<TimerRec> rec;
  {
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    auto it = reg.timers.find(timer_id);
    if (it == reg.timers.end()) return;
    rec = std::move(it->second);
    reg.timers.erase(it);
  }
  {
    std::lock_guard<std::mutex> lock(rec->mutex);
    rec->stop = true;
  }
  rec->cv.notify_all();
  if (rec->thread.get_id() == std::this_thread::get_id()) {
    // From the timer's own callback: the thread ends by itself when the
    // callback returns; it keeps its record alive until then.
    rec->thread.detach();
  } else if (rec->thread.joinable()) {
    rec->thread.join();
  }
}

std::uint32_t GetTickCount() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(ms.count());
}

std::int64_t QueryPerformanceCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

std::int64_t QueryPerformanceFrequency() { return 1000000000; }

double GetPreciseMilliseconds() {
  // The whole milliseconds wrap with the tick count; the fraction stays.
  const std::int64_t ns = QueryPerformanceCounter();
  const auto ms = static_cast<std::uint32_t>(ns / 1000000);
  return static_cast<double>(ms) + static_cast<double>(ns % 1000000) / 1e6;
}

void Sleep(std::uint32_t ms) {
  if (ms == 0) std::this_thread::yield();
  else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace plat
