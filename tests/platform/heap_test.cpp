// Private heaps: sizes, counts, foreign blocks, limits, free-all, threads.
#include "platform/heap.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// HeapSize reports the rounded size, not the one asked for: 17 becomes 32 and 1000 becomes 1008.
// Asking for 0 bytes still yields a block of its own, with size 0, that has to be freed.
TEST(Heap, PlatformSizeIsRoundedUpTo16) {
  plat::Heap heap = plat::HeapCreate(0, 0);
  ASSERT_NE(heap, nullptr);
  struct Case {
    std::size_t asked, platform;
  } cases[] = {{0, 0}, {1, 16}, {10, 16}, {16, 16}, {17, 32}, {1000, 1008}, {4096, 4096}};
  for (const Case& c : cases) {
    void* block = plat::HeapAlloc(heap, c.asked);
    ASSERT_NE(block, nullptr) << c.asked;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << c.asked;
    EXPECT_EQ(plat::HeapSize(heap, block), c.platform) << c.asked;
    EXPECT_TRUE(plat::HeapFree(heap, block));
  }
  plat::HeapDestroy(heap);
}

// The byte count adds up rounded sizes, so 10 + 100 + 32 asked for count as 16 + 112 + 32 = 160,
// and freeing the middle block leaves 48.
TEST(Heap, CountsFollowAllocAndFree) {
  plat::Heap heap = plat::HeapCreate(1 << 20, 0);
  EXPECT_EQ(plat::HeapBytes(heap), 0u);
  EXPECT_EQ(plat::HeapBlockCount(heap), 0u);
  void* a = plat::HeapAlloc(heap, 10);   // 16
  void* b = plat::HeapAlloc(heap, 100);  // 112
  void* c = plat::HeapAlloc(heap, 32);   // 32
  EXPECT_EQ(plat::HeapBlockCount(heap), 3u);
  EXPECT_EQ(plat::HeapBytes(heap), 160u);
  EXPECT_TRUE(plat::HeapFree(heap, b));  // from the middle of the list
  EXPECT_EQ(plat::HeapBlockCount(heap), 2u);
  EXPECT_EQ(plat::HeapBytes(heap), 48u);
  EXPECT_TRUE(plat::HeapFree(heap, c));
  EXPECT_TRUE(plat::HeapFree(heap, a));
  EXPECT_EQ(plat::HeapBlockCount(heap), 0u);
  EXPECT_EQ(plat::HeapBytes(heap), 0u);
  plat::HeapDestroy(heap);
}

// A block belongs to the heap that allocated it. Another heap must refuse it without touching the
// block or either heap's counts, which is why the owner can still measure and free it afterwards.
TEST(Heap, NullAndForeignBlocksAreRefused) {
  plat::Heap one = plat::HeapCreate(0, 0);
  plat::Heap two = plat::HeapCreate(0, 0);
  void* block = plat::HeapAlloc(one, 24);
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(plat::HeapFree(one, nullptr));
  EXPECT_FALSE(plat::HeapFree(two, block));
  EXPECT_EQ(plat::HeapSize(one, nullptr), plat::kBadSize);
  EXPECT_EQ(plat::HeapSize(two, block), plat::kBadSize);
  EXPECT_EQ(plat::HeapReAlloc(two, block, 100), nullptr);
  EXPECT_EQ(plat::HeapBlockCount(one), 1u);
  EXPECT_EQ(plat::HeapBlockCount(two), 0u);
  EXPECT_EQ(plat::HeapSize(one, block), 32u);
  EXPECT_TRUE(plat::HeapFree(one, block));
  // Null heaps do nothing.
  EXPECT_EQ(plat::HeapAlloc(nullptr, 10), nullptr);
  EXPECT_FALSE(plat::HeapFree(nullptr, nullptr));
  EXPECT_EQ(plat::HeapBytes(nullptr), 0u);
  plat::HeapDestroy(nullptr);
  plat::HeapDestroy(one);
  plat::HeapDestroy(two);
}

// A resize replaces the block's share of the byte count and leaves the block count alone. The
// second, 8-byte block stays allocated throughout to show that its 16 bytes are still counted.
TEST(Heap, ReAllocKeepsContentsAndCounts) {
  plat::Heap heap = plat::HeapCreate(0, 0);
  auto* block = static_cast<unsigned char*>(plat::HeapAlloc(heap, 20));
  void* other = plat::HeapAlloc(heap, 8);
  for (int i = 0; i < 20; ++i) block[i] = static_cast<unsigned char>(i * 7);
  auto* grown = static_cast<unsigned char*>(plat::HeapReAlloc(heap, block, 5000));
  ASSERT_NE(grown, nullptr);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(grown[i], static_cast<unsigned char>(i * 7));
  EXPECT_EQ(plat::HeapSize(heap, grown), 5008u);
  EXPECT_EQ(plat::HeapBlockCount(heap), 2u);
  EXPECT_EQ(plat::HeapBytes(heap), 5008u + 16u);
  auto* shrunk = static_cast<unsigned char*>(plat::HeapReAlloc(heap, grown, 4));
  ASSERT_NE(shrunk, nullptr);
  // Byte 3 was written as 3 * 7 = 21 and has to survive both the growth and the cut to 4 bytes.
  EXPECT_EQ(shrunk[3], 21);
  EXPECT_EQ(plat::HeapBytes(heap), 32u);
  // A null block is a fresh allocation.
  void* fresh = plat::HeapReAlloc(heap, nullptr, 40);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(plat::HeapBlockCount(heap), 3u);
  EXPECT_TRUE(plat::HeapFree(heap, shrunk));
  EXPECT_TRUE(plat::HeapFree(heap, other));
  EXPECT_TRUE(plat::HeapFree(heap, fresh));
  plat::HeapDestroy(heap);
}

