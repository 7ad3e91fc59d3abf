// DATA: data items named by LE_DATA_DataId, their sources (memory, packed
// data files, external files), the cache of loaded items with its budget and
// least-recently-used eviction, and the item interface.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Types.h"

class LI_DATA_GenericDataSourceClass;

// One item of a group.
struct LE_DATA_NodeRecord {
  void* data = nullptr;                              // loaded bytes in the data heap; null while not loaded
  std::uint32_t stored_size = 0;                     // size in the source (a data file's uncompressed size)
  std::uint32_t current_size = 0;                    // size of the loaded data after any conversion
  LE_DATA_NodeRecord* next = nullptr;                // free list, or toward the least recently used end
  LE_DATA_NodeRecord* previous = nullptr;            // toward the most recently used end
  LI_DATA_GenericDataSourceClass* source = nullptr;  // null: the node is free
  union {
    std::uint32_t compressed_size;  // data-file items
    char* path;                     // external-file items (owned copy)
  } source_word = {0};
  std::uint32_t file_offset = 0;  // data-file items: offset of the zlib stream
  std::uint16_t lock_count = 0;
  std::int32_t stored_type = 0;
  std::int32_t current_type = 0;
  std::uint8_t changed = 0;  // handed out for writing since the last load or write-back
};

struct LE_DATA_GroupRecord {
  LE_DATA_NodeRecord* nodes = nullptr;  // null while the group is closed
  LE_DATA_NodeRecord* free_head = nullptr;
  std::uint32_t count = 0;
};

extern LE_DATA_GroupRecord data_groups[LE_DATA_GROUP_COUNT];
extern const char* const data_type_names[LE_DATA_DATA_TYPE_COUNT];
extern const char* const data_type_extensions[LE_DATA_DATA_TYPE_COUNT];

// Where an item's bytes come from and where changed bytes go back.
class LI_DATA_GenericDataSourceClass {
 public:
  explicit LI_DATA_GenericDataSourceClass(const char* source_name = "Generic Data Source (you should never see this)")
      : name(source_name) {}
  virtual ~LI_DATA_GenericDataSourceClass() = default;
  LI_DATA_GenericDataSourceClass(const LI_DATA_GenericDataSourceClass&) = delete;
  LI_DATA_GenericDataSourceClass& operator=(const LI_DATA_GenericDataSourceClass&) = delete;

  // Detaches the node from the source; 1.
  virtual int ReleaseItem(LE_DATA_NodeRecord* node) = 0;
  // Copies up to length bytes of the item from offset; the count copied, 0 on
  // failure or when offset is at or past the stored size.
  virtual std::uint32_t ReadBytes(LE_DATA_NodeRecord* node, void* destination, std::uint32_t length,
                                  std::uint32_t offset) = 0;
  // Offered the loaded data when the item is unloaded; 1 when it may be dropped.
  virtual int WriteBack(LE_DATA_NodeRecord* node, void* data, std::uint32_t size) = 0;
  // A display name into buffer (at most size - 1 characters); its length,
  // the terminating zero included.
  virtual int Describe(LE_DATA_NodeRecord* node, char* buffer, std::size_t size);

  std::int32_t attached_items = 0;
  const char* name;
};

// What every source's Describe writes: text cut to size - 1 characters and
// terminated; its length, the terminating zero included (0 without a buffer).
int LI_DATA_CopyDescription(std::string_view text, char* buffer, std::size_t size);

class LI_DATA_MemorySourceClass : public LI_DATA_GenericDataSourceClass {
 public:
  LI_DATA_MemorySourceClass() : LI_DATA_GenericDataSourceClass("Memory Source") {}
  int ReleaseItem(LE_DATA_NodeRecord* node) override;
  std::uint32_t ReadBytes(LE_DATA_NodeRecord* node, void* destination, std::uint32_t length,
                          std::uint32_t offset) override;
  int WriteBack(LE_DATA_NodeRecord* node, void* data, std::uint32_t size) override;
};

// Header of a packed data file: 28 bytes.
constexpr std::size_t LE_DATA_FILE_HEADER_SIZE = 28;
constexpr std::size_t LE_DATA_FILE_INDEX_ENTRY_SIZE = 16;
constexpr std::uint16_t LE_DATA_FILE_MAJOR_VERSION = 2;
constexpr std::uint16_t LE_DATA_FILE_MINOR_VERSION = 3;
extern const char data_file_magic[7];  // "Trevok" and a zero byte

