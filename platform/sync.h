// Critical sections and events with Windows semantics.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plat {

// A recursive lock (a critical section may be entered again by its owner).
class CriticalSection {
 public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  bool TryEnter() { return mutex_.try_lock(); }
  // BasicLockable, for std::lock_guard / std::unique_lock.
  void lock() { Enter(); }
  void unlock() { Leave(); }

 private:
  std::recursive_mutex mutex_;
};

constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

// An event: manual reset stays signalled until Reset; auto reset releases one
// waiter and resets itself. Pulse releases every current waiter (auto reset:
// one current waiter, if any) and leaves the event reset. Set on a manual
// event releases every current waiter even when Reset follows at once.
// The object must outlive every thread waiting on it.
class Event {
 public:
  explicit Event(bool manual_reset = true, bool initially_set = false) : manual_(manual_reset), set_(initially_set) {}
  void Set();
  void Reset();
  void Pulse();
  // Waits until signalled or pulsed; false on time-out.
  bool Wait(std::uint32_t timeout_ms = kInfinite);
  bool IsSet();
  // Threads waiting now (for tests).
  std::uint32_t WaiterCount();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool manual_;
  bool set_;
  std::uint64_t pulses_ = 0;         // generation: +1 per Pulse (and per Set of a manual event)
  std::uint32_t waiters_ = 0;        // threads inside Wait
  std::uint32_t pulse_pending_ = 0;  // auto reset: a pulse not yet taken by a waiter
};

}  // namespace plat
