// Movable memory blocks: the extra data that game messages carry. A block
// has a fixed size, is zero-filled when made and is reached through a lock.
#pragma once
#include <cstddef>

struct MemBlockRec;
using MemBlock = MemBlockRec*;

// A zero-filled block of the size; null on failure (or for size 0).
MemBlock GAME_BlockAlloc(std::size_t bytes);
// The size the block was made with; 0 for null.
std::size_t GAME_BlockSize(MemBlock block);
// The block's bytes; null for null. Locks nest.
void* GAME_BlockLock(MemBlock block);
void GAME_BlockUnlock(MemBlock block);
void GAME_BlockFree(MemBlock block);
// Blocks made and not yet freed.
std::size_t GAME_BlocksLive();