// What a header check found.
enum LI_DATA_HeaderCheck {
  LI_DATA_HEADER_GOOD,
  LI_DATA_HEADER_SHORT,
  LI_DATA_HEADER_BAD_MAGIC,
  LI_DATA_HEADER_BAD_VERSION,
};
struct LI_DATA_FileHeader {
  std::int16_t major = 0;
  std::int16_t minor = 0;
  std::uint32_t item_count = 0;
  std::uint32_t header_word = 0;
};
LI_DATA_HeaderCheck LI_DATA_CheckDataFileHeader(const std::uint8_t* bytes, std::size_t length,
                                                LI_DATA_FileHeader* header);

// One open packed data file.
class LI_DATA_DataFileSourceClass : public LI_DATA_GenericDataSourceClass {
 public:
  // Opens and checks the file; a file that cannot be used ends the program
  // with a message naming it. A null or empty path leaves the source unopened.
  explicit LI_DATA_DataFileSourceClass(const char* path);
  ~LI_DATA_DataFileSourceClass() override;
  int ReleaseItem(LE_DATA_NodeRecord* node) override;
  std::uint32_t ReadBytes(LE_DATA_NodeRecord* node, void* destination, std::uint32_t length,
                          std::uint32_t offset) override;
  int WriteBack(LE_DATA_NodeRecord* node, void* data, std::uint32_t size) override;
  int Describe(LE_DATA_NodeRecord* node, char* buffer, std::size_t size) override;

  std::string file_path;
  std::FILE* file = nullptr;  // null when the file could not be used
  std::uint32_t item_count = 0;
  std::uint32_t header_word = 0;
  std::uint64_t file_length = 0;
};

class LI_DATA_ExternalFileSourceClass : public LI_DATA_GenericDataSourceClass {
 public:
  LI_DATA_ExternalFileSourceClass() : LI_DATA_GenericDataSourceClass("External File Source") {}
  int ReleaseItem(LE_DATA_NodeRecord* node) override;
  std::uint32_t ReadBytes(LE_DATA_NodeRecord* node, void* destination, std::uint32_t length,
                          std::uint32_t offset) override;
  int WriteBack(LE_DATA_NodeRecord* node, void* data, std::uint32_t size) override;
  int Describe(LE_DATA_NodeRecord* node, char* buffer, std::size_t size) override;
};

extern LI_DATA_MemorySourceClass* data_memory_source;
extern LI_DATA_ExternalFileSourceClass* data_external_file_source;

// Groups and nodes.
int LI_DATA_AllocateGroup(std::uint16_t group, int count);
int LE_DATA_CloseGroup(std::uint16_t group);
LE_DATA_NodeRecord* LI_DATA_TakeFreeNode(LE_DATA_GroupRecord* group);
int LI_DATA_ReleaseNode(LE_DATA_NodeRecord* node, LE_DATA_GroupRecord* group);
int LI_DATA_ReleaseNodeSource(LE_DATA_NodeRecord* node);
// The node of an identifier: null for group 0, a group above 16, a closed
// group, an index past the group's end or a free node.
LE_DATA_NodeRecord* LI_DATA_NodeOf(LE_DATA_DataId id);

// Memory and external-file items.
int LI_DATA_AttachMemoryItem(LI_DATA_MemorySourceClass* source, LE_DATA_NodeRecord* node, std::uint32_t size,
                             std::int32_t type);
int LI_DATA_AttachExternalFile(LI_DATA_ExternalFileSourceClass* source, LE_DATA_NodeRecord* node, const char* path,
                               std::int32_t type, std::uint32_t size);
// Size 0: the file must exist (type 0 is guessed from its extension); any
// other size makes a new file of that many bytes, refusing to replace a file
// this module did not make.
LE_DATA_DataId LE_DATA_CreateExternalFileItem(const char* path, std::int32_t type, std::uint32_t size,
                                              std::uint16_t group);
int LI_DATA_RefreshExternalFileSize(LE_DATA_NodeRecord* node);
// The type an external file gets from its extension.
std::int32_t LI_DATA_GuessTypeFromExtension(const char* path);
// The text the engine fills new external files with.
extern const char data_banner_text[];

// Packed data files.
int LE_DATA_InitDatafile(const char* name, std::uint16_t group, std::uint16_t extra_nodes,
                         LE_DIRINI_PathListPointer caller_paths);
int LI_DATA_ReadDataFileIndex(LI_DATA_DataFileSourceClass* source, std::uint16_t group, std::uint16_t extra_nodes);

