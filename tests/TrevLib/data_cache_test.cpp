// The data cache: the budget, least-recently-used eviction, locks, run-time
// memory items, index tables and the load and unload hooks.
#include <algorithm>
#include <cstring>
#include <list>
#include <set>

#include "data_fixture.h"

namespace {

using datawriter::Bytes;
using datawriter::Item;

// Items are named by group and item number together. The external-item tests write item 0 of group
// 2 as 0x20000, so the group number sits above the low 16 bits.
constexpr std::uint16_t kGroup = 3;
constexpr LE_DATA_DataId Id(std::uint32_t item) { return LE_DATA_IdFromGroupItem(kGroup, item); }

// Compares node addresses along the forward links. An id without a node gives false, because the
// walk ends before it could meet a null.
bool InLRU(LE_DATA_DataId id) {
  const LE_DATA_NodeRecord* node = LI_DATA_NodeOf(id);
  for (const LE_DATA_NodeRecord* n = data_lru_head; n; n = n->next)
    if (n == node) return true;
  return false;
}

// The list runs both ways, and holds exactly the loaded, unlocked items that
// have a source to come back from.
void ExpectListConsistent() {
  // The ASSERTs below return from this helper alone, so a caller that loops has to check
  // HasFatalFailure itself.
  std::size_t listed = 0;
  const LE_DATA_NodeRecord* previous = nullptr;
  for (const LE_DATA_NodeRecord* n = data_lru_head; n; previous = n, n = n->next) {
    ASSERT_EQ(n->previous, previous);
    ASSERT_NE(n->data, nullptr);
    ASSERT_EQ(n->lock_count, 0);
    ASSERT_NE(n->source, data_memory_source);
    // Bounds the walk, so links that ran in a circle would end in a failure and not in a hang.
    ASSERT_LT(++listed, 100000u);
  }
  // With an empty list previous is still null here, so the tail must be null whenever the head is.
  ASSERT_EQ(data_lru_tail, previous);
  std::size_t evictable = 0;
  // The walk says nothing about nodes that were left off the list. Counting the evictable ones in
  // every group and comparing the totals does. A closed group has null nodes and is skipped.
  for (const LE_DATA_GroupRecord& g : data_groups)
    for (std::uint32_t i = 0; g.nodes && i < g.count; ++i) {
      const LE_DATA_NodeRecord& n = g.nodes[i];
      if (n.source && n.data && n.lock_count == 0 && n.source != data_memory_source) ++evictable;
    }
  EXPECT_EQ(listed, evictable);
}

class DataCacheTest : public DataTest {
 protected:
  // count items of size bytes each, item i filled with the byte i.
  void OpenUniform(int count, std::size_t size) {
    std::vector<Item> items;
    for (int i = 0; i < count; ++i) items.push_back(Item{12, Bytes(size, static_cast<std::uint8_t>(i))});
    // No extra nodes are asked for, so the group has exactly count nodes and Id(count) is the
    // first number out of range.
    ASSERT_TRUE(LE_DATA_InitDatafile(Write("u.dat", items).c_str(), kGroup, 0, nullptr));
  }
};

TEST_F(DataCacheTest, FarMoreThanTheBudgetStaysWithinItEvictingLeastRecentlyUsedFirst) {
  constexpr int kItems = 96;
  // 30 * 1048576 is 31457280, the budget that the fixture's TearDown puts back after each test.
  constexpr std::size_t kMegabyte = 1 << 20;  // 30 of them fill the budget exactly
  OpenUniform(kItems, kMegabyte);
  // A second, simple cache run beside the real one. After each step both must hold the same items,
  // which checks the order of eviction as well as the total.
  std::list<int> model;  // most recently used first
  auto use = [&](int i) {
    // Removing first keeps an item from being listed twice; for an item not in the model it does
    // nothing.
    model.remove(i);
    model.push_front(i);
    if (model.size() > 30) model.pop_back();
    const auto* p = static_cast<const std::uint8_t*>(LE_DATA_Use(Id(i)));
    ASSERT_NE(p, nullptr);
    // The last byte of the block shows that the load filled it to its end.
    EXPECT_EQ(p[kMegabyte - 1], static_cast<std::uint8_t>(i));
  };
  // Two rounds over 96 items with room for 30, so in the second round the items come back after
  // having been evicted. Item 0 is used every fifth step and stays: at step 30 the 31st item comes
  // in, and item 1 goes because item 0 was last used at step 25.
  for (int step = 0; step < 2 * kItems; ++step) {
    use(step % kItems);
    if (step % 5 == 0) use(0);  // a favourite stays
    ASSERT_LE(LE_MEMORY_DataBytesUsed(), static_cast<std::int32_t>(data_memory_budget));
    std::set<int> loaded;
    // The probe relies on LE_DATA_GetPointer neither loading an item nor moving it in the list;
    // otherwise looking would change what is being measured.
    for (int i = 0; i < kItems; ++i)
      if (LE_DATA_GetPointer(Id(i))) loaded.insert(i);
    ASSERT_EQ(loaded, std::set<int>(model.begin(), model.end())) << "step " << step;
  }
  ExpectListConsistent();
}

TEST_F(DataCacheTest, LockedItemsAreNeverEvicted) {
  // Three items of 304 bytes make 912. The fourth brings that to 1312, over 1024, and dropping one
  // item of 304 gives 1008, which fits again.
  data_memory_budget = 1024;
  std::vector<Item> items = {Item{12, Bytes(304, 0)}, Item{12, Bytes(304, 1)}, Item{12, Bytes(304, 2)},
                             Item{12, Bytes(400, 3)}};
  ASSERT_TRUE(LE_DATA_InitDatafile(Write("l.dat", items).c_str(), kGroup, 0, nullptr));
  // One letter for each loaded item and a dash for each absent one, so "-BCD" means that only item
  // 0 is out.
  auto loaded = [] {
    std::string s;
    for (std::uint32_t i = 0; i < 4; ++i) s += LE_DATA_GetPointer(Id(i)) ? char('A' + i) : '-';
    return s;
  };
  for (std::uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(LE_DATA_Load(Id(i)));
  EXPECT_EQ(loaded(), "ABC-");
  ASSERT_TRUE(LE_DATA_Load(Id(3)));  // the tail goes, and no more
  EXPECT_EQ(loaded(), "-BCD");
  // The lock takes B off the list, which leaves C at the tail although B was loaded before it.
  EXPECT_EQ(LE_DATA_Lock(Id(1)), 1);
  ASSERT_TRUE(LE_DATA_Load(Id(0)));  // B is locked: C, the least recent unlocked, goes
  EXPECT_EQ(loaded(), "AB-D");
  EXPECT_EQ(LE_DATA_Lock(Id(0)), 1);
  EXPECT_EQ(LE_DATA_Lock(Id(3)), 1);
  // A, B and D are locked and hold 1008 bytes, so nothing can be evicted. The budget is a target
  // and not a hard limit: the load goes ahead and the total becomes 1312.
  ASSERT_TRUE(LE_DATA_Load(Id(2))) << "with everything locked the load still succeeds";
  EXPECT_EQ(loaded(), "ABCD");
  EXPECT_GT(LE_MEMORY_DataBytesUsed(), 1024);
  ExpectListConsistent();
}

TEST_F(DataCacheTest, LockCountsAndTheirPlaceInTheList) {
  OpenUniform(2, 64);
  const LE_DATA_DataId a = Id(0);
  EXPECT_EQ(LE_DATA_Unlock(a), 0) << "not loaded";
  // Locking loads the item if need be. Lock and Unlock both return the count after the call, so 0
  // from Unlock can mean either that the item was not loaded or that it is now free.
  EXPECT_EQ(LE_DATA_Lock(a), 1);
  EXPECT_EQ(LE_DATA_Lock(a), 2);
  EXPECT_EQ(LE_DATA_Unlock(a), 1);
  EXPECT_EQ(LE_DATA_GetLockCount(a), 1);
  EXPECT_FALSE(InLRU(a));
  // A second item in the list gives the next check a meaning: the unlocked item has to go in front
  // of it.
  ASSERT_TRUE(LE_DATA_Load(Id(1)));
  EXPECT_EQ(LE_DATA_Unlock(a), 0);
  EXPECT_EQ(data_lru_head, LI_DATA_NodeOf(a)) << "unlocked last: most recent";
  EXPECT_EQ(LE_DATA_Unlock(a), 0);
  EXPECT_EQ(LE_DATA_Unload(a), 1);
  EXPECT_EQ(LE_DATA_GetPointer(a), nullptr);
  // The item was just unloaded, so this lock has to bring it back from the file.
  EXPECT_EQ(LE_DATA_Lock(a), 1);
  EXPECT_EQ(LE_DATA_Unload(a), 0) << "a locked item stays";
  // One call drops the single lock and unloads the item, where the plain unload above was refused.
  EXPECT_EQ(LE_DATA_UnlockAndUnload(a), 1);
  EXPECT_EQ(LE_DATA_GetPointer(a), nullptr);
  ExpectListConsistent();
}

TEST_F(DataCacheTest, TheListStaysConsistentUnderAnyMixOfOperations) {
  // The eight file items of 512 bytes fill 4096 exactly, so with the memory item there as well the
  // budget is exceeded and evictions mix with the explicit calls.
  data_memory_budget = 4096;
  OpenUniform(8, 512);
  const LE_DATA_DataId memory = LE_DATA_CreateMemoryItem(512, LE_DATA_DataNative, LE_DATA_GROUP_MEMORY);
  ASSERT_NE(memory, LED_EI);
  // A fixed seed makes each run take the same steps, so a failure can be repeated.
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 214013 + 2531011;
    return ((seed >> 16) & 0x7FFF) % n;
  };
  for (int step = 0; step < 2000; ++step) {
    // About one step in nine goes to the memory item, the rest to the eight file items.
    const LE_DATA_DataId id = next(9) == 8 ? memory : Id(next(8));
    switch (next(6)) {
      case 0:
        LE_DATA_Use(id);
        break;
      case 1:
        LE_DATA_Lock(id);
        break;
      case 2:
        LE_DATA_Unlock(id);
        break;
      case 3:
        // No file holds the bytes of the memory item, so the two unloading calls pass it by and
        // its id stays usable to the last step.
        if (id != memory) LE_DATA_Unload(id);
        break;
      case 4:
        if (id != memory) LE_DATA_UnlockAndUnload(id);
        break;
      case 5:
        LE_DATA_UnloadAllUnlocked();
        break;
    }
    ExpectListConsistent();
    // Stops at the first step that breaks the list, since a fatal failure inside the helper does
    // not end this test.
    if (HasFatalFailure()) return;
  }
}

TEST_F(DataCacheTest, UnlockedMemoryItemsKeepTheirContents) {
  // Beside the 256 bytes of the memory item there is room for one block of 1024 but not two
  // (2304), so nearly every load below has to evict.
  data_memory_budget = 2048;
  OpenUniform(10, 1024);
  const LE_DATA_DataId m = LE_DATA_CreateMemoryItem(256, LE_DATA_DataNative, LE_DATA_GROUP_MEMORY);
  ASSERT_NE(m, LED_EI);
  // A memory item is born loaded and locked once, so its maker has to unlock it before it counts
  // as unlocked.
  EXPECT_EQ(LE_DATA_GetLockCount(m), 1);
  EXPECT_EQ(LE_DATA_GetCurrentType(m), LE_DATA_DataNative);
  EXPECT_EQ(LI_DATA_NodeOf(m)->stored_type, LE_DATA_DataUserCreated1);
  auto* p = static_cast<std::uint8_t*>(LE_DATA_GetPointer(m));
  std::fill(p, p + 256, 0xAB);
  EXPECT_EQ(LE_DATA_Unlock(m), 0);
  for (std::uint32_t i = 0; i < 10; ++i) ASSERT_TRUE(LE_DATA_Load(Id(i)));
  EXPECT_EQ(LE_DATA_UnloadAllUnlocked(), 1);
  ASSERT_EQ(LE_DATA_GetPointer(m), p) << "never evicted into a blank block";
  EXPECT_TRUE(std::all_of(p, p + 256, [](std::uint8_t b) { return b == 0xAB; }));
  EXPECT_FALSE(InLRU(m));
  // A 0 from LE_DATA_FreeItem does not tell whether the item is gone: here it is freed, while the
  // next test gets 0 for an item that stays.
  EXPECT_EQ(LE_DATA_FreeItem(m), 0) << "unlocking an unlocked item fails, the item is freed all the same";
  EXPECT_EQ(LE_DATA_GetPointer(m), nullptr);
}

TEST_F(DataCacheTest, MemoryItemsAndTheRunTimeGroup) {
  // A size of zero and group 0 are both refused with LED_EI.
  EXPECT_EQ(LE_DATA_CreateMemoryItem(0, LE_DATA_DataNative, LE_DATA_GROUP_MEMORY), LED_EI);
  EXPECT_EQ(LE_DATA_CreateMemoryItem(16, LE_DATA_DataNative, 0), LED_EI);
  std::vector<LE_DATA_DataId> made;
  for (int i = 0; i < 300; ++i) {
    // Only the first item is LE_DATA_DataNative. The other 299 are strings, which lets the checks
    // below tell the two types apart.
    made.push_back(LE_DATA_CreateMemoryItem(16, i == 0 ? LE_DATA_DataNative : LE_DATA_DataString, 16));
    ASSERT_NE(made.back(), LED_EI) << i;
  }
  EXPECT_EQ(LE_DATA_CreateMemoryItem(16, LE_DATA_DataNative, 16), LED_EI) << "300 nodes";
  EXPECT_EQ(LE_DATA_UnloadAllUnlocked(), 0) << "a locked bitmap object remains";
  EXPECT_EQ(LE_DATA_FreeItem(made[0]), 1);
  // 299 string items are still locked, yet the call now reports success: they do not count against
  // it as the native item did.
  EXPECT_EQ(LE_DATA_UnloadAllUnlocked(), 1);
  EXPECT_EQ(LE_DATA_CreateMemoryItem(16, LE_DATA_DataNative, 16), made[0]) << "the freed node is used again";
  // Creation gave the first lock and this is the second, so the unlock inside LE_DATA_FreeItem
  // cannot bring the count to zero.
  EXPECT_EQ(LE_DATA_Lock(made[1]), 2);
  EXPECT_EQ(LE_DATA_FreeItem(made[1]), 0) << "still locked: nothing happens";
  EXPECT_NE(LE_DATA_GetPointer(made[1]), nullptr);
}

TEST_F(DataCacheTest, IndexTablesLookUpKeysInTheirOwnGroup) {
  // The pairs are key and item number, given out of key order. 0x80000000 would be negative as a
  // signed number, so keys have to be compared unsigned.
  const Bytes table = datawriter::IndexTable({{7, 2}, {0x80000000u, 4}, {5, 3}, {0, 1}});
  ASSERT_TRUE(
      LE_DATA_InitDatafile(Write("i.dat", {Item{11, table}, Item{9, Bytes(2, 0)}}).c_str(), kGroup, 0, nullptr));
  struct Case {
    std::uint32_t key;
    LE_DATA_DataId expected;
  };
  // Key 7 gives number 2 and so Id(2), in the group of the table. The file has just items 0 and 1,
  // so a lookup does not check that the item it names exists.
  const Case cases[] = {{0, Id(1)}, {5, Id(3)}, {7, Id(2)}, {0x80000000u, Id(4)}, {6, LED_EI}, {0xFFFFFFFFu, LED_EI}};
  for (const Case& c : cases) EXPECT_EQ(LE_DATA_IndexTableLookup(Id(0), c.key), c.expected) << c.key;
  EXPECT_EQ(LE_DATA_IndexTableLookup(Id(1), 0), LED_EI) << "not an index table";
  EXPECT_EQ(LE_DATA_IndexTableLookup(Id(9), 0), LED_EI) << "no such item";
}

TEST_F(DataCacheTest, ClosingAGroupUnloadsEvenLockedItems) {
  OpenUniform(3, 1000);
  // Two locks, so that closing cannot succeed merely by releasing one.
  EXPECT_EQ(LE_DATA_Lock(Id(0)), 1);
  EXPECT_EQ(LE_DATA_Lock(Id(0)), 2);
  ASSERT_TRUE(LE_DATA_Load(Id(1)));
  EXPECT_EQ(LE_DATA_CloseGroup(kGroup), 1);
  EXPECT_EQ(LE_MEMORY_DataBytesUsed(), 0);
  EXPECT_EQ(data_lru_head, nullptr);
  EXPECT_EQ(data_groups[kGroup].nodes, nullptr);
  EXPECT_EQ(LE_DATA_CloseGroup(kGroup), 1) << "a closed group closes again";
}

TEST_F(DataCacheTest, IdentifiersOutsideTheOpenGroupsAreRefused) {
  OpenUniform(2, 16);
  // Id(2) is one past the last item, group 2 is not open, and node 299 of group 16 is within range
  // but empty.
  const LE_DATA_DataId bad[] = {LED_EI,
                                Id(2),
                                Id(0xFFFF),
                                LE_DATA_IdFromGroupItem(2, 0),
                                LE_DATA_IdFromGroupItem(17, 0),
                                0xFFFF0000u,
                                LE_DATA_IdFromGroupItem(16, 299)};
  // Each call has its own failure value, null, 0 or LED_EI-free zero sizes, and has to return it
  // without touching a node.
  for (LE_DATA_DataId id : bad) {
    SCOPED_TRACE(id);
    EXPECT_EQ(LE_DATA_Use(id), nullptr);
    EXPECT_EQ(LE_DATA_Lock(id), 0);
    EXPECT_EQ(LE_DATA_GetSize(id), 0u);
    EXPECT_EQ(LE_DATA_GetType(id), 0);
    EXPECT_EQ(LE_DATA_FreeItem(id), 0);
    std::uint8_t b;
    EXPECT_EQ(LE_DATA_ReadRaw(id, &b, 1, 0), 0u);
  }
}

// The hooks other modules install: the block they return is kept, null fails.
void* DoubleAfterLoad(LE_DATA_NodeRecord* node, void* data) {
  // The hook does not free the block it was given. The cache does that once it has the new one, as
  // the byte count in the test below shows.
  void* bigger = LE_MEMORY_DataAlloc(node->current_size * 2);
  std::memcpy(bigger, data, node->current_size);
  std::memcpy(static_cast<std::uint8_t*>(bigger) + node->current_size, data, node->current_size);
  // Comes after both copies, which need the old size: 3 bytes are copied to offsets 0 and 3, and
  // then the size becomes 6.
  node->current_size *= 2;
  node->current_type = LE_DATA_DataNative;
  return bigger;
}
void* FailAfterLoad(LE_DATA_NodeRecord*, void*) { return nullptr; }
// The hooks are plain functions with no state of their own, so the count lives here and the test
// sets it to zero first.
int before_unload_calls = 0;
void* CountBeforeUnload(LE_DATA_NodeRecord*, void* data) {
  ++before_unload_calls;
  return data;
}

TEST_F(DataCacheTest, LoadAndUnloadHooksConvertByType) {
  ASSERT_TRUE(LE_DATA_InitDatafile(
      Write("h.dat", {Item{LE_DATA_DataBMP, Bytes{1, 2, 3}}, Item{LE_DATA_DataUAP, Bytes{4}}}).c_str(), kGroup, 0,
      nullptr));
  data_after_load_hooks[LE_DATA_DataBMP] = DoubleAfterLoad;
  data_after_load_hooks[LE_DATA_DataUAP] = FailAfterLoad;
  // Loading picks its hook by the type in the file, unloading by the current type. The first hook
  // changed that type to LE_DATA_DataNative, so the counter is installed there and not under
  // LE_DATA_DataBMP.
  data_before_unload_hooks[LE_DATA_DataNative] = CountBeforeUnload;
  before_unload_calls = 0;
  EXPECT_EQ(ItemBytes(Id(0)), (Bytes{1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(LE_DATA_GetCurrentType(Id(0)), LE_DATA_DataNative);
  EXPECT_EQ(LE_DATA_Use(Id(1)), nullptr);
  // The 6 converted bytes count as 16. Neither the original 3 bytes nor the block of the failed
  // load is still held.
  EXPECT_EQ(LE_MEMORY_DataBytesUsed(), 16) << "only the converted block is kept";
  EXPECT_EQ(LE_DATA_Unload(Id(0)), 1);
  EXPECT_EQ(before_unload_calls, 1);
  EXPECT_EQ(LE_MEMORY_DataBytesUsed(), 0);
}

}  // namespace
