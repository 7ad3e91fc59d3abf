// QUEUE: capacity and overflow, the system queue's throttle,
// wrap-around, extra data ownership, the not-empty event and waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Timers.h"
#include "platform/heap.h"

namespace {

using namespace std::chrono_literals;

// Checks a bounded first-in, first-out message queue whose array and extra data copies live in the
// misc heap. A message posted with extra data gets its own copy, which passes to whoever takes the
// message and must be freed there, so the tests count live misc blocks to prove that nothing is
// lost or left over. Most tests create the fixture's own queue, while the throttle tests use the
// global system queue set up with the queue system. The memory system has to come up before the
// queues and go down after them. The last tests use threads to check that waiting callers are
// released and order is kept.
class Queue : public ::testing::Test {
 protected:
  void SetUp() override {
    LI_MEMORY_InitSystem();
    LI_QUEUE_InitSystem();
    // The reload values are globals that decide whether a timer message may be dropped, so both
    // set-up and tear-down clear them to keep one test from steering another.
    for (auto& reload : timers_reload) reload = 0;
  }
  void TearDown() override {
    // Non-null records mark a created queue. Some tests do not create this one and one destroys it
    // itself, so the check is needed before cleaning up.
    if (queue.records) LE_QUEUE_Destroy(&queue);
    LI_QUEUE_RemoveSystem();
    for (auto& reload : timers_reload) reload = 0;
    LI_MEMORY_RemoveSystem();
  }
  // Live blocks of the misc heap: extra data copies (and queue arrays).
  static std::size_t MiscBlocks() { return plat::HeapBlockCount(memory_misc_pool); }
  // Posts a key press told apart only by its a field. With a non-null extra pointer, size 0 means
  // a zero-terminated wide string and any other size is a byte count.
  static int Post(LE_QUEUE_QueueRecord* q, std::uint32_t a, const void* extra = nullptr, std::uint16_t size = 0) {
    return LE_QUEUE_PostMessage(q, UIMSG_KEY_DOWN, 0, 0, a, 0, 0, 0, 0, extra, size);
  }
  // Fills the system queue with n key presses.
  static void FillSystemQueue(int n) {
    // Key presses are exempt from the throttle, so this can fill past 50 up to the full capacity.
    // A failed ASSERT leaves only this helper, not the test that called it.
    for (int i = 0; i < n; ++i) ASSERT_EQ(LE_QUEUE_PostUIMessage(UIMSG_KEY_DOWN, 1, 2, 0, 0, 0, nullptr, 0), 1);
    ASSERT_EQ(LE_QUEUE_Count(&system_queue), n);
  }