// The limit applies to the sum of rounded sizes, and reaching it exactly is allowed.
TEST(Heap, MaximumSizeLimitsTheHeap) {
  plat::Heap heap = plat::HeapCreate(64, 64);
  void* a = plat::HeapAlloc(heap, 40);  // 48
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(plat::HeapAlloc(heap, 17), nullptr);  // 48 + 32 > 64
  void* b = plat::HeapAlloc(heap, 16);            // exactly 64
  ASSERT_NE(b, nullptr);
  // With b still allocated this would need 64 + 16 = 80 bytes.
  EXPECT_EQ(plat::HeapReAlloc(heap, a, 64), nullptr);  // the old block stays valid
  EXPECT_EQ(plat::HeapSize(heap, a), 48u);
  EXPECT_TRUE(plat::HeapFree(heap, b));
  // Fits now that b is gone, but only because the 48 bytes of the old block are not counted on top
  // of the new 64.
  void* c = plat::HeapReAlloc(heap, a, 64);
  EXPECT_NE(c, nullptr);
  EXPECT_EQ(plat::HeapBytes(heap), 64u);
  plat::HeapDestroy(heap);
}

// Destroying a heap frees every block still in it: the process's allocator
// gets the memory back. Blocks are above glibc's tcache sizes, whose cached
// chunks mallinfo2 would count as in use.
TEST(Heap, DestroyFreesEveryBlock) {
  std::vector<void*> blocks;
  // Reserved before the first measurement, so that growth of this vector is not mistaken for heap
  // memory.
  blocks.reserve(2000);
  const std::size_t before = mallinfo2().uordblks;
  plat::Heap heap = plat::HeapCreate(0, 0);
  for (int i = 0; i < 2000; ++i) {
    void* block = plat::HeapAlloc(heap, 1500 + (i % 7) * 100);  // above the tcache sizes
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 500);
    blocks.push_back(block);
  }
  // Free some so that the list has holes, realloc others so that they move.
  for (int i = 0; i < 2000; i += 3) ASSERT_TRUE(plat::HeapFree(heap, blocks[i]));
  // The new addresses are dropped on purpose: from here on only the heap itself knows these
  // blocks, and only HeapDestroy can free them. Entries of blocks that moved are stale and must
  // not be used.
  for (int i = 1; i < 2000; i += 3) ASSERT_NE(plat::HeapReAlloc(heap, blocks[i], 3000), nullptr);
  // Every third index from 0 to 1998 was freed, 667 blocks in all. The resized ones still count
  // once each.
  EXPECT_EQ(plat::HeapBlockCount(heap), 2000u - 667u);
  const std::size_t full = mallinfo2().uordblks;
  plat::HeapDestroy(heap);
  const std::size_t after = mallinfo2().uordblks;
  // Under a sanitizer the allocator does not report through mallinfo2 (its
  // leak checker then catches a block that HeapDestroy left behind).
  if (full < before + 1000000) GTEST_SKIP() << "mallinfo2 does not see this allocator";
  // Allows a few KB for small allocations made in between, far less than the blocks would leave
  // behind.
  EXPECT_LT(after, before + 4096) << "before " << before << " after " << after;
}

// Four threads share one heap, each freeing every third block at once and the other 3334 at the
// end. An update lost between threads would leave the final counts off zero.
TEST(Heap, SafeFromSeveralThreads) {
  plat::Heap heap = plat::HeapCreate(0, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([heap, t] {
      std::vector<void*> mine;
      for (int i = 0; i < 5000; ++i) {
        mine.push_back(plat::HeapAlloc(heap, static_cast<std::size_t>(8 + (i + t) % 64)));
        if (i % 3 == 2) {
          plat::HeapFree(heap, mine.back());
          mine.pop_back();
        }
      }
      for (void* block : mine) plat::HeapFree(heap, block);
    });
  }
  // The counts are final only once all threads have ended, and the heap must outlive their last
  // call.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(plat::HeapBlockCount(heap), 0u);
  EXPECT_EQ(plat::HeapBytes(heap), 0u);
  plat::HeapDestroy(heap);
}

}  // namespace
