// MEMORY: the engine's three private heaps (general, data with a byte count,
// misc) and the ring of recently touched pages.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/heap.h"

extern plat::Heap memory_general_pool;
extern plat::Heap memory_data_pool;
extern plat::Heap memory_misc_pool;
extern std::int32_t memory_data_bytes;

void LI_MEMORY_InitSystem();
void LI_MEMORY_RemoveSystem();
plat::Heap LI_MEMORY_CreatePool(std::size_t initial_size, std::size_t maximum_size);
void LI_MEMORY_DestroyPool(plat::Heap heap);

void* LE_MEMORY_PoolAlloc(plat::Heap heap, std::size_t bytes);
void* LE_MEMORY_PoolRealloc(plat::Heap heap, void* block, std::size_t bytes);
int LE_MEMORY_PoolFree(plat::Heap heap, void* block);
std::int32_t LE_MEMORY_PoolSize(plat::Heap heap, const void* block);

void* LE_MEMORY_GeneralAlloc(std::size_t bytes);
void LE_MEMORY_GeneralFree(void* block);
void* LE_MEMORY_DataAlloc(std::size_t bytes);
int LE_MEMORY_DataFree(void* block);
std::int32_t LE_MEMORY_DataBytesUsed();
void* LE_MEMORY_Alloc(std::size_t bytes);
void* LE_MEMORY_Realloc(void* block, std::size_t bytes);
void LE_MEMORY_Free(void* block);

void LI_MEMORY_TouchPage(const void* address);
void LE_MEMORY_TouchBlock(const void* address, std::int32_t bytes);
void LE_MEMORY_ForgetTouchedPages();
// The touched-page ring, for inspection: 18 entries and the current index.
constexpr int LE_MEMORY_TOUCH_RING_SIZE = 18;
const void* const* LE_MEMORY_TouchedPages(int* current_index);
