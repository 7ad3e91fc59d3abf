/*
 * Walks nested chunks through a small table of reader slots, each over an open file or a locked
 * data item. LE_CHUNK_Open claims a slot, opens the source and stores its size as the end of level
 * 0, so the whole source acts as the outermost chunk. Descending and ascending move a stack of
 * level bounds, and one cursor per slot is shared by these moves, the seeks and the reads, which
 * stop at the end of the current level. LI_CHUNK_InitSystem has to run first; the table lock
 * covers only claiming and clearing slots, so calls on one slot must not overlap.
 */
#include "TrevLib/L_Chunk.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Memory.h"
#include "platform/files.h"
#include "platform/bytes.h"

LE_CHUNK_ReaderRecord chunk_readers[LE_CHUNK_READER_SLOTS];
plat::CriticalSection* chunk_table_lock = nullptr;

namespace {

// The codes 253 to 255 that LE_CHUNK_Open returns lie beyond the table, so a failed open passed on
// as a slot ends here as null.
LE_CHUNK_ReaderRecord* LI_CHUNK_Reader(std::uint8_t slot) {
  if (slot >= LE_CHUNK_READER_SLOTS || !chunk_readers[slot].in_use) return nullptr;
  return &chunk_readers[slot];
}

// Opens the source; its size, or 0 on failure (the source is then closed).
std::uint32_t LI_CHUNK_OpenSource(LE_CHUNK_ReaderRecord* r, std::uintptr_t argument) {
  if (r->source_type == LE_CHUNK_SOURCE_DATA_ITEM) {
    const auto id = static_cast<LE_DATA_DataId>(argument);
    const std::uint32_t size = LE_DATA_GetSize(id);
    if (size == 0 || size > 0x7FFFFFFF) return 0;
    // The lock keeps the item from being evicted while r->data points into it;
    // LI_CHUNK_CloseSource gives it back.
    LE_DATA_Lock(id);
    const void* data = LE_DATA_Use(id);
    // The loaded bytes bound every read, whatever the stored size says.
    const std::uint32_t loaded = data ? std::min(size, LE_DATA_GetCurrentSize(id)) : 0;
    if (loaded == 0) {
      LE_DATA_Unlock(id);
      return 0;
    }
    r->data_id = id;
    r->data = static_cast<const std::uint8_t*>(data);
    return loaded;
  }
  if (r->source_type == LE_CHUNK_SOURCE_FILE) {
    const char* name = reinterpret_cast<const char*>(argument);
    if (name == nullptr || name[0] == '\0') return 0;
    std::FILE* f = plat::OpenFile(name, "rb");
    if (f == nullptr) return 0;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    auto* buffer = static_cast<std::uint8_t*>(LE_MEMORY_Alloc(LE_CHUNK_FILE_BUFFER_SIZE));
    if (size <= 0 || size > 0x7FFFFFFF || buffer == nullptr) {
      std::fclose(f);
      LE_MEMORY_Free(buffer);
      return 0;
    }
    r->file = f;
    // The size check left the file at its end, so the first read must seek.
    r->file_position = -1;
    r->buffer = buffer;
    return static_cast<std::uint32_t>(size);
  }
  return 0;
}

// Clears each field after release, so a second call neither unlocks nor closes again. Only a
// failed fclose or an unknown source type gives 0.
int LI_CHUNK_CloseSource(LE_CHUNK_ReaderRecord* r) {
  if (r->source_type == LE_CHUNK_SOURCE_DATA_ITEM) {
    if (r->data != nullptr) LE_DATA_Unlock(r->data_id);
    r->data = nullptr;
    r->data_id = LED_EI;
    return 1;
  }
  if (r->source_type == LE_CHUNK_SOURCE_FILE) {
    const int closed = r->file == nullptr || std::fclose(r->file) == 0;
    r->file = nullptr;
    LE_MEMORY_Free(r->buffer);
    r->buffer = nullptr;
    return closed;
  }
  return 0;
}

// Copies n bytes at an absolute position of the source; the count copied.
std::uint32_t LI_CHUNK_SourceRead(LE_CHUNK_ReaderRecord* r, std::uint32_t position, void* out, std::uint32_t n) {
  const std::uint32_t size = r->level_ends[0];
  if (position > size) return 0;
  // With size 100 and position 90, a request for 20 becomes 10; the test above keeps the
  // subtraction from wrapping.
  n = std::min(n, size - position);
  if (n == 0) return 0;
  if (r->source_type == LE_CHUNK_SOURCE_DATA_ITEM) {
    std::memcpy(out, r->data + position, n);
    return n;
  }
  // Consecutive reads carry on without a seek.
  if (r->file_position != position) {
    if (std::fseek(r->file, static_cast<long>(position), SEEK_SET) != 0) {
      r->file_position = -1;
      return 0;
    }
  }
  const std::size_t got = std::fread(out, 1, n, r->file);
  r->file_position = got > 0 ? static_cast<std::int64_t>(position) + got : -1;
  return static_cast<std::uint32_t>(got);
}

}  // namespace

