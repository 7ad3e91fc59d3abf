/*
 * Keeps each block as a heap record that owns its bytes and counts the nested locks through which
 * callers get the pointer.
 */
#include "game/core/MemBlock.h"

#include <atomic>
#include <memory>
#include <new>

struct MemBlockRec {
  std::unique_ptr<unsigned char[]> bytes;
  std::size_t size = 0;
  int locks = 0;
};

namespace {
std::atomic<std::size_t> blocks_live{0};
}

MemBlock GAME_BlockAlloc(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  auto* block = new (std::nothrow) MemBlockRec;
  if (!block) return nullptr;
  // The trailing () zero-fills; nothrow gives null on exhaustion, and the record must then go too.
  block->bytes.reset(new (std::nothrow) unsigned char[bytes]());
  if (!block->bytes) {
    delete block;
    return nullptr;
  }
  block->size = bytes;
  ++blocks_live;
  return block;
}

std::size_t GAME_BlockSize(MemBlock block) { return block ? block->size : 0; }

void* GAME_BlockLock(MemBlock block) {
  if (!block) return nullptr;
  ++block->locks;
  return block->bytes.get();
}

void GAME_BlockUnlock(MemBlock block) {
  // Surplus unlocks are ignored, so the count never drops below zero.
  if (block && block->locks > 0) --block->locks;
}

// Frees whatever the lock count, ending pointers still held.
void GAME_BlockFree(MemBlock block) {
  if (!block) return;
  --blocks_live;
  delete block;
}

std::size_t GAME_BlocksLive() { return blocks_live.load(); }