  // A fresh record counts as not created, which lets the tear-down examine it even when a test has
  // not called Create.
  LE_QUEUE_QueueRecord queue;
};

TEST_F(Queue, CreateSetsUpAnEmptyQueue) {
  ASSERT_EQ(LE_QUEUE_Create(&queue, 10), 1);
  EXPECT_NE(queue.records, nullptr);
  EXPECT_EQ(queue.capacity, 10);
  // A last_written of -1 marks an empty queue; the same value comes back when the last message is
  // taken.
  EXPECT_EQ(queue.last_written, -1);
  EXPECT_EQ(LE_QUEUE_Count(&queue), 0);
  EXPECT_FALSE(queue.not_empty_event->IsSet());
  LE_QUEUE_MessageRecord m;
  EXPECT_EQ(LE_QUEUE_GetMessage(&queue, &m), 0);
  EXPECT_EQ(system_queue.capacity, LE_QUEUE_SYSTEM_CAPACITY);
}

TEST_F(Queue, CreateFailsForCapacityBelowOne) {
  EXPECT_EQ(LE_QUEUE_Create(&queue, 0), 0);
  // A refused Create leaves the records null, so the record still reads as not created and the
  // tear-down skips it.
  EXPECT_EQ(queue.records, nullptr);
  EXPECT_EQ(LE_QUEUE_Create(&queue, -3), 0);
  EXPECT_EQ(queue.records, nullptr);
  EXPECT_EQ(LE_QUEUE_Create(nullptr, 5), 0);
}

TEST_F(Queue, MessagesKeepTheirFieldsAndOrder) {
  ASSERT_EQ(LE_QUEUE_Create(&queue, 4), 1);
  // The two nibble arguments share one byte: 0xA becomes 0xA0, and 0x35 is cut to its low digit 5,
  // giving 0xA5.
  ASSERT_EQ(LE_QUEUE_PostMessage(&queue, 18, 0xA, 0x35, 1, 2, 3, 4, 5, nullptr, 0), 1);
  ASSERT_EQ(Post(&queue, 77), 1);
  LE_QUEUE_MessageRecord m;
  ASSERT_EQ(LE_QUEUE_GetMessage(&queue, &m), 1);
  EXPECT_EQ(m.type, 18);
  EXPECT_EQ(m.nibbles, 0xA5);  // (high << 4) | (low & 0xF)
  EXPECT_EQ(m.a, 1u);
  EXPECT_EQ(m.b, 2u);
  EXPECT_EQ(m.c, 3u);
  EXPECT_EQ(m.d, 4u);
  EXPECT_EQ(m.e, 5u);
  EXPECT_EQ(m.extra_data, nullptr);
  EXPECT_EQ(m.extra_size, 0);
  ASSERT_EQ(LE_QUEUE_GetMessage(&queue, &m), 1);
  EXPECT_EQ(m.a, 77u);
  EXPECT_EQ(LE_QUEUE_GetMessage(&queue, &m), 0);
}

TEST_F(Queue, Capacity100OverflowDropsThe101stAndFreesItsExtraData) {
  ASSERT_EQ(LE_QUEUE_Create(&queue, 100), 1);
  // The baseline is taken after Create, so it already includes the record array and any growth
  // comes from extra data alone.
  const std::size_t base = MiscBlocks();
  const std::uint32_t payload = 0xC0FFEE;
  for (std::uint32_t i = 0; i < 100; ++i) ASSERT_EQ(Post(&queue, i, &payload, 4), 1) << i;
  EXPECT_EQ(LE_QUEUE_Count(&queue), 100);
  EXPECT_EQ(MiscBlocks(), base + 100);
  // When the queue is full the newest message is the one refused. The waiting hundred are left as
  // they were, as the loop at the end confirms.
  EXPECT_EQ(Post(&queue, 100, &payload, 4), 0);
  EXPECT_EQ(MiscBlocks(), base + 100);  // the copy for the 101st was freed
  EXPECT_EQ(LE_QUEUE_Count(&queue), 100);
  // An appended message that is dropped has its block freed too.
  LE_QUEUE_MessageRecord built;
  built.type = UIMSG_KEY_UP;
  built.extra_data = LE_MEMORY_Alloc(8);
  built.extra_size = 8;
  EXPECT_EQ(MiscBlocks(), base + 101);
  // Append takes over the block even when it returns 0, so the count falls from 101 back to 100
  // and the caller must not free it again.
  EXPECT_EQ(LE_QUEUE_AppendMessage(&queue, &built), 0);
  EXPECT_EQ(MiscBlocks(), base + 100);
  // The waiting ones are kept, oldest first.
  LE_QUEUE_MessageRecord m;
  for (std::uint32_t i = 0; i < 100; ++i) {
    ASSERT_EQ(LE_QUEUE_GetMessage(&queue, &m), 1);
    EXPECT_EQ(m.a, i);
    ASSERT_NE(m.extra_data, nullptr);
    EXPECT_EQ(std::memcmp(m.extra_data, &payload, 4), 0);
    // Once a message is taken, its extra data belongs to the taker. Freeing it also clears the
    // pointer and the size, so the record no longer refers to a released block.
    LE_QUEUE_FreeMessage(&m);
    EXPECT_EQ(m.extra_data, nullptr);
    EXPECT_EQ(m.extra_size, 0);
  }
  EXPECT_EQ(MiscBlocks(), base);
}

// The throttle of LE_QUEUE_PostUIMessage: with more than 50 waiting, mouse
// moves, type 5 and repeating-timer expiries are dropped.
TEST_F(Queue, ThrottleTable) {
  // The rows sit on both sides of the limit: at 50 waiting a mouse move still enters, at 51 it is
  // dropped. A timer counts as repeating when its reload value is not zero, so timer 1 with reload
  // 1 is dropped at 51 while timer 2 with reload 0 gets in. At 99 a one-shot expiry takes the last
  // place, and at 100 even a key press is refused.
  struct Case {
    int waiting;
    std::uint8_t type;
    std::uint32_t a;       // timer number for UIMSG_TIMER
    std::uint16_t reload;  // timers_reload[a] for UIMSG_TIMER
    int queued;
  } cases[] = {
      {50, UIMSG_MOUSE_MOVE, 0, 0, 1},    {51, UIMSG_MOUSE_MOVE, 0, 0, 0}, {0, UIMSG_MOUSE_MOVE, 0, 0, 1},
      {51, UIMSG_KEY_DOWN, 0, 0, 1},      {51, UIMSG_KEY_CHAR, 0, 0, 1},   {51, UIMSG_LEFT_BUTTON_DOWN, 0, 0, 1},
      {51, UIMSG_ELEMENT_ENDED, 0, 0, 1}, {50, UIMSG_RESERVED_5, 0, 0, 1}, {51, UIMSG_RESERVED_5, 0, 0, 0},
      {50, UIMSG_TIMER, 0, 0, 1},         {51, UIMSG_TIMER, 0, 0, 1},  // one-shot: never thinned
      {50, UIMSG_TIMER, 1, 1, 1},         {51, UIMSG_TIMER, 1, 1, 0},  // repeating
      {51, UIMSG_TIMER, 3, 500, 0},       {51, UIMSG_TIMER, 2, 0, 1},      {99, UIMSG_TIMER, 0, 0, 1},
      {99, UIMSG_KEY_DOWN, 0, 0, 1},      {100, UIMSG_KEY_DOWN, 0, 0, 0},  // full
      {100, UIMSG_TIMER, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Each row needs an exact number of waiting messages, so whatever the previous row left behind
    // goes first.
    LE_QUEUE_Flush(&system_queue);
    FillSystemQueue(c.waiting);
    // Set only for timer rows, because only there does the a field serve as an index into the
    // reload table.
    if (c.type == UIMSG_TIMER) timers_reload[c.a] = c.reload;
    EXPECT_EQ(LE_QUEUE_PostUIMessage(c.type, c.a, 123, 0, 0, 0, nullptr, 0), c.queued)
        << "waiting " << c.waiting << " type " << int(c.type) << " timer " << c.a << " reload " << c.reload;
    EXPECT_EQ(LE_QUEUE_Count(&system_queue), c.waiting + c.queued);
    // Cleared before the next row, since several rows share a timer number and a leftover reload
    // value would turn a one-shot timer into a repeating one.
    timers_reload[c.a] = 0;
  }
}

TEST_F(Queue, ThrottledMessageWithExtraDataLeavesNoBlock) {
  // 51 is the first count above the limit, so the mouse move that follows is dropped.
  FillSystemQueue(51);
  const std::size_t base = MiscBlocks();
  const char16_t text[] = u"moved";
  EXPECT_EQ(LE_QUEUE_PostUIMessage(UIMSG_MOUSE_MOVE, 1, 1, 0, 0, 0, text, 0), 0);
  // The block count is the same whether the drop happens before a copy is made or the copy is made
  // and then freed. The test asks only that none remains.
  EXPECT_EQ(MiscBlocks(), base);
}

TEST_F(Queue, GetUIMessageTakesFromTheSystemQueue) {
  ASSERT_EQ(LE_QUEUE_PostUIMessage(UIMSG_KEY_UP, 4, 5, 0, 0, 0, nullptr, 0), 1);
  LE_QUEUE_MessageRecord m;
  ASSERT_EQ(LE_QUEUE_GetUIMessage(&m), 1);
  EXPECT_EQ(m.type, UIMSG_KEY_UP);
  EXPECT_EQ(m.a, 4u);
  EXPECT_EQ(m.b, 5u);
  // The UI post takes no nibble arguments, and such messages arrive with the nibble byte at 0.
  EXPECT_EQ(m.nibbles, 0);
  EXPECT_EQ(LE_QUEUE_GetUIMessage(&m), 0);
}

TEST_F(Queue, CountIsRightAfterWrapAround) {
  ASSERT_EQ(LE_QUEUE_Create(&queue, 100), 1);
  // The two counters run independently, one for the next value posted and one for the next
  // expected, so a lost, repeated or reordered message shows as a mismatch at once.
  std::uint32_t next_post = 0, next_take = 0;
  LE_QUEUE_MessageRecord m;
  for (int i = 0; i < 90; ++i) ASSERT_EQ(Post(&queue, next_post++), 1);
  for (int i = 0; i < 80; ++i) {
    ASSERT_EQ(LE_QUEUE_GetMessage(&queue, &m), 1);
    ASSERT_EQ(m.a, next_take++);
  }
  EXPECT_EQ(LE_QUEUE_Count(&queue), 10);
  for (int i = 0; i < 60; ++i) ASSERT_EQ(Post(&queue, next_post++), 1);
  // Counting slots from 0, the 90 posts fill 0 to 89 and the 80 takes move the reader to 80. The
  // 60 further posts fill 90 to 99 and then 0 to 49, so the last written slot lies below the next
  // one to read. A plain difference of the indices would be negative here, yet the count has to be
  // 10 + 60 = 70.
  EXPECT_LT(queue.last_written, queue.next_read);  // the indices have wrapped
  EXPECT_EQ(LE_QUEUE_Count(&queue), 70);
  // Fill to capacity across the wrap: exactly 100 fit.
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Post(&queue, next_post++), 1);
  EXPECT_EQ(LE_QUEUE_Count(&queue), 100);
  EXPECT_EQ(Post(&queue, 9999), 0);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(LE_QUEUE_GetMessage(&queue, &m), 1);
    ASSERT_EQ(m.a, next_take++);
    // After take number i + 1 there are 99 - i left, so the count is checked on both sides of the
    // wrap and down to zero.
    EXPECT_EQ(LE_QUEUE_Count(&queue), 99 - i);
  }
  EXPECT_EQ(LE_QUEUE_GetMessage(&queue, &m), 0);
}

