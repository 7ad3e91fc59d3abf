// MEMORY: the engine's three private heaps and the ring of touched pages.
// The platform heaps are thread-safe, so the AVI buffering
// thread may allocate from the misc heap while the main thread does.
#include "TrevLib/L_Memory.h"

#include <cstdint>

#include "TrevLib/L_Error.h"

// Keeps three heaps, each with its own alloc and free functions, and a count of the bytes held in
// the data heap. Heaps are registered in a small table, through which the stop finds and destroys
// them. A block must go back to the heap it came from. Apart from the heaps, the touch functions
// read memory to bring its pages in and remember recent addresses in a ring, which has to be
// cleared before the memory it points to is released.
plat::Heap memory_general_pool = nullptr;
plat::Heap memory_data_pool = nullptr;
plat::Heap memory_misc_pool = nullptr;
std::int32_t memory_data_bytes = 0;

namespace {

constexpr int kPoolCount = 3;
constexpr std::size_t kGeneralInitial = 1048576;  // 1 MB
constexpr std::size_t kDataInitial = 18874368;    // 18 MB
constexpr std::size_t kMiscInitial = 2097152;     // 2 MB
// Must match kPageSize: 1 << 12 is 4096.
constexpr int kPageShift = 12;
constexpr std::intptr_t kPageSize = 4096;

// The three usual heaps fill the table, so a further LI_MEMORY_CreatePool returns null until one
// is destroyed.
plat::Heap memory_pool_table[kPoolCount] = {};

const void* memory_touched_pages[LE_MEMORY_TOUCH_RING_SIZE] = {};
// The slot written last, not the next free one.
std::uint8_t memory_touched_index = 0;

// A read the compiler may not drop: it brings the page in.
void ReadByte(const void* a) {
  volatile std::uint8_t sink = *static_cast<const volatile std::uint8_t*>(a);
  (void)sink;
}

}  // namespace

void LI_MEMORY_InitSystem() {
  // Forgets the handles without destroying the heaps, so a repeated start has to follow
  // LI_MEMORY_RemoveSystem.
  for (plat::Heap& entry : memory_pool_table) entry = nullptr;
  memory_general_pool = LI_MEMORY_CreatePool(kGeneralInitial, 0);
  memory_data_pool = LI_MEMORY_CreatePool(kDataInitial, 0);
  memory_misc_pool = LI_MEMORY_CreatePool(kMiscInitial, 0);
  if (memory_general_pool == nullptr || memory_data_pool == nullptr || memory_misc_pool == nullptr)
    LE_ERROR_Fatal("LI_MEMORY_InitSystem: Unable to initialise the usual memory pools.\r\n");
  memory_data_bytes = 0;
}

void LI_MEMORY_RemoveSystem() {
  for (plat::Heap entry : memory_pool_table)
    if (entry != nullptr) LI_MEMORY_DestroyPool(entry);
  memory_data_bytes = 0;
}

// Returns null when the table is full or the platform refuses. A maximum size of 0 lets a Windows
// heap grow.
plat::Heap LI_MEMORY_CreatePool(std::size_t initial_size, std::size_t maximum_size) {
  for (plat::Heap& entry : memory_pool_table) {
    if (entry != nullptr) continue;
    plat::Heap heap = plat::HeapCreate(initial_size, maximum_size);
    if (heap != nullptr) entry = heap;
    return heap;
  }
  return nullptr;
}

void LI_MEMORY_DestroyPool(plat::Heap heap) {
  if (heap == nullptr) return;
  for (plat::Heap& entry : memory_pool_table) {
    // A handle that is not in the table is ignored, so destroying a pool twice does nothing the
    // second time.
    if (entry != heap) continue;
    // The slot and the matching global are cleared before the heap goes, so neither is left with a
    // dead handle.
    entry = nullptr;
    if (heap == memory_general_pool) memory_general_pool = nullptr;
    if (heap == memory_data_pool) {
      memory_data_pool = nullptr;
      memory_data_bytes = 0;  // every block of the data heap is gone with it
    }
    if (heap == memory_misc_pool) memory_misc_pool = nullptr;
    plat::HeapDestroy(heap);
    return;
  }
}

void* LE_MEMORY_PoolAlloc(plat::Heap heap, std::size_t bytes) { return plat::HeapAlloc(heap, bytes); }

void* LE_MEMORY_PoolRealloc(plat::Heap heap, void* block, std::size_t bytes) {
  return plat::HeapReAlloc(heap, block, bytes);
}

