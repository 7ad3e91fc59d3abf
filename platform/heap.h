// Private heaps: growable, with block sizes and free-all on destruction.
// Safe to use from several threads.
#pragma once
#include <cstddef>

namespace plat {

struct HeapRec;
using Heap = HeapRec*;

constexpr std::size_t kBadSize = static_cast<std::size_t>(-1);

// maximum_size 0 = growable without limit; otherwise allocations that would
// take the heap past it fail.
Heap HeapCreate(std::size_t initial_size, std::size_t maximum_size);
// Frees every block of the heap and the heap.
void HeapDestroy(Heap heap);
// Blocks are 16-byte aligned and not zero-filled; their size as the heap
// counts it is the size asked for rounded up to 16. Null on failure.
void* HeapAlloc(Heap heap, std::size_t bytes);
// A null block is allocated afresh; on failure the old block stays valid.
void* HeapReAlloc(Heap heap, void* block, std::size_t bytes);
// False for a null block or one the heap does not hold (a block of another
// heap). A block is recognised by its header: a pointer that never came from
// any heap must not be passed.
bool HeapFree(Heap heap, void* block);
// The block's size as the heap counts it (at least the size asked for);
// kBadSize for a null or foreign block.
std::size_t HeapSize(Heap heap, const void* block);
// Bytes in the heap's live blocks, as HeapSize counts them.
std::size_t HeapBytes(Heap heap);
std::size_t HeapBlockCount(Heap heap);

}  // namespace plat