// Item inflation.
struct LI_DATA_InflateRangeRecord {
  std::FILE* file = nullptr;
  std::uint8_t* destination = nullptr;
  std::uint32_t compressed_left = 0;
  std::uint32_t skip_left = 0;
  std::uint32_t wanted_left = 0;
  std::int32_t done = 0;
};
enum LI_DATA_InflateResult {
  LI_DATA_INFLATE_OK = 0,      // the stream ended (or the consumer had all it wanted)
  LI_DATA_INFLATE_BUFFER = 1,  // input ran out before the stream ended, or out of memory
  LI_DATA_INFLATE_SETUP = 2,   // zlib could not be set up
  LI_DATA_INFLATE_DATA = 3,    // damaged data, a dictionary asked for, or the end failed
  LI_DATA_INFLATE_OTHER = 4,
};
constexpr std::size_t LI_DATA_INFLATE_WINDOW_SIZE = 12288;
constexpr std::size_t LI_DATA_INFLATE_INPUT_SIZE = 4096;
constexpr std::size_t LI_DATA_INFLATE_WORK_SIZE = LI_DATA_INFLATE_WINDOW_SIZE + LI_DATA_INFLATE_INPUT_SIZE;
// Puts up to *chunk_size compressed bytes into input; the count, 0 at the end.
using LI_DATA_InflateReadFunction = std::uint32_t (*)(std::uint8_t* input, std::uint32_t* chunk_size, void* user);
// Consumes *produced bytes from the start of window; 0 when it wants no more.
using LI_DATA_InflateWriteFunction = int (*)(std::uint8_t* window, std::uint32_t* produced, void* user);
LI_DATA_InflateResult LI_DATA_InflateStream(LI_DATA_InflateReadFunction read, LI_DATA_InflateWriteFunction write,
                                            std::uint8_t* work_buffer, void* user);
std::uint32_t LI_DATA_InflateReadCallback(std::uint8_t* input, std::uint32_t* chunk_size, void* user);
int LI_DATA_InflateWriteCallback(std::uint8_t* window, std::uint32_t* produced, void* user);

// The cache.
extern std::uint32_t data_memory_budget;   // 30 MB
extern LE_DATA_NodeRecord* data_lru_head;  // most recently used
extern LE_DATA_NodeRecord* data_lru_tail;  // least recently used
// Returns the block to keep (the same, or a new data-heap block) or null.
using LE_DATA_HookFunction = void* (*)(LE_DATA_NodeRecord* node, void* data);
// Conversions by type; the modules that own the converted forms install theirs.
extern LE_DATA_HookFunction data_after_load_hooks[LE_DATA_DATA_TYPE_COUNT];
extern LE_DATA_HookFunction data_before_unload_hooks[LE_DATA_DATA_TYPE_COUNT];

int LI_DATA_LoadNode(LE_DATA_NodeRecord* node);
int LI_DATA_UnloadNode(LE_DATA_NodeRecord* node);
int LI_DATA_MakeRoom(std::uint32_t bytes);
void LI_DATA_LinkLRUHead(LE_DATA_NodeRecord* node);
void LI_DATA_UnlinkLRU(LE_DATA_NodeRecord* node);
void LI_DATA_TouchLRU(LE_DATA_NodeRecord* node);
int LI_DATA_LockNode(LE_DATA_NodeRecord* node);
int LI_DATA_UnlockNode(LE_DATA_NodeRecord* node);

// The item interface.
int LE_DATA_Load(LE_DATA_DataId id);
void* LE_DATA_Use(LE_DATA_DataId id);
void* LE_DATA_UseForWriting(LE_DATA_DataId id);
void* LE_DATA_UseAndLock(LE_DATA_DataId id);
std::uint16_t LE_DATA_Lock(LE_DATA_DataId id);
std::uint16_t LE_DATA_Unlock(LE_DATA_DataId id);
std::uint16_t LE_DATA_GetLockCount(LE_DATA_DataId id);
void* LE_DATA_GetPointer(LE_DATA_DataId id);
int LE_DATA_GetCurrentType(LE_DATA_DataId id);
int LE_DATA_GetType(LE_DATA_DataId id);
std::uint32_t LE_DATA_GetCurrentSize(LE_DATA_DataId id);
std::uint32_t LE_DATA_GetSize(LE_DATA_DataId id);
std::uint32_t LE_DATA_ReadRaw(LE_DATA_DataId id, void* destination, std::uint32_t length, std::uint32_t offset);
int LE_DATA_Unload(LE_DATA_DataId id);
int LE_DATA_UnlockAndUnload(LE_DATA_DataId id);
int LE_DATA_UnloadAllUnlocked();
LE_DATA_DataId LE_DATA_CreateMemoryItem(std::uint32_t size, std::int32_t type, std::uint16_t group);
int LE_DATA_FreeItem(LE_DATA_DataId id);
// Index table items (type 11): sorted 6-byte entries {u32 key, u16 item}.
constexpr std::size_t LE_DATA_INDEX_ENTRY_SIZE = 6;
LE_DATA_DataId LE_DATA_IndexTableLookup(LE_DATA_DataId table, std::uint32_t key);

// Start-up and shut-down; a source or group that cannot be made is fatal.
void LI_DATA_InitSystem();
void LI_DATA_RemoveSystem();
