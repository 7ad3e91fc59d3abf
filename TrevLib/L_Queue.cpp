// QUEUE: fixed-capacity, thread-safe queues of engine messages and the
// system queue.
#include "TrevLib/L_Queue.h"

#include <cstring>
#include <new>
#include <thread>

#include "TrevLib/L_Error.h"
#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Timers.h"
#include "platform/wstr.h"

// Until LI_QUEUE_InitSystem has run, records is null, so posts and reads on this queue just return
// 0.
LE_QUEUE_QueueRecord system_queue;

namespace {

// The records pointer marks a live queue: LE_QUEUE_Create sets it last and LE_QUEUE_Destroy clears
// it.
bool Usable(const LE_QUEUE_QueueRecord* queue) { return queue != nullptr && queue->records != nullptr; }

// Clearing the pointer after the free makes a second call on the same message do nothing.
void FreeExtra(LE_QUEUE_MessageRecord* message) {
  if (message->extra_data != nullptr) LE_MEMORY_Free(message->extra_data);
  message->extra_data = nullptr;
  message->extra_size = 0;
}

// Take, with the lock held.
int TakeLocked(LE_QUEUE_QueueRecord* queue, LE_QUEUE_MessageRecord* out) {
  // Emptiness needs its own mark, -1, because next_read == last_written means one waiting message.
  if (queue->last_written < 0) return 0;
  *out = queue->records[queue->next_read];
  // The block now belongs to out; the slot lets go of it so that it has a single owner.
  queue->records[queue->next_read].extra_data = nullptr;
  queue->records[queue->next_read].extra_size = 0;
  if (queue->next_read == queue->last_written) {
    queue->last_written = -1;
    // The event is manual reset, so without this the waiting readers would keep waking on an empty
    // queue.
    queue->not_empty_event->Reset();
  } else {
    queue->next_read += 1;
    if (queue->next_read >= queue->capacity) queue->next_read = 0;
  }
  return 1;
}

}  // namespace

// Overwrites the record at once, so it must not be called on a live queue. On failure records
// stays null and every later call on the queue is refused.
int LE_QUEUE_Create(LE_QUEUE_QueueRecord* queue, int capacity) {
  if (queue == nullptr) return 0;
  *queue = LE_QUEUE_QueueRecord{};
  queue->last_written = -1;
  if (capacity < 1) return 0;
  auto* records = static_cast<LE_QUEUE_MessageRecord*>(
      LE_MEMORY_Alloc(static_cast<std::size_t>(capacity) * sizeof(LE_QUEUE_MessageRecord)));
  if (records == nullptr) return 0;
  // The block is raw memory; each slot is constructed before messages are assigned to it.
  for (int i = 0; i < capacity; ++i) new (&records[i]) LE_QUEUE_MessageRecord{};
  auto* event = new (std::nothrow) plat::Event(true, false);
  auto* lock = new (std::nothrow) plat::CriticalSection;
  // Either allocation may have failed alone; delete accepts the null one.
  if (event == nullptr || lock == nullptr) {
    delete event;
    delete lock;
    LE_MEMORY_Free(records);
    return 0;
  }
  queue->capacity = capacity;
  queue->not_empty_event = event;
  queue->lock = lock;
  queue->records = records;
  return 1;
}

// Waiters hold their own copies of the lock and event pointers, so both objects must outlive the
// last waiter.
void LE_QUEUE_Destroy(LE_QUEUE_QueueRecord* queue) {
  if (!Usable(queue)) return;
  plat::CriticalSection* lock = queue->lock;
  plat::Event* event = queue->not_empty_event;
  lock->Enter();
  LE_QUEUE_MessageRecord message;
  while (TakeLocked(queue, &message)) FreeExtra(&message);
  LE_MEMORY_Free(queue->records);
  // Null records is what a woken waiter tests to learn that the queue is gone.
  queue->records = nullptr;
  queue->capacity = 0;
  // No thread may wait on a queue being destroyed; should one do so all the
  // same, it is released (result 0) before the event and lock go.
  if (queue->waiters > 0) {
    // Draining the queue may have reset the event, so it is set again to wake the waiters. The
    // lock is released on each turn so that they can enter and count themselves out.
    event->Set();
    while (queue->waiters > 0) {
      lock->Leave();
      std::this_thread::yield();
      lock->Enter();
    }
  }
  queue->not_empty_event = nullptr;
  queue->lock = nullptr;
  lock->Leave();
  delete event;
  delete lock;
}

// Builds the message on the stack with its own copy of the extra data, then hands it to
// LE_QUEUE_AppendMessage. Returns 1 if queued, 0 if refused.
int LE_QUEUE_PostMessage(LE_QUEUE_QueueRecord* queue, std::uint8_t type, std::uint8_t high_nibble,
                         std::uint8_t low_nibble, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                         std::uint32_t e, const void* extra_data, std::uint16_t extra_size) {
  if (!Usable(queue)) return 0;
  LE_QUEUE_MessageRecord message;
  message.type = type;
  // Nibbles 3 and 0xA give 0x3A; higher bits of either argument are cut off.
  message.nibbles = static_cast<std::uint8_t>((high_nibble << 4) | (low_nibble & 0xF));
  message.a = a;
  message.b = b;
  message.c = c;
  message.d = d;
  message.e = e;
  if (extra_data != nullptr) {
    // For a string of 3 characters the size is 3 * 2 + 2 = 8 bytes.
    std::size_t size = extra_size;
    if (size == 0) {
      // A wide string with its terminator; one too long for the 16-bit size is refused.
      size = plat::WStrLen(static_cast<const char16_t*>(extra_data)) * 2 + 2;
      if (size > 0xFFFF) return 0;
    }
    void* copy = LE_MEMORY_Alloc(size);
    if (copy == nullptr) return 0;
    std::memcpy(copy, extra_data, size);
    message.extra_data = copy;
    message.extra_size = static_cast<std::uint16_t>(size);
  }
  // No cleanup is needed on failure, as the append frees the copy itself.
  return LE_QUEUE_AppendMessage(queue, &message);
}