TEST_F(Queue, WideStringWithSizeZeroIsCopiedWithItsTerminator) {
  ASSERT_EQ(LE_QUEUE_Create(&queue, 4), 1);
  const char16_t text[] = u"Hello, board";
  ASSERT_EQ(Post(&queue, 1, text, 0), 1);
  LE_QUEUE_MessageRecord m;
  ASSERT_EQ(LE_QUEUE_GetMessage(&queue, &m), 1);
  ASSERT_NE(m.extra_data, nullptr);
  EXPECT_NE(m.extra_data, static_cast<const void*>(text));  // a copy
  // The size is in bytes and includes the terminator: 12 characters of 2 bytes plus 2 gives 26.
  EXPECT_EQ(m.extra_size, 12 * 2 + 2);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(m.extra_data)), std::u16string(text));
  EXPECT_EQ(std::memcmp(m.extra_data, text, sizeof text), 0);
  LE_QUEUE_FreeMessage(&m);
  // The empty string is just its terminator.
  ASSERT_EQ(Post(&queue, 2, u"", 0), 1);
  ASSERT_EQ(LE_QUEUE_GetMessage(&queue, &m), 1);
  EXPECT_EQ(m.extra_size, 2);
  EXPECT_EQ(static_cast<const char16_t*>(m.extra_data)[0], 0);
  LE_QUEUE_FreeMessage(&m);
}

