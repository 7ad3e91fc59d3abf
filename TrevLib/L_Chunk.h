// CHUNK: the chunk reader of chunky sequence data, over a file or a data item.
// A chunk is a little-endian header word (bits 0-23 the whole length, header
// included; bits 24-31 the id), an optional fixed header and nested chunks.
#pragma once
#include <cstdint>
#include <cstdio>

#include "TrevLib/L_Types.h"
#include "platform/sync.h"

// Chunk ids.
enum : std::uint8_t {
  LE_CHUNK_ID_NULL_STANDARD = 0x00,
  LE_CHUNK_ID_SEQ_GROUPING = 0x01,
  LE_CHUNK_ID_SEQ_INDIRECT = 0x02,
  LE_CHUNK_ID_SEQ_2DBITMAP = 0x03,
  LE_CHUNK_ID_SEQ_3DMODEL = 0x04,
  LE_CHUNK_ID_SEQ_SOUND = 0x05,
  LE_CHUNK_ID_SEQ_VIDEO = 0x06,
  LE_CHUNK_ID_SEQ_CAMERA = 0x07,
  LE_CHUNK_ID_SEQ_PRELOADER = 0x08,
  LE_CHUNK_ID_SEQ_3DMESH = 0x09,
  LE_CHUNK_ID_SEQ_TWEEKER = 0x0A,
  LE_CHUNK_ID_FILE_NAME_1 = 20,
  LE_CHUNK_ID_FILE_NAME_5 = 24,
  LE_CHUNK_ID_USER_NAME_1 = 30,
  LE_CHUNK_ID_USER_NAME_5 = 34,
  LE_CHUNK_ID_DOPE_DATA = 40,
  LE_CHUNK_ID_ANNOTATION = 50,
  LE_CHUNK_ID_AUTHOR = 51,
  LE_CHUNK_ID_COPYRIGHT = 59,
  LE_CHUNK_ID_NULL_IN_CONTEXT = 0x80,
  LE_CHUNK_ID_DIMENSION = 0x81,
  LE_CHUNK_ID_2D_OFFSET = 0x82,
  LE_CHUNK_ID_2D_MATRIX = 0x83,
  LE_CHUNK_ID_2D_TRANSFORM = 0x84,
  LE_CHUNK_ID_3D_OFFSET = 0x85,
  LE_CHUNK_ID_3D_MATRIX = 0x86,
  LE_CHUNK_ID_3D_TRANSFORM = 0x87,
  LE_CHUNK_ID_2D_BOUNDS = 0x88,
  LE_CHUNK_ID_3D_BOUNDS = 0x89,
  LE_CHUNK_ID_3D_BOUNDS_SIZE = 0x8A,
  LE_CHUNK_ID_3D_MESH_FRAMES = 0x8B,
  LE_CHUNK_ID_NOTIFY_CODE = 0x8C,
  LE_CHUNK_ID_SOUND_FREQUENCY = 0x8D,
  LE_CHUNK_ID_SOUND_VOLUME = 0x8E,
  LE_CHUNK_ID_SOUND_PAN = 0x8F,
  LE_CHUNK_ID_SOUND_SETTINGS = 0x90,
};

constexpr std::uint32_t LE_CHUNK_HEADER_SIZE = 4;
constexpr std::uint32_t LE_CHUNK_MAX_LENGTH = 0xFFFFFF;
constexpr std::uint8_t LE_CHUNK_MAX_DEPTH = 7;
constexpr std::uint32_t LE_CHUNK_COMMON_HEADER_SIZE = 12;
constexpr int LE_CHUNK_READER_SLOTS = 4;
constexpr std::uint32_t LE_CHUNK_FILE_BUFFER_SIZE = 1024;

// Results of LE_CHUNK_Open other than a slot number.
constexpr std::uint8_t LE_CHUNK_READER_DOWN = 255;
constexpr std::uint8_t LE_CHUNK_NO_FREE_SLOT = 254;
constexpr std::uint8_t LE_CHUNK_SOURCE_FAILED = 253;

enum : std::uint32_t {
  LE_CHUNK_SOURCE_FILE = 0,
  LE_CHUNK_SOURCE_DATA_ITEM = 1,
};

// The fixed header size of sequence chunk ids 1-10, 0 for every other id.
std::uint32_t LE_CHUNK_FixedHeaderSize(std::uint8_t id);
// Ids 1-10.
inline bool LE_CHUNK_IsSequenceId(std::uint8_t id) {
  return id >= LE_CHUNK_ID_SEQ_GROUPING && id <= LE_CHUNK_ID_SEQ_TWEEKER;
}
// A little-endian float of chunk data.
float LE_CHUNK_GetFloat(const std::uint8_t* bytes);
// The header word of a chunk.
constexpr std::uint32_t LE_CHUNK_HeaderWord(std::uint8_t id, std::uint32_t length) {
  return (static_cast<std::uint32_t>(id) << 24) | (length & LE_CHUNK_MAX_LENGTH);
}

struct LE_CHUNK_ReaderRecord {
  std::uint32_t position = 0;
  std::uint32_t level_starts[LE_CHUNK_MAX_DEPTH + 1] = {};
  std::uint32_t level_ends[LE_CHUNK_MAX_DEPTH + 1] = {};
  std::uint8_t level_ids[LE_CHUNK_MAX_DEPTH + 1] = {};
  std::uint32_t source_type = 0;
  std::uint8_t depth = 0;
  std::uint8_t in_use = 0;
  // File source.
  std::FILE* file = nullptr;
  std::int64_t file_position = -1;  // -1: unknown
  std::uint8_t* buffer = nullptr;
  // Data-item source.
  LE_DATA_DataId data_id = LED_EI;
  const std::uint8_t* data = nullptr;
};

extern LE_CHUNK_ReaderRecord chunk_readers[LE_CHUNK_READER_SLOTS];
extern plat::CriticalSection* chunk_table_lock;

void LI_CHUNK_InitSystem();
void LI_CHUNK_RemoveSystem();

// Argument: the file name (const char*) for a file, the data ID for a data item.
std::uint8_t LE_CHUNK_Open(std::uint32_t source_type, std::uintptr_t argument);
std::uint8_t LE_CHUNK_OpenDataItem(LE_DATA_DataId data_id);
std::uint8_t LE_CHUNK_OpenFile(const char* file_name);
int LE_CHUNK_Close(std::uint8_t slot);
// Enters the next chunk of the current level (with the id when the filter is
// not 0); its id, or 0 at the end of the level.
std::uint8_t LE_CHUNK_Descend(std::uint8_t slot, std::uint8_t id_filter, std::uint32_t* data_length);
int LE_CHUNK_Ascend(std::uint8_t slot);
std::uint32_t LE_CHUNK_GetPosition(std::uint8_t slot);
int LE_CHUNK_SetPosition(std::uint8_t slot, std::uint32_t position);
// The next bytes of the current chunk (at most n; from a file at most 1024).
const void* LE_CHUNK_ReadPointer(std::uint8_t slot, std::uint32_t n, std::uint32_t* count);
std::uint32_t LE_CHUNK_ReadBytes(std::uint8_t slot, void* buffer, std::uint32_t n);