float LE_CHUNK_GetFloat(const std::uint8_t* bytes) { return plat::GetLEFloat(bytes); }

std::uint32_t LE_CHUNK_FixedHeaderSize(std::uint8_t id) {
  // Indexed by id, so a further sequence id needs both an entry here and a higher bound below.
  static const std::uint8_t sizes[11] = {0, 12, 16, 16, 24, 16, 22, 21, 16, 16, 13};
  return id <= LE_CHUNK_ID_SEQ_TWEEKER ? sizes[id] : 0;
}

// The lock pointer doubles as the mark that the system is up: a second call returns before it
// could wipe readers in use.
void LI_CHUNK_InitSystem() {
  if (chunk_table_lock != nullptr) return;
  for (LE_CHUNK_ReaderRecord& r : chunk_readers) r = LE_CHUNK_ReaderRecord{};
  chunk_table_lock = new plat::CriticalSection();
}

// Readers are closed while the lock still exists, because LE_CHUNK_Close refuses to work without
// it.
void LI_CHUNK_RemoveSystem() {
  if (chunk_table_lock == nullptr) return;
  for (std::uint8_t slot = 0; slot < LE_CHUNK_READER_SLOTS; ++slot)
    if (chunk_readers[slot].in_use) LE_CHUNK_Close(slot);
  delete chunk_table_lock;
  chunk_table_lock = nullptr;
}

std::uint8_t LE_CHUNK_Open(std::uint32_t source_type, std::uintptr_t argument) {
  if (chunk_table_lock == nullptr) return LE_CHUNK_READER_DOWN;
  std::uint8_t slot = LE_CHUNK_NO_FREE_SLOT;
  {
    // Only the claim is guarded; in_use then keeps other callers off the slot while the source is
    // opened without the lock.
    std::lock_guard<plat::CriticalSection> guard(*chunk_table_lock);
    for (std::uint8_t i = 0; i < LE_CHUNK_READER_SLOTS; ++i) {
      if (!chunk_readers[i].in_use) {
        chunk_readers[i] = LE_CHUNK_ReaderRecord{};
        chunk_readers[i].in_use = 1;
        chunk_readers[i].source_type = source_type;
        slot = i;
        break;
      }
    }
  }
  if (slot == LE_CHUNK_NO_FREE_SLOT) return slot;
  LE_CHUNK_ReaderRecord* r = &chunk_readers[slot];
  const std::uint32_t size = LI_CHUNK_OpenSource(r, argument);
  if (size == 0) {
    std::lock_guard<plat::CriticalSection> guard(*chunk_table_lock);
    *r = LE_CHUNK_ReaderRecord{};
    return LE_CHUNK_SOURCE_FAILED;
  }
  // level_starts[0] and depth are still 0 from the reset, so level 0 now spans the whole source.
  r->level_ends[0] = size;
  return slot;
}

std::uint8_t LE_CHUNK_OpenDataItem(LE_DATA_DataId data_id) { return LE_CHUNK_Open(LE_CHUNK_SOURCE_DATA_ITEM, data_id); }

std::uint8_t LE_CHUNK_OpenFile(const char* file_name) {
  return LE_CHUNK_Open(LE_CHUNK_SOURCE_FILE, reinterpret_cast<std::uintptr_t>(file_name));
}

int LE_CHUNK_Close(std::uint8_t slot) {
  LE_CHUNK_ReaderRecord* r = LI_CHUNK_Reader(slot);
  if (r == nullptr || chunk_table_lock == nullptr) return 0;
  // The source is released while in_use is still set, so nobody can claim the slot halfway; the
  // slot is freed even if this fails.
  const int result = LI_CHUNK_CloseSource(r);
  std::lock_guard<plat::CriticalSection> guard(*chunk_table_lock);
  *r = LE_CHUNK_ReaderRecord{};
  return result;
}