TEST_F(Queue, ExplicitSizeCopiesExactlyThatManyBytes) {
  ASSERT_EQ(LE_QUEUE_Create(&queue, 4), 1);
  const unsigned char bytes[] = {1, 2, 3, 4, 5, 6, 7};
  // A non-zero size is taken as it stands: 3 of the 7 bytes are copied, with no search for a
  // terminator and none added.
  ASSERT_EQ(Post(&queue, 1, bytes, 3), 1);
  LE_QUEUE_MessageRecord m;
  ASSERT_EQ(LE_QUEUE_GetMessage(&queue, &m), 1);
  EXPECT_EQ(m.extra_size, 3);
  EXPECT_EQ(std::memcmp(m.extra_data, bytes, 3), 0);
  EXPECT_GE(LE_MEMORY_PoolSize(memory_misc_pool, m.extra_data), 3);
  LE_QUEUE_FreeMessage(&m);
  // A size without a pointer carries no extra data.
  ASSERT_EQ(Post(&queue, 2, nullptr, 10), 1);
  ASSERT_EQ(LE_QUEUE_GetMessage(&queue, &m), 1);
  EXPECT_EQ(m.extra_data, nullptr);
  EXPECT_EQ(m.extra_size, 0);
}

TEST_F(Queue, WideStringTooLongForTheSizeFieldIsRefused) {
  ASSERT_EQ(LE_QUEUE_Create(&queue, 4), 1);
  const std::size_t base = MiscBlocks();
  // The size travels in 16 bits. 32766 characters and a terminator make 65534 bytes, which fits;
  // one more character makes 65536, which would wrap to 0, so that post must be refused.
  std::u16string longest(32766, u'x');  // 65534 bytes: fits
  EXPECT_EQ(Post(&queue, 1, longest.c_str(), 0), 1);
  std::u16string too_long(32767, u'x');  // 65536 bytes: does not
  EXPECT_EQ(Post(&queue, 2, too_long.c_str(), 0), 0);
  EXPECT_EQ(LE_QUEUE_Count(&queue), 1);
  // Only the accepted string owns a block; the refused one has left none behind.
  EXPECT_EQ(MiscBlocks(), base + 1);
  LE_QUEUE_MessageRecord m;
  ASSERT_EQ(LE_QUEUE_GetMessage(&queue, &m), 1);
  EXPECT_EQ(m.extra_size, 65534);
  LE_QUEUE_FreeMessage(&m);
}