// Takes over the extra data whether or not it succeeds: the block is either moved into the queue
// or freed, and the caller's message no longer holds it.
int LE_QUEUE_AppendMessage(LE_QUEUE_QueueRecord* queue, LE_QUEUE_MessageRecord* message) {
  if (message == nullptr) return 0;
  if (!Usable(queue)) {
    FreeExtra(message);
    return 0;
  }
  std::lock_guard<plat::CriticalSection> guard(*queue->lock);
  // An empty queue restarts at slot 0. The event is set only here, on the change from empty to not
  // empty.
  if (queue->last_written < 0) {
    queue->last_written = 0;
    queue->next_read = 0;
    queue->not_empty_event->Set();
  } else {
    std::int32_t candidate = queue->last_written + 1;
    if (candidate >= queue->capacity) candidate = 0;
    // With capacity 3, next_read 1 and last_written 0, the candidate is 1, still unread, so all 3
    // slots are in use.
    if (candidate == queue->next_read) {
      FreeExtra(message);  // full: the new message is dropped, the waiting ones kept
      return 0;
    }
    queue->last_written = candidate;
  }
  queue->records[queue->last_written] = *message;
  message->extra_data = nullptr;
  message->extra_size = 0;
  return 1;
}

int LE_QUEUE_GetMessage(LE_QUEUE_QueueRecord* queue, LE_QUEUE_MessageRecord* out) {
  if (!Usable(queue) || out == nullptr) return 0;
  std::lock_guard<plat::CriticalSection> guard(*queue->lock);
  return TakeLocked(queue, out);
}

// Blocks until a message is taken (1) or the queue is destroyed (0). The waiter count, changed
// under the lock, keeps LE_QUEUE_Destroy from deleting the lock and event too early.
int LE_QUEUE_WaitForMessage(LE_QUEUE_QueueRecord* queue, LE_QUEUE_MessageRecord* out) {
  if (!Usable(queue) || out == nullptr) return 0;
  plat::CriticalSection* lock = queue->lock;
  plat::Event* event = queue->not_empty_event;
  lock->Enter();
  queue->waiters += 1;
  lock->Leave();
  for (;;) {
    // Waiting with the lock held would keep writers from ever adding a message.
    event->Wait();  // outside the lock
    lock->Enter();
    if (queue->records == nullptr) {  // destroyed while waiting
      queue->waiters -= 1;
      lock->Leave();
      return 0;
    }
    const int taken = TakeLocked(queue, out);
    if (taken) queue->waiters -= 1;
    lock->Leave();
    if (taken) return 1;
    // Another reader took the message first: wait again.
  }
}

// Frees the extra data of the waiting messages from next_read round to last_written, then marks
// the queue empty.
void LE_QUEUE_Flush(LE_QUEUE_QueueRecord* queue) {
  if (!Usable(queue)) return;
  std::lock_guard<plat::CriticalSection> guard(*queue->lock);
  if (queue->last_written >= 0) {
    std::int32_t i = queue->next_read;
    for (;;) {
      FreeExtra(&queue->records[i]);
      if (i == queue->last_written) break;
      i += 1;
      if (i >= queue->capacity) i = 0;
    }
    queue->last_written = -1;
  }
  queue->not_empty_event->Reset();
}

int LE_QUEUE_Count(LE_QUEUE_QueueRecord* queue) {
  if (!Usable(queue)) return 0;
  std::lock_guard<plat::CriticalSection> guard(*queue->lock);
  if (queue->last_written < 0) return 0;
  int count = queue->last_written - queue->next_read + 1;
  // With capacity 100, next_read 98 and last_written 1, the difference gives -96, and adding 100
  // gives 4: slots 98, 99, 0 and 1.
  if (queue->last_written < queue->next_read) count += queue->capacity;
  return count;
}

void LE_QUEUE_FreeMessage(LE_QUEUE_MessageRecord* message) {
  if (message != nullptr) FreeExtra(message);
}

void LI_QUEUE_InitSystem() {
  if (!LE_QUEUE_Create(&system_queue, LE_QUEUE_SYSTEM_CAPACITY))
    LE_ERROR_Fatal("LI_QUEUE_InitSystem: Unable to create the system message queue (ran out of memory?).\r\n");
}

void LI_QUEUE_RemoveSystem() { LE_QUEUE_Destroy(&system_queue); }

int LE_QUEUE_PostUIMessage(std::uint8_t type, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                           std::uint32_t e, const void* extra_data, std::uint16_t extra_size) {
  // Mouse moves and timers with a nonzero reload value are dropped once more than 50 messages
  // wait, which leaves room for keys and buttons. The count and the post lock separately, so the
  // level is approximate.
  bool thinned = type == UIMSG_MOUSE_MOVE || type == UIMSG_RESERVED_5;
  // The range test on a must come first, as a indexes timers_reload.
  if (type == UIMSG_TIMER && a < static_cast<std::uint32_t>(LE_TIMERS_COUNTDOWNS))
    thinned = timers_reload[a].load(std::memory_order_relaxed) != 0;
  if (thinned && LE_QUEUE_Count(&system_queue) > LE_QUEUE_THROTTLE_LEVEL) return 0;
  return LE_QUEUE_PostMessage(&system_queue, type, 0, 0, a, b, c, d, e, extra_data, extra_size);
}

int LE_QUEUE_GetUIMessage(LE_QUEUE_MessageRecord* out) { return LE_QUEUE_GetMessage(&system_queue, out); }
