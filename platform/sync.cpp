// Events with Windows semantics over a mutex, a condition variable and a
// generation counter (the critical section is all in the header).
#include "platform/sync.h"

#include <chrono>

namespace plat {

void Event::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = true;
  if (manual_) {
    // Every thread waiting now is released, whatever happens to the state next.
    ++pulses_;
    cv_.notify_all();
  } else {
    cv_.notify_one();
  }
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
}

void Event::Pulse() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
  if (waiters_ == 0) return;
  ++pulses_;
  if (!manual_) pulse_pending_ = 1;
  cv_.notify_all();
}

bool Event::Wait(std::uint32_t timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  const std::uint64_t generation = pulses_;
  auto released = [&] {
    if (set_) return true;
    if (pulses_ == generation) return false;
    return manual_ || pulse_pending_ > 0;
  };
  ++waiters_;
  bool ok;
  if (timeout_ms == kInfinite) {
    cv_.wait(lock, released);
    ok = true;
  } else {
    ok = cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), released);
  }
  --waiters_;
  if (ok && !manual_) {
    // An auto-reset event is taken by the one waiter it releases.
    if (set_) set_ = false;
    else if (pulse_pending_ > 0) --pulse_pending_;
  }
  return ok;
}

bool Event::IsSet() {
  std::lock_guard<std::mutex> lock(mutex_);
  return set_;
}

std::uint32_t Event::WaiterCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiters_;
}

}  // namespace plat
