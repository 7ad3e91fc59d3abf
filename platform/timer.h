// The periodic multimedia timer: a callback every period on a thread of its own.
#pragma once
#include <cstdint>

namespace plat {

struct TimerCaps {
  std::uint32_t min_period_ms = 0;
  std::uint32_t max_period_ms = 0;
};

using TimerCallback = void (*)(std::uint32_t timer_id, void* user);

// The periods the timer supports; false when they cannot be had.
bool GetTimerCaps(TimerCaps& out);
// Starts a periodic timer; returns its identifier, 0 on failure.
std::uint32_t StartPeriodicTimer(std::uint32_t period_ms, std::uint32_t resolution_ms, TimerCallback callback,
                                 void* user);
// Stops a timer and waits for its thread (unless called from the callback,
// where it only stops it). Unknown identifiers are ignored.
void StopPeriodicTimer(std::uint32_t timer_id);

// Milliseconds since an arbitrary start, wrapping at 2^32 (GetTickCount).
std::uint32_t GetTickCount();
// The performance counter: counts that rise QueryPerformanceFrequency times a
// second from an arbitrary start, on the same clock as GetTickCount.
std::int64_t QueryPerformanceCounter();
std::int64_t QueryPerformanceFrequency();
// Milliseconds on GetTickCount's clock, with the fraction of the millisecond
// (the performance counter's resolution), for timing frames.
double GetPreciseMilliseconds();
// Sleeps the calling thread; 0 only yields.
void Sleep(std::uint32_t ms);

}  // namespace plat