TEST_F(Queue, TakingTheLastMessageResetsTheEventAndAPostSignalsIt) {
  ASSERT_EQ(LE_QUEUE_Create(&queue, 3), 1);
  ASSERT_EQ(Post(&queue, 1), 1);
  EXPECT_TRUE(queue.not_empty_event->IsSet());
  ASSERT_EQ(Post(&queue, 2), 1);
  LE_QUEUE_MessageRecord m;
  ASSERT_EQ(LE_QUEUE_GetMessage(&queue, &m), 1);
  // One message is still waiting, so the event stays set. It follows whether the queue is empty,
  // and a take alone does not reset it.
  EXPECT_TRUE(queue.not_empty_event->IsSet());
  ASSERT_EQ(LE_QUEUE_GetMessage(&queue, &m), 1);
  EXPECT_FALSE(queue.not_empty_event->IsSet());
  EXPECT_EQ(queue.last_written, -1);
  ASSERT_EQ(Post(&queue, 3), 1);
  EXPECT_TRUE(queue.not_empty_event->IsSet());
}

TEST_F(Queue, FlushFreesEveryWaitingBlock) {
  ASSERT_EQ(LE_QUEUE_Create(&queue, 10), 1);
  const std::size_t base = MiscBlocks();
  // Wrap first so that the flush walks round the array.
  LE_QUEUE_MessageRecord m;
  for (int i = 0; i < 8; ++i) ASSERT_EQ(Post(&queue, i), 1);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(LE_QUEUE_GetMessage(&queue, &m), 1);
  for (int i = 0; i < 6; ++i) ASSERT_EQ(Post(&queue, i, u"abc", 0), 1);
  // Each of the six strings has its own copy, so the flush has six separate blocks to release.
  EXPECT_EQ(MiscBlocks(), base + 6);
  LE_QUEUE_Flush(&queue);
  EXPECT_EQ(MiscBlocks(), base);
  EXPECT_EQ(LE_QUEUE_Count(&queue), 0);
  EXPECT_FALSE(queue.not_empty_event->IsSet());
  EXPECT_EQ(LE_QUEUE_GetMessage(&queue, &m), 0);
  LE_QUEUE_Flush(&queue);  // empty: nothing to do
  // Posting again shows that a flush empties the queue without making it unusable, unlike Destroy.
  ASSERT_EQ(Post(&queue, 1), 1);
  EXPECT_EQ(LE_QUEUE_Count(&queue), 1);
}