int LE_MEMORY_PoolFree(plat::Heap heap, void* block) {
  if (block == nullptr) return 0;
  return plat::HeapFree(heap, block) ? 1 : 0;
}

// -1 stands for null, for a size the heap cannot tell and for one too large for the return type.
std::int32_t LE_MEMORY_PoolSize(plat::Heap heap, const void* block) {
  if (block == nullptr) return -1;
  const std::size_t size = plat::HeapSize(heap, block);
  if (size == plat::kBadSize || size > static_cast<std::size_t>(INT32_MAX)) return -1;
  return static_cast<std::int32_t>(size);
}

void* LE_MEMORY_GeneralAlloc(std::size_t bytes) { return LE_MEMORY_PoolAlloc(memory_general_pool, bytes); }
void LE_MEMORY_GeneralFree(void* block) { LE_MEMORY_PoolFree(memory_general_pool, block); }

void* LE_MEMORY_DataAlloc(std::size_t bytes) {
  void* block = LE_MEMORY_PoolAlloc(memory_data_pool, bytes);
  // Counts the size the heap reports, not the one requested, because LE_MEMORY_DataFree subtracts
  // that same figure.
  if (block != nullptr) memory_data_bytes += LE_MEMORY_PoolSize(memory_data_pool, block);
  return block;
}

int LE_MEMORY_DataFree(void* block) {
  // Has to be read before the block is freed.
  const std::int32_t size = LE_MEMORY_PoolSize(memory_data_pool, block);
  if (size < 0) return 0;  // null, or not a block of the data heap: nothing changes
  memory_data_bytes -= size;
  return LE_MEMORY_PoolFree(memory_data_pool, block);
}

std::int32_t LE_MEMORY_DataBytesUsed() { return memory_data_bytes; }

void* LE_MEMORY_Alloc(std::size_t bytes) { return LE_MEMORY_PoolAlloc(memory_misc_pool, bytes); }
void* LE_MEMORY_Realloc(void* block, std::size_t bytes) {
  return LE_MEMORY_PoolRealloc(memory_misc_pool, block, bytes);
}
void LE_MEMORY_Free(void* block) { LE_MEMORY_PoolFree(memory_misc_pool, block); }

// The old entry is read once more before it is replaced; the data module
// clears the ring before it frees a data block, so the entries
// always point into live memory.
void LI_MEMORY_TouchPage(const void* address) {
  ReadByte(address);
  const void* current = memory_touched_pages[memory_touched_index];
  // Compares page numbers, so 0x12345 and 0x12FFF are the same page, 0x12. Only the latest entry
  // is checked; an older page can enter the ring again.
  if (current != nullptr && (reinterpret_cast<std::uintptr_t>(current) >> kPageShift) ==
                                (reinterpret_cast<std::uintptr_t>(address) >> kPageShift))
    return;
  // The index advances before the write, so after a reset the first address lands in slot 1.
  memory_touched_index = static_cast<std::uint8_t>((memory_touched_index + 1) % LE_MEMORY_TOUCH_RING_SIZE);
  const void* old = memory_touched_pages[memory_touched_index];
  if (old != nullptr) ReadByte(old);
  memory_touched_pages[memory_touched_index] = address;
}

void LE_MEMORY_TouchBlock(const void* address, std::int32_t bytes) {
  if (address == nullptr || bytes <= 0) return;
  const auto* base = static_cast<const std::uint8_t*>(address);
  // The steps below start at base, which need not be page-aligned. For 200 bytes starting 4000
  // into a page there is one step, and only this read reaches the second page.
  LI_MEMORY_TouchPage(base + (bytes - 1));
  // Rounds up: 5000 bytes give 2 steps, at offsets 0 and 4096. The sum is 64-bit because adding
  // 4095 to a size near INT32_MAX would overflow.
  const std::int32_t pages = static_cast<std::int32_t>((static_cast<std::int64_t>(bytes) + kPageSize - 1) / kPageSize);
  for (std::int32_t i = 0; i < pages; ++i) LI_MEMORY_TouchPage(base + static_cast<std::intptr_t>(i) * kPageSize);
}

void LE_MEMORY_ForgetTouchedPages() {
  for (const void*& entry : memory_touched_pages) entry = nullptr;
  memory_touched_index = 0;
}

// Returns the live ring, so later touches change what the caller sees. current_index may be null.
const void* const* LE_MEMORY_TouchedPages(int* current_index) {
  if (current_index != nullptr) *current_index = memory_touched_index;
  return memory_touched_pages;
}