// Chunks that fail the filter are skipped for good: the cursor stays past them even when nothing
// is found, so a search for another id needs LE_CHUNK_SetPosition first.
std::uint8_t LE_CHUNK_Descend(std::uint8_t slot, std::uint8_t id_filter, std::uint32_t* data_length) {
  LE_CHUNK_ReaderRecord* r = LI_CHUNK_Reader(slot);
  if (r == nullptr || r->depth >= LE_CHUNK_MAX_DEPTH) return 0;
  const std::uint64_t limit = r->level_ends[r->depth];
  for (;;) {
    if (static_cast<std::uint64_t>(r->position) + LE_CHUNK_HEADER_SIZE > limit) return 0;
    std::uint8_t head[4];
    if (LI_CHUNK_SourceRead(r, r->position, head, 4) != 4) return 0;
    const std::uint32_t word = plat::GetLE32(head);
    const std::uint32_t length = word & LE_CHUNK_MAX_LENGTH;
    const auto id = static_cast<std::uint8_t>(word >> 24);
    // A length below 4 could stall the loop on the same header, and one past the limit would leave
    // the parent chunk.
    if (length < LE_CHUNK_HEADER_SIZE || static_cast<std::uint64_t>(r->position) + length > limit) return 0;
    if (id_filter != 0 && id != id_filter) {
      if ((id & 0x7F) == 0) return 0;  // an end marker ends the search too
      r->position += length;
      continue;
    }
    // A chunk of length 16 at position 100 ends at 116, its data starts at 104 and data_length is
    // 12. An end marker returns 0 without raising depth or moving the cursor.
    r->level_ends[r->depth + 1] = r->position + length;
    if ((id & 0x7F) == 0) return 0;
    r->depth += 1;
    r->position += LE_CHUNK_HEADER_SIZE;
    r->level_starts[r->depth] = r->position;
    r->level_ids[r->depth] = id;
    if (data_length != nullptr) *data_length = length - LE_CHUNK_HEADER_SIZE;
    return id;
  }
}

int LE_CHUNK_Ascend(std::uint8_t slot) {
  LE_CHUNK_ReaderRecord* r = LI_CHUNK_Reader(slot);
  if (r == nullptr || r->depth == 0) return 0;
  // Jumps to the end of the chunk however much of it was read, so the next descent meets its
  // sibling.
  r->position = r->level_ends[r->depth];
  r->depth -= 1;
  return 1;
}

std::uint32_t LE_CHUNK_GetPosition(std::uint8_t slot) {
  LE_CHUNK_ReaderRecord* r = LI_CHUNK_Reader(slot);
  return r ? r->position : 0;
}

int LE_CHUNK_SetPosition(std::uint8_t slot, std::uint32_t position) {
  LE_CHUNK_ReaderRecord* r = LI_CHUNK_Reader(slot);
  if (r == nullptr) return 0;
  // Both bounds are allowed, but a descent needs the cursor on a chunk header.
  if (position < r->level_starts[r->depth] || position > r->level_ends[r->depth]) return 0;
  r->position = position;
  return 1;
}

// For a data item the pointer leads into the item itself; for a file it leads into the slot's
// buffer, which the next call overwrites. Neither may be used after LE_CHUNK_Close.
const void* LE_CHUNK_ReadPointer(std::uint8_t slot, std::uint32_t n, std::uint32_t* count) {
  if (count != nullptr) *count = 0;
  LE_CHUNK_ReaderRecord* r = LI_CHUNK_Reader(slot);
  if (r == nullptr) return nullptr;
  const std::uint32_t end = r->level_ends[r->depth];
  if (r->position >= end) return nullptr;
  n = std::min(n, end - r->position);
  const void* result = nullptr;
  if (r->source_type == LE_CHUNK_SOURCE_DATA_ITEM) {
    result = r->data + r->position;
  } else {
    n = LI_CHUNK_SourceRead(r, r->position, r->buffer, std::min(n, LE_CHUNK_FILE_BUFFER_SIZE));
    if (n == 0) return nullptr;
    result = r->buffer;
  }
  r->position += n;
  if (count != nullptr) *count = n;
  return result;
}

std::uint32_t LE_CHUNK_ReadBytes(std::uint8_t slot, void* buffer, std::uint32_t n) {
  LE_CHUNK_ReaderRecord* r = LI_CHUNK_Reader(slot);
  if (r == nullptr || buffer == nullptr) return 0;
  const std::uint32_t end = r->level_ends[r->depth];
  if (r->position >= end) return 0;
  // Reads straight into the caller's memory, so the 1024-byte limit of LE_CHUNK_ReadPointer does
  // not apply.
  n = LI_CHUNK_SourceRead(r, r->position, buffer, std::min(n, end - r->position));
  r->position += n;
  return n;
}