TEST_F(Queue, DestroyFreesTheWaitingBlocksAndTheArray) {
  // Here the baseline is taken before Create, so the array itself counts as one block and the five
  // strings bring the total to base + 6.
  const std::size_t base = MiscBlocks();
  ASSERT_EQ(LE_QUEUE_Create(&queue, 10), 1);
  EXPECT_EQ(MiscBlocks(), base + 1);  // the record array
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Post(&queue, i, u"xyz", 0), 1);
  EXPECT_EQ(MiscBlocks(), base + 6);
  LE_QUEUE_Destroy(&queue);
  EXPECT_EQ(MiscBlocks(), base);
  // The cleared fields are what makes the record read as not created again, so the second Destroy
  // below finds nothing to do.
  EXPECT_EQ(queue.records, nullptr);
  EXPECT_EQ(queue.not_empty_event, nullptr);
  EXPECT_EQ(queue.lock, nullptr);
  LE_QUEUE_Destroy(&queue);  // a second time: nothing
}

TEST_F(Queue, UnusableQueuesDoNothing) {
  LE_QUEUE_QueueRecord never;  // not created
  LE_QUEUE_MessageRecord m;
  EXPECT_EQ(Post(&never, 1), 0);
  EXPECT_EQ(Post(nullptr, 1), 0);
  EXPECT_EQ(LE_QUEUE_GetMessage(&never, &m), 0);
  EXPECT_EQ(LE_QUEUE_GetMessage(nullptr, &m), 0);
  // The wait has to return 0 at once for a queue that was not created. Blocking here would hang
  // the test, as no one could post to it.
  EXPECT_EQ(LE_QUEUE_WaitForMessage(&never, &m), 0);
  EXPECT_EQ(LE_QUEUE_WaitForMessage(nullptr, &m), 0);
  EXPECT_EQ(LE_QUEUE_Count(&never), 0);
  EXPECT_EQ(LE_QUEUE_Count(nullptr), 0);
  LE_QUEUE_Flush(&never);
  LE_QUEUE_Flush(nullptr);
  LE_QUEUE_Destroy(&never);
  LE_QUEUE_Destroy(nullptr);
  LE_QUEUE_FreeMessage(nullptr);
  // Appending hands the block over even when the queue cannot take it.
  const std::size_t base = MiscBlocks();
  // The caller gives the block away in every case, so a refused append must free it and clear the
  // caller's pointer, or the block would have no owner.
  m.extra_data = LE_MEMORY_Alloc(16);
  m.extra_size = 16;
  EXPECT_EQ(LE_QUEUE_AppendMessage(&never, &m), 0);
  EXPECT_EQ(m.extra_data, nullptr);
  EXPECT_EQ(MiscBlocks(), base);
  m.extra_data = LE_MEMORY_Alloc(16);
  EXPECT_EQ(LE_QUEUE_AppendMessage(nullptr, &m), 0);
  EXPECT_EQ(MiscBlocks(), base);
  EXPECT_EQ(LE_QUEUE_AppendMessage(&never, nullptr), 0);
  // Posting with extra data to such a queue leaves no block behind.
  EXPECT_EQ(Post(&never, 1, u"text", 0), 0);
  EXPECT_EQ(MiscBlocks(), base);
}

TEST_F(Queue, AppendHandsTheBlockToTheQueue) {
  ASSERT_EQ(LE_QUEUE_Create(&queue, 2), 1);
  LE_QUEUE_MessageRecord built;
  built.type = UIMSG_ELEMENT_STARTED;
  built.a = 0x20849;
  built.extra_data = LE_MEMORY_Alloc(4);
  built.extra_size = 4;
  void* block = built.extra_data;
  ASSERT_EQ(LE_QUEUE_AppendMessage(&queue, &built), 1);
  EXPECT_EQ(built.extra_data, nullptr);  // ownership moved
  EXPECT_EQ(built.extra_size, 0);
  LE_QUEUE_MessageRecord m;
  ASSERT_EQ(LE_QUEUE_GetMessage(&queue, &m), 1);
  // The very same pointer comes out, which shows that Append moves the block, whereas PostMessage
  // makes a copy. It therefore has to be freed once only, by the taker.
  EXPECT_EQ(m.extra_data, block);
  EXPECT_EQ(m.extra_size, 4);
  EXPECT_EQ(m.a, 0x20849u);
  LE_QUEUE_FreeMessage(&m);
}

