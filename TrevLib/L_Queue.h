// QUEUE: fixed-capacity, thread-safe queues of engine messages, and the
// system queue that carries input and notices to the game.
#pragma once
#include <cstdint>

#include "platform/sync.h"

struct LE_QUEUE_MessageRecord {
  std::uint32_t a = 0, b = 0, c = 0, d = 0, e = 0;
  void* extra_data = nullptr;  // misc-heap block owned by the message
  std::uint16_t extra_size = 0;
  std::uint8_t type = 0;
  std::uint8_t nibbles = 0;
};

struct LE_QUEUE_QueueRecord {
  LE_QUEUE_MessageRecord* records = nullptr;
  std::int32_t capacity = 0;
  std::int32_t last_written = -1;
  std::int32_t next_read = 0;
  plat::CriticalSection* lock = nullptr;
  plat::Event* not_empty_event = nullptr;  // manual reset, set while not empty
  std::int32_t waiters = 0;                // threads in LE_QUEUE_WaitForMessage (guarded by lock)
};

// System queue message types.
enum : std::uint8_t {
  UIMSG_RESERVED_5 = 5,
  UIMSG_KEY_DOWN = 7,
  UIMSG_KEY_UP = 8,
  UIMSG_KEY_CHAR = 9,
  UIMSG_LEFT_BUTTON_DOWN = 10,
  UIMSG_LEFT_BUTTON_UP = 11,
  UIMSG_MIDDLE_BUTTON_DOWN = 12,
  UIMSG_MIDDLE_BUTTON_UP = 13,
  UIMSG_RIGHT_BUTTON_DOWN = 14,
  UIMSG_RIGHT_BUTTON_UP = 15,
  UIMSG_MOUSE_MOVE = 16,
  UIMSG_TIMER = 17,
  UIMSG_ELEMENT_STARTED = 18,
  UIMSG_ELEMENT_ENDED = 19,
  UIMSG_ELEMENT_REMOVED = 20,
};

constexpr int LE_QUEUE_SYSTEM_CAPACITY = 100;
constexpr int LE_QUEUE_THROTTLE_LEVEL = 50;

extern LE_QUEUE_QueueRecord system_queue;

int LE_QUEUE_Create(LE_QUEUE_QueueRecord* queue, int capacity);
void LE_QUEUE_Destroy(LE_QUEUE_QueueRecord* queue);
// Copies the extra data (the caller keeps its buffer); size 0 takes it as a
// NUL-terminated 16-bit string, terminator included; a string too long for
// the 16-bit size (32767 characters or more) is refused (result 0).
int LE_QUEUE_PostMessage(LE_QUEUE_QueueRecord* queue, std::uint8_t type, std::uint8_t high_nibble,
                         std::uint8_t low_nibble, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                         std::uint32_t e, const void* extra_data, std::uint16_t extra_size);
int LE_QUEUE_AppendMessage(LE_QUEUE_QueueRecord* queue, LE_QUEUE_MessageRecord* message);
int LE_QUEUE_GetMessage(LE_QUEUE_QueueRecord* queue, LE_QUEUE_MessageRecord* out);
int LE_QUEUE_WaitForMessage(LE_QUEUE_QueueRecord* queue, LE_QUEUE_MessageRecord* out);
void LE_QUEUE_Flush(LE_QUEUE_QueueRecord* queue);
int LE_QUEUE_Count(LE_QUEUE_QueueRecord* queue);
void LE_QUEUE_FreeMessage(LE_QUEUE_MessageRecord* message);

void LI_QUEUE_InitSystem();
void LI_QUEUE_RemoveSystem();
int LE_QUEUE_PostUIMessage(std::uint8_t type, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                           std::uint32_t e, const void* extra_data, std::uint16_t extra_size);
int LE_QUEUE_GetUIMessage(LE_QUEUE_MessageRecord* out);
