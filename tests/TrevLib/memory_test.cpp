// MEMORY: the three heaps, the data byte count, the pool table
// and the ring of touched pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "TrevLib/L_Memory.h"
#include "platform/heap.h"

namespace {

// Drives the heap layer through a fixture that builds the memory system before a test and removes
// it afterwards, so block counts and the data byte count start from zero. Allocations made through
// the module's calls are checked against the platform's own heap queries, which catches a block
// that went to the wrong heap or a count that drifted. The pool pointers are shared globals that
// go null when their heap is destroyed, and several tests lean on that. The last group follows the
// ring of touched pages, which is cleared separately in the set-up.
class Memory : public ::testing::Test {
 protected:
  void SetUp() override {
    LI_MEMORY_InitSystem();
    // The ring tests assert exact slots and start from index 0, so entries left by an earlier test
    // would shift every expected position.
    LE_MEMORY_ForgetTouchedPages();
  }
  // This also runs after tests that have destroyed one of the pools themselves, so removal has to
  // cope with a pool pointer that is already null.
  void TearDown() override { LI_MEMORY_RemoveSystem(); }
};

TEST_F(Memory, InitMakesThreeDistinctHeaps) {
  ASSERT_NE(memory_general_pool, nullptr);
  ASSERT_NE(memory_data_pool, nullptr);
  ASSERT_NE(memory_misc_pool, nullptr);
  EXPECT_NE(memory_general_pool, memory_data_pool);
  EXPECT_NE(memory_data_pool, memory_misc_pool);
  // All three pairs are compared, because two heaps that both differ from the data heap could
  // still be the same one.
  EXPECT_NE(memory_general_pool, memory_misc_pool);
  EXPECT_EQ(LE_MEMORY_DataBytesUsed(), 0);
}

TEST_F(Memory, FourthPoolIsNull) {
  // The three usual heaps fill the table.
  EXPECT_EQ(LI_MEMORY_CreatePool(4096, 0), nullptr);
  // Destroying one frees its entry for reuse.
  LI_MEMORY_DestroyPool(memory_general_pool);
  EXPECT_EQ(memory_general_pool, nullptr);
  plat::Heap again = LI_MEMORY_CreatePool(4096, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(LI_MEMORY_CreatePool(4096, 0), nullptr);
  // A heap that is not in the table is left alone.
  plat::Heap outside = plat::HeapCreate(0, 0);
  // The block is a witness: if DestroyPool acted on a heap outside its table, the count of 1
  // checked below would be gone.
  void* block = plat::HeapAlloc(outside, 8);
  LI_MEMORY_DestroyPool(outside);
  EXPECT_EQ(plat::HeapBlockCount(outside), 1u);
  // A heap made directly through the platform is not in the pool table, so the test has to destroy
  // it the same way.
  plat::HeapDestroy(outside);
  (void)block;
  LI_MEMORY_DestroyPool(nullptr);
}

TEST_F(Memory, FreeOfNullDoesNothing) {
  void* block = LE_MEMORY_Alloc(10);
  ASSERT_NE(block, nullptr);
  // The count is taken while one block is live, so a null free that released something would show
  // as a drop from 1 to 0.
  const std::size_t blocks = plat::HeapBlockCount(memory_misc_pool);
  LE_MEMORY_Free(nullptr);
  LE_MEMORY_GeneralFree(nullptr);
  EXPECT_EQ(LE_MEMORY_PoolFree(memory_misc_pool, nullptr), 0);
  // A size query that cannot be answered gives -1, which keeps it apart from a real size of zero.
  EXPECT_EQ(LE_MEMORY_PoolSize(memory_misc_pool, nullptr), -1);
  EXPECT_EQ(plat::HeapBlockCount(memory_misc_pool), blocks);
  EXPECT_NE(LE_MEMORY_PoolFree(memory_misc_pool, block), 0);
  EXPECT_EQ(plat::HeapBlockCount(memory_misc_pool), blocks - 1);
}

TEST_F(Memory, EachHeapServesItsFunctions) {
  void* general = LE_MEMORY_GeneralAlloc(100);
  void* misc = LE_MEMORY_Alloc(100);
  void* data = LE_MEMORY_DataAlloc(100);
  // One block in each heap proves the routing: two functions sharing a heap would give counts of 2
  // and 0 instead.
  EXPECT_EQ(plat::HeapBlockCount(memory_general_pool), 1u);
  EXPECT_EQ(plat::HeapBlockCount(memory_misc_pool), 1u);
  EXPECT_EQ(plat::HeapBlockCount(memory_data_pool), 1u);
  EXPECT_GE(LE_MEMORY_PoolSize(memory_general_pool, general), 100);
  EXPECT_EQ(LE_MEMORY_PoolSize(memory_misc_pool, general), -1);  // not a misc block
  LE_MEMORY_GeneralFree(general);
  LE_MEMORY_Free(misc);
  EXPECT_NE(LE_MEMORY_DataFree(data), 0);
  EXPECT_EQ(plat::HeapBlockCount(memory_general_pool), 0u);
  EXPECT_EQ(plat::HeapBlockCount(memory_misc_pool), 0u);
  EXPECT_EQ(plat::HeapBlockCount(memory_data_pool), 0u);
}

TEST_F(Memory, ReallocKeepsContents) {
  auto* block = static_cast<char*>(LE_MEMORY_Alloc(6));
  std::memcpy(block, "hello", 6);
  // After a successful realloc only the new pointer may be used. The final count of 0 shows that
  // freeing it is enough and that the old 6-byte block was not left behind.
  auto* bigger = static_cast<char*>(LE_MEMORY_Realloc(block, 10000));
  ASSERT_NE(bigger, nullptr);
  EXPECT_STREQ(bigger, "hello");
  EXPECT_GE(LE_MEMORY_PoolSize(memory_misc_pool, bigger), 10000);
  LE_MEMORY_Free(bigger);
  EXPECT_EQ(plat::HeapBlockCount(memory_misc_pool), 0u);
}

// The data heap's count grows by the platform's size of each block.
TEST_F(Memory, DataByteCount) {
  // The counted sizes are the requests rounded up to a multiple of 16: 1 gives 16, 17 gives 32,
  // 1000 gives 63 * 16 = 1008, and 65536 is already a multiple and stays as it is.
  struct Case {
    std::size_t asked;
    std::int32_t counted;
  } cases[] = {{1, 16}, {10, 16}, {16, 16}, {17, 32}, {1000, 1008}, {65536, 65536}};
  std::int32_t total = 0;
  void* blocks[6];
  int i = 0;
  for (const Case& c : cases) {
    blocks[i] = LE_MEMORY_DataAlloc(c.asked);
    ASSERT_NE(blocks[i], nullptr);
    const std::int32_t size = LE_MEMORY_PoolSize(memory_data_pool, blocks[i]);
    EXPECT_GE(size, static_cast<std::int32_t>(c.asked));
    EXPECT_EQ(size, c.counted);
    // The running totals are 16, 32, 48, 80, 1088 and 66624, so a count kept from the requested
    // sizes would fail on the first block.
    total += size;
    EXPECT_EQ(LE_MEMORY_DataBytesUsed(), total) << c.asked;
    ++i;
  }
  EXPECT_EQ(LE_MEMORY_DataBytesUsed(), static_cast<std::int32_t>(plat::HeapBytes(memory_data_pool)));
  // A null block: result 0, count unchanged.
  EXPECT_EQ(LE_MEMORY_DataFree(nullptr), 0);
  EXPECT_EQ(LE_MEMORY_DataBytesUsed(), total);
  // A block of another heap is not counted off.
  void* misc = LE_MEMORY_Alloc(10);
  EXPECT_EQ(LE_MEMORY_DataFree(misc), 0);
  EXPECT_EQ(LE_MEMORY_DataBytesUsed(), total);
  LE_MEMORY_Free(misc);
  for (int k = 0; k < 6; ++k) {
    // The size has to be read before the block is freed, since afterwards the pointer no longer
    // names a block that can be measured.
    total -= LE_MEMORY_PoolSize(memory_data_pool, blocks[k]);
    EXPECT_NE(LE_MEMORY_DataFree(blocks[k]), 0);
    EXPECT_EQ(LE_MEMORY_DataBytesUsed(), total);
  }
  EXPECT_EQ(LE_MEMORY_DataBytesUsed(), 0);
}

TEST_F(Memory, AfterDataAlloc10TheCountGrowsByThePlatformSize) {
  // A live block makes the starting count non-zero, so the test measures a difference: 300 is
  // counted as 304, and the request for 10 then takes it to 320.
  void* keep = LE_MEMORY_DataAlloc(300);
  const std::int32_t before = LE_MEMORY_DataBytesUsed();
  void* block = LE_MEMORY_DataAlloc(10);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(LE_MEMORY_DataBytesUsed() - before, LE_MEMORY_PoolSize(memory_data_pool, block));
  EXPECT_GE(LE_MEMORY_DataBytesUsed() - before, 10);
  LE_MEMORY_DataFree(block);
  EXPECT_EQ(LE_MEMORY_DataBytesUsed(), before);
  LE_MEMORY_DataFree(keep);
}

// Destroying a pool frees every block in it; shut-down destroys every pool.
TEST_F(Memory, DestroyPoolFreesEveryBlock) {
  for (int i = 0; i < 50; ++i) {
    LE_MEMORY_Alloc(32);
    LE_MEMORY_DataAlloc(64);
    LE_MEMORY_GeneralAlloc(128);
  }
  EXPECT_EQ(plat::HeapBlockCount(memory_misc_pool), 50u);
  EXPECT_EQ(plat::HeapBlockCount(memory_data_pool), 50u);
  EXPECT_EQ(plat::HeapBlockCount(memory_general_pool), 50u);
  // 128 and 64 are multiples of 16, so no rounding enters the sums: 6400 bytes here and 3200 in
  // the data heap.
  EXPECT_EQ(plat::HeapBytes(memory_general_pool), 50u * 128u);
  EXPECT_EQ(LE_MEMORY_DataBytesUsed(), 50 * 64);
  LI_MEMORY_DestroyPool(memory_misc_pool);
  EXPECT_EQ(memory_misc_pool, nullptr);
  EXPECT_EQ(LE_MEMORY_Alloc(10), nullptr);  // no misc heap any more
  LE_MEMORY_Free(nullptr);
  // The system is removed with the misc heap already gone, then set up again, which shows that the
  // data count restarts at 0 and does not keep the 3200 bytes of the destroyed heap.
  LI_MEMORY_RemoveSystem();
  EXPECT_EQ(memory_general_pool, nullptr);
  EXPECT_EQ(memory_data_pool, nullptr);
  LI_MEMORY_InitSystem();
  EXPECT_EQ(plat::HeapBlockCount(memory_misc_pool), 0u);
  EXPECT_EQ(LE_MEMORY_DataBytesUsed(), 0);
}

// --- the touched-page ring ---

alignas(4096) std::uint8_t touch_area[8 * 4096];

// Copies the ring into a vector, so that a snapshot can be compared with the ring after later
// touches. The index of the current entry comes back through the parameter.
std::vector<const void*> Ring(int* index) {
  const void* const* pages = LE_MEMORY_TouchedPages(index);
  return std::vector<const void*>(pages, pages + LE_MEMORY_TOUCH_RING_SIZE);
}

TEST_F(Memory, TouchSamePageTwiceLeavesTheRingUnchanged) {
  const std::uint8_t* a = touch_area;
  LI_MEMORY_TouchPage(a + 100);
  int index = -1;
  std::vector<const void*> after_first = Ring(&index);
  // A touch advances the index before it stores, so the first entry lands in slot 1 and slot 0 is
  // filled only after a wrap.
  EXPECT_EQ(index, 1);
  EXPECT_EQ(after_first[1], a + 100);
  LI_MEMORY_TouchPage(a + 4000);  // same page
  int index2 = -1;
  // Comparing whole snapshots also shows that slot 1 keeps a + 100 and is not replaced by the
  // newer address a + 4000 in that page.
  EXPECT_EQ(Ring(&index2), after_first);
  EXPECT_EQ(index2, 1);
  LI_MEMORY_TouchPage(a + 4096);  // next page
  EXPECT_EQ(Ring(&index2)[2], a + 4096);
  EXPECT_EQ(index2, 2);
}

TEST_F(Memory, TouchBlockTouchesTheLastByteFirstThenEveryPage) {
  const std::uint8_t* a = touch_area;
  LE_MEMORY_TouchBlock(a, 10000);  // (10000 + 4095) / 4096 = 3 pages
  int index = -1;
  std::vector<const void*> ring = Ring(&index);
  EXPECT_EQ(index, 4);
  EXPECT_EQ(ring[0], nullptr);
  EXPECT_EQ(ring[1], a + 9999);
  EXPECT_EQ(ring[2], a);
  EXPECT_EQ(ring[3], a + 4096);
  EXPECT_EQ(ring[4], a + 8192);  // page of a + 9999, but not the current entry
  EXPECT_EQ(ring[5], nullptr);
}

TEST_F(Memory, TouchBlockOfOnePageAndNothingForEmptyBlocks) {
  const std::uint8_t* a = touch_area + 8192;
  LE_MEMORY_TouchBlock(nullptr, 100);
  LE_MEMORY_TouchBlock(a, 0);
  LE_MEMORY_TouchBlock(a, -5);
  int index = -1;
  // Null, zero and negative sizes must all leave the ring as the set-up cleared it, with no entry
  // and no index step.
  EXPECT_EQ(Ring(&index), std::vector<const void*>(LE_MEMORY_TOUCH_RING_SIZE, nullptr));
  EXPECT_EQ(index, 0);
  LE_MEMORY_TouchBlock(a, 1);  // last byte = a, then a again: same page
  std::vector<const void*> ring = Ring(&index);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(ring[1], a);
  EXPECT_EQ(ring[2], nullptr);
}

TEST_F(Memory, TouchRingWrapsAfter18Pages) {
  const std::uint8_t* a = touch_area;
  // Alternate between two pages so that every touch is a new entry.
  for (int i = 0; i < 20; ++i) LI_MEMORY_TouchPage(a + (i % 2) * 4096 + i);
  int index = -1;
  std::vector<const void*> ring = Ring(&index);
  // Touch i goes to slot (i + 1) % 18, so touch 16 fills slot 17, touch 17 wraps to slot 0 and
  // touch 19 ends in slot 2. Adding i to the address makes each entry recognisable.
  EXPECT_EQ(index, 20 % LE_MEMORY_TOUCH_RING_SIZE);  // 1..17, 0, 1, 2
  EXPECT_EQ(ring[0], a + (17 % 2) * 4096 + 17);
  EXPECT_EQ(ring[1], a + (18 % 2) * 4096 + 18);
  EXPECT_EQ(ring[2], a + (19 % 2) * 4096 + 19);
  // Slot 3 still holds touch 2, the oldest survivor, because touches 0 and 1 were overwritten by
  // touches 18 and 19.
  EXPECT_EQ(ring[3], a + (2 % 2) * 4096 + 2);
  LE_MEMORY_ForgetTouchedPages();
  EXPECT_EQ(Ring(&index), std::vector<const void*>(LE_MEMORY_TOUCH_RING_SIZE, nullptr));
  EXPECT_EQ(index, 0);
}

}  // namespace