TEST_F(Queue, WaitIsReleasedByAPostFromAnotherThread) {
  ASSERT_EQ(LE_QUEUE_Create(&queue, 8), 1);
  auto waiter = std::async(std::launch::async, [this] {
    LE_QUEUE_MessageRecord m;
    const int result = LE_QUEUE_WaitForMessage(&queue, &m);
    return std::make_pair(result, m.a);
  });
  // Polls for up to about 10 seconds until the other thread is really blocked on the event.
  // Without this the post could come first, and the test would cover only the case where a message
  // is already there.
  for (int i = 0; i < 10000 && queue.not_empty_event->WaiterCount() == 0; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(waiter.wait_for(0ms), std::future_status::timeout);  // still waiting
  std::thread poster([this] { Post(&queue, 42); });
  poster.join();
  // The bounded wait turns a missed wake-up into a reported failure before the result is fetched.
  ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
  const auto [result, a] = waiter.get();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(a, 42u);
  EXPECT_EQ(LE_QUEUE_Count(&queue), 0);
}

TEST_F(Queue, WaitReturnsAtOnceWhenAMessageWaits) {
  ASSERT_EQ(LE_QUEUE_Create(&queue, 8), 1);
  ASSERT_EQ(Post(&queue, 7), 1);
  LE_QUEUE_MessageRecord m;
  EXPECT_EQ(LE_QUEUE_WaitForMessage(&queue, &m), 1);
  EXPECT_EQ(m.a, 7u);
}

TEST_F(Queue, ProducerAndWaitingConsumerExchangeMessagesInOrder) {
  // 16 slots for 10000 messages force the producer to reuse the slots many times, and let either
  // side run into a full or an empty queue.
  ASSERT_EQ(LE_QUEUE_Create(&queue, 16), 1);
  constexpr std::uint32_t kMessages = 10000;
  auto consumer = std::async(std::launch::async, [this] {
    LE_QUEUE_MessageRecord m;
    for (std::uint32_t i = 0; i < kMessages; ++i) {
      if (LE_QUEUE_WaitForMessage(&queue, &m) != 1) return false;
      // The value, the size and the copied bytes are all checked against i before the block is
      // released, as the comparison reads from it.
      const bool ok = m.a == i && m.extra_size == 4 && std::memcmp(m.extra_data, &i, 4) == 0;
      LE_QUEUE_FreeMessage(&m);
      if (!ok) return false;
    }
    return true;
  });
  // A refused post is repeated with the same i, so nothing is skipped and the order holds. The
  // copy made for a refused post must not remain, or every retry would lose a block.
  for (std::uint32_t i = 0; i < kMessages; ++i)
    while (Post(&queue, i, &i, 4) == 0) std::this_thread::yield();  // full: try again
  ASSERT_EQ(consumer.wait_for(60s), std::future_status::ready);
  EXPECT_TRUE(consumer.get());
  EXPECT_EQ(LE_QUEUE_Count(&queue), 0);
}

// Destroying a queue while a thread waits on it is not allowed; should it
// happen, the waiter is released with 0 rather than left on a dead event.
TEST_F(Queue, DestroyReleasesAWaiterWithZero) {
  ASSERT_EQ(LE_QUEUE_Create(&queue, 8), 1);
  // Destroy clears the queue's own event pointer, so the test keeps a copy to poll while the
  // waiter settles in.
  plat::Event* event = queue.not_empty_event;
  auto waiter = std::async(std::launch::async, [this] {
    LE_QUEUE_MessageRecord m;
    return LE_QUEUE_WaitForMessage(&queue, &m);
  });
  // The waiter must already be blocked when Destroy runs; otherwise it would merely find a
  // destroyed queue, which is another case.
  for (int i = 0; i < 10000 && event->WaiterCount() == 0; ++i) std::this_thread::sleep_for(1ms);
  LE_QUEUE_Destroy(&queue);
  ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(waiter.get(), 0);
}

}  // namespace
