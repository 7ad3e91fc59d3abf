// Private heaps over malloc: every block carries a header that links it into
// its heap's list of live blocks, so that a heap knows its blocks' sizes and
// frees all of them when it is destroyed. A mutex per heap makes it safe to
// use from several threads.
#include "platform/heap.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace plat {

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::uintptr_t kMagic = 0x5EA7C0DE1EAF5EEDull;

// 16 bytes aligned, so that the block after it keeps malloc's alignment.
struct alignas(16) BlockHeader {
  HeapRec* heap;
  BlockHeader* prev;
  BlockHeader* next;
  std::size_t size;      // the platform size: the size asked for, rounded up to 16
  std::uintptr_t check;  // kMagic ^ header address ^ heap address while live
};
static_assert(sizeof(BlockHeader) % kGranule == 0);

std::size_t RoundUp(std::size_t bytes) { return (bytes + kGranule - 1) & ~(kGranule - 1); }

}  // namespace

struct HeapRec {
  std::mutex mutex;
  std::size_t maximum = 0;  // 0 = no limit
  std::size_t bytes = 0;
  std::size_t blocks = 0;
  BlockHeader* first = nullptr;
};

namespace {

std::uintptr_t CheckValue(const BlockHeader* h, const HeapRec* heap) {
  return kMagic ^ reinterpret_cast<std::uintptr_t>(h) ^ reinterpret_cast<std::uintptr_t>(heap);
}

BlockHeader* HeaderOf(const void* block) {
  return reinterpret_cast<BlockHeader*>(const_cast<unsigned char*>(static_cast<const unsigned char*>(block))) - 1;
}

// The block's header when the block is a live block of this heap; caller holds the lock.
BlockHeader* Owned(HeapRec* heap, const void* block) {
  if (block == nullptr || (reinterpret_cast<std::uintptr_t>(block) % kGranule) != 0) return nullptr;
  BlockHeader* h = HeaderOf(block);
  if (h->heap != heap || h->check != CheckValue(h, heap)) return nullptr;
  return h;
}

void Link(HeapRec* heap, BlockHeader* h) {
  h->heap = heap;
  h->prev = nullptr;
  h->next = heap->first;
  if (heap->first) heap->first->prev = h;
  heap->first = h;
  h->check = CheckValue(h, heap);
  heap->bytes += h->size;
  heap->blocks += 1;
}

void Unlink(HeapRec* heap, BlockHeader* h) {
  if (h->prev) h->prev->next = h->next;
  else heap->first = h->next;
  if (h->next) h->next->prev = h->prev;
  h->check = 0;
  heap->bytes -= h->size;
  heap->blocks -= 1;
}

bool Fits(const HeapRec* heap, std::size_t old_size, std::size_t new_size) {
  if (heap->maximum == 0) return true;
  return heap->bytes - old_size + new_size <= heap->maximum;
}

}  // namespace

Heap HeapCreate(std::size_t /*initial_size*/, std::size_t maximum_size) {
  HeapRec* heap = new (std::nothrow) HeapRec;
  if (heap) heap->maximum = maximum_size;
  return heap;
}

void HeapDestroy(Heap heap) {
  if (heap == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(heap->mutex);
    BlockHeader* h = heap->first;
    while (h) {
      BlockHeader* next = h->next;
      h->check = 0;
      std::free(h);
      h = next;
    }
    heap->first = nullptr;
  }
  delete heap;
}

void* HeapAlloc(Heap heap, std::size_t bytes) {
  if (heap == nullptr) return nullptr;
  const std::size_t size = RoundUp(bytes);
  if (size < bytes || size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  std::lock_guard<std::mutex> lock(heap->mutex);
  if (!Fits(heap, 0, size)) return nullptr;
  auto* h = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (h == nullptr) return nullptr;
  h->size = size;
  Link(heap, h);
  return h + 1;
}

void* HeapReAlloc(Heap heap, void* block, std::size_t bytes) {
  if (heap == nullptr) return nullptr;
  if (block == nullptr) return HeapAlloc(heap, bytes);
  const std::size_t size = RoundUp(bytes);
  if (size < bytes || size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  std::lock_guard<std::mutex> lock(heap->mutex);
  BlockHeader* h = Owned(heap, block);
  if (h == nullptr || !Fits(heap, h->size, size)) return nullptr;
  Unlink(heap, h);
  auto* moved = static_cast<BlockHeader*>(std::realloc(h, sizeof(BlockHeader) + size));
  if (moved == nullptr) {
    Link(heap, h);  // the old block stays valid
    return nullptr;
  }
  moved->size = size;
  Link(heap, moved);
  return moved + 1;
}

bool HeapFree(Heap heap, void* block) {
  if (heap == nullptr || block == nullptr) return false;
  std::lock_guard<std::mutex> lock(heap->mutex);
  BlockHeader* h = Owned(heap, block);
  if (h == nullptr) return false;
  Unlink(heap, h);
  std::free(h);
  return true;
}

std::size_t HeapSize(Heap heap, const void* block) {
  if (heap == nullptr || block == nullptr) return kBadSize;
  std::lock_guard<std::mutex> lock(heap->mutex);
  const BlockHeader* h = Owned(heap, block);
  return h ? h->size : kBadSize;
}

std::size_t HeapBytes(Heap heap) {
  if (heap == nullptr) return 0;
  std::lock_guard<std::mutex> lock(heap->mutex);
  return heap->bytes;
}

std::size_t HeapBlockCount(Heap heap) {
  if (heap == nullptr) return 0;
  std::lock_guard<std::mutex> lock(heap->mutex);
  return heap->blocks;
}

}  // namespace plat
