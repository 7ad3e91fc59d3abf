// DATA: groups of item nodes, the memory and external-file sources, the cache
// of loaded items and the item interface.
#include "TrevLib/L_Data.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <set>
#include <string>

#include "TrevLib/L_Error.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Main.h"
#include "TrevLib/L_Memory.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/window.h"

// LI_DATA_NodeOf refuses group 0, so no usable item id leads there.
LE_DATA_GroupRecord data_groups[LE_DATA_GROUP_COUNT];

// Indexed by data type, in step with data_type_extensions below; a new type needs an entry in
// both.
const char* const data_type_names[LE_DATA_DATA_TYPE_COUNT] = {
    "LE_DATA_DataUnknown", "LE_DATA_DataBMP",          "LE_DATA_DataDopeTAB",      "LE_DATA_DataUAP",
    "LE_DATA_DataNative",  "LE_DATA_DataGBMTexture",   "LE_DATA_DataGBMPicture",   "LE_DATA_DataGenericBitmap",
    "LE_DATA_DataWave",    "LE_DATA_DataString",       "LE_DATA_DataUserCreated1", "LE_DATA_DataIndexTable",
    "LE_DATA_DataChunky",  "LE_DATA_DataTextureArray", "LE_DATA_Data3DModel",      "LE_DATA_Data3DPose",
    "LE_DATA_DataHMD",     "LE_DATA_DataMESHX",
};
const char* const data_type_extensions[LE_DATA_DATA_TYPE_COUNT] = {
    "UKN", "BMP", "DOPETAB", "TAB", "NTV", "GTXR", "GPIC", "GBM", "WAV",
    "STR", "UC1", "IDX",     "CNK", "TRY", "C3D",  "POS",  "HMD", "MX",
};

const char data_banner_text[] =
    "Estatory data item, made by the TrevLib data module.\r\n"
    "Build: Linux edition, data format 2.3.\r\n";

LI_DATA_MemorySourceClass* data_memory_source = nullptr;
LI_DATA_ExternalFileSourceClass* data_external_file_source = nullptr;

// 30 MB. LI_DATA_MakeRoom evicts items to stay within it, but a load is still tried when that
// fails.
std::uint32_t data_memory_budget = 31457280;
// Head is the most recently used item, tail the next to be evicted. The list holds only loaded,
// unlocked items that have a source to come back from.
LE_DATA_NodeRecord* data_lru_head = nullptr;
LE_DATA_NodeRecord* data_lru_tail = nullptr;
// Indexed by the current type of the node; null means the block is kept as it is.
LE_DATA_HookFunction data_after_load_hooks[LE_DATA_DATA_TYPE_COUNT];
LE_DATA_HookFunction data_before_unload_hooks[LE_DATA_DATA_TYPE_COUNT];

namespace {

// Files this module made for external items: only these may be replaced.
std::set<std::string> data_created_files;

// Plain-box flags beyond those the box module names.
constexpr std::uint32_t kIconQuestion = 0x20;
constexpr std::uint32_t kTaskModal = 0x2000;
// The rounds in LI_DATA_MakeRoom that may pass without more free memory; the next one gives up.
constexpr int kMakeRoomRounds = 10;

// The size the data heap counts for a block (rounded up to 16).
std::uint32_t HeapCharge(std::uint32_t bytes) {
  // 100 bytes count as 112. The sum is made in 64 bits, so a size near the 32-bit limit is capped
  // instead of wrapping to a tiny charge.
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>((std::uint64_t{bytes} + 15) & ~std::uint64_t{15}, 0xFFFFFFFFu));
}

// The one place in this module that calls LE_MEMORY_DataFree, so touched pages are forgotten
// before each free.
void FreeDataBlock(void* block) {
  LE_MEMORY_ForgetTouchedPages();
  LE_MEMORY_DataFree(block);
}

// Loaded memory items have no source to come back from: they are never put
// among the evictable items, so room is never made by blanking them.
bool Evictable(const LE_DATA_NodeRecord* node) {
  return node->data != nullptr && node->lock_count == 0 && node->source != data_memory_source;
}

// A node alone in the list has no neighbours, hence the test against the head. This relies on both
// links being null outside the list, which LI_DATA_TakeFreeNode and LI_DATA_UnlinkLRU see to.
bool InLRU(const LE_DATA_NodeRecord* node) {
  return node->previous != nullptr || node->next != nullptr || data_lru_head == node;
}

// The node owns the copy, and the external source's ReleaseItem frees it with delete[]. Null when
// memory runs out.
char* CopyPath(const char* path) {
  const std::size_t n = std::strlen(path) + 1;
  char* copy = new (std::nothrow) char[n];
  if (copy) std::memcpy(copy, path, n);
  return copy;
}

// The size of an existing file that is not a folder.
bool ExistingFileSize(const char* path, std::uint32_t* size) {
  // A file that cannot be opened for reading counts as missing; *size is written only on success.
  if (!plat::FileExists(path)) return false;
  std::FILE* f = plat::OpenFile(path, "rb");
  if (f == nullptr) return false;
  long end = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
  std::fclose(f);
  if (end < 0) return false;
  *size = static_cast<std::uint32_t>(static_cast<std::uint64_t>(end) & 0xFFFFFFFFu);
  return true;
}

// Different paths to one file should give the same key in data_created_files; a path that cannot
// be resolved is used as given.
std::string CanonicalName(const char* path) {
  std::optional<std::string> resolved = plat::ResolvePath(path);
  return resolved ? *resolved : std::string(path);
}

// A new file of exactly size bytes of repeated banner text.
bool FillWithBanner(const char* path, std::uint32_t size) {
  if (plat::DirectoryExists(path)) return false;
  // Never replace a file this module did not make.
  if (plat::FileExists(path) && !data_created_files.count(CanonicalName(path))) return false;
  std::FILE* f = plat::OpenFile(path, "wb");
  if (f == nullptr) return false;
  // Recorded once the file exists and before anything is written, so a file left incomplete by a
  // failed write may still be replaced by a later try.
  data_created_files.insert(CanonicalName(path));
  const std::size_t banner = sizeof data_banner_text - 1;
  bool ok = true;
  for (std::uint32_t left = size; left > 0 && ok;) {
    const std::size_t n = std::min<std::size_t>(left, banner);
    ok = std::fwrite(data_banner_text, 1, n, f) == n;
    left -= static_cast<std::uint32_t>(n);
  }
  // fclose comes first in the test so that the file is closed after a failed write too; its result
  // also catches buffered bytes that could not be written.
  return std::fclose(f) == 0 && ok;
}

// Runs the hook of the node's current type on *block: the block it returns
// replaces the old one, which is freed; null frees the block and fails.
bool RunHook(const LE_DATA_HookFunction* hooks, LE_DATA_NodeRecord* node, void** block) {
  // A type without a hook, or outside the table, leaves the block alone and succeeds.
  const std::int32_t type = node->current_type;
  if (type < 0 || type >= LE_DATA_DATA_TYPE_COUNT || hooks[type] == nullptr) return true;
  void* kept = hooks[type](node, *block);
  // The old block is freed here, so a hook that returns another block or null must not free it
  // itself.
  if (kept != *block) FreeDataBlock(*block);
  *block = kept;
  return kept != nullptr;
}

LE_DATA_GroupRecord* GroupOfNode(LE_DATA_DataId id) {
  const std::uint32_t group = LE_DATA_GroupOf(id);
  return group < LE_DATA_GROUP_COUNT ? &data_groups[group] : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- sources

int LI_DATA_CopyDescription(std::string_view text, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  // One byte is kept for the terminator, which the result counts: "external file" into 8 bytes
  // gives "externa" and 8.
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n + 1);
}

int LI_DATA_GenericDataSourceClass::Describe(LE_DATA_NodeRecord*, char* buffer, std::size_t size) {
  return LI_DATA_CopyDescription(name ? name : "", buffer, size);
}

// Only detaches the node. The block must be freed before this, and the null source makes
// LI_DATA_NodeOf treat the node as free.
int LI_DATA_MemorySourceClass::ReleaseItem(LE_DATA_NodeRecord* node) {
  node->source = nullptr;
  --attached_items;
  return 1;
}

// Copies nothing: the count alone makes LI_DATA_LoadNode keep its new block, whose contents are up
// to whoever created the item.
std::uint32_t LI_DATA_MemorySourceClass::ReadBytes(LE_DATA_NodeRecord* node, void*, std::uint32_t length,
                                                   std::uint32_t offset) {
  if (node == nullptr || offset >= node->stored_size) return 0;
  return std::min(length, node->stored_size - offset);
}

// There is nowhere to save a memory item, so an unload succeeds and its contents go with the
// block.
int LI_DATA_MemorySourceClass::WriteBack(LE_DATA_NodeRecord*, void*, std::uint32_t) { return 1; }

int LI_DATA_ExternalFileSourceClass::ReleaseItem(LE_DATA_NodeRecord* node) {
  delete[] node->source_word.path;
  node->source_word.path = nullptr;
  node->source = nullptr;
  --attached_items;
  return 1;
}

// The file is opened for each read and no handle is kept. With 1000 stored bytes, a read of 200 at
// offset 900 is cut to 100; a short read returns what was got.
std::uint32_t LI_DATA_ExternalFileSourceClass::ReadBytes(LE_DATA_NodeRecord* node, void* destination,
                                                         std::uint32_t length, std::uint32_t offset) {
  if (node == nullptr || node->source_word.path == nullptr || offset >= node->stored_size) return 0;
  const std::uint32_t count = std::min(node->stored_size - offset, length);
  if (count == 0) return 0;
  std::FILE* f = plat::OpenFile(node->source_word.path, "rb");
  if (f == nullptr) return 0;
  std::size_t got = 0;
  if (offset == 0 || std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0)
    got = std::fread(destination, 1, count, f);
  std::fclose(f);
  return static_cast<std::uint32_t>(got);
}

// Gives 1 when nothing changed, when the user declines and when the file was written. Declining
// also clears the changed mark, so the question is not repeated.
int LI_DATA_ExternalFileSourceClass::WriteBack(LE_DATA_NodeRecord* node, void* data, std::uint32_t size) {
  if (!node->changed) return 1;
  const char* path = node->source_word.path ? node->source_word.path : "";
  // A type outside the table falls back to entry 0, as it indexes data_type_names below.
  const int type = node->current_type >= 0 && node->current_type < LE_DATA_DATA_TYPE_COUNT ? node->current_type : 0;
  char question[1024];
  std::snprintf(question, sizeof question,
                "Do you want to save changes (%u bytes, type %s) to file %s?  Picking NO will discard them and leave "
                "the file unchanged.",
                size, data_type_names[type], path);
  char title[128];
  std::snprintf(title, sizeof title, "%s - Save File?", "Estatory");
  plat::ShowCursor(true);
  const int answer = plat::MessageBox(main_window, question, title, plat::MB_YESNO | kIconQuestion | kTaskModal);
  plat::ShowCursor(false);
  if (answer != plat::IDYES) {
    node->changed = 0;
    return 1;
  }
  std::FILE* f = plat::OpenFile(path, "wb");
  if (f == nullptr) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return 0;
  // The stored size and type now describe the new file contents, and the next load starts from
  // them.
  node->stored_size = size;
  node->stored_type = node->current_type;
  node->changed = 0;
  return 1;
}

int LI_DATA_ExternalFileSourceClass::Describe(LE_DATA_NodeRecord* node, char* buffer, std::size_t size) {
  // source_word.path is read only after the node is known to belong to this source.
  if (node == nullptr || node->source != this || node->source_word.path == nullptr)
    return LI_DATA_CopyDescription("external file without a good name", buffer, size);
  return LI_DATA_CopyDescription("external file \"" + std::string(node->source_word.path) + "\"", buffer, size);
}

// ---------------------------------------------------------------- groups

int LI_DATA_AllocateGroup(std::uint16_t group, int count) {
  // An item number fills the low 16 bits of an id, which bounds the count. A group that is already
  // allocated is refused, since replacing it would lose its nodes.
  if (group >= LE_DATA_GROUP_COUNT || count <= 0 || count > 0xFFFF || data_groups[group].nodes != nullptr) return 0;
  void* block = LE_MEMORY_Alloc(sizeof(LE_DATA_NodeRecord) * static_cast<std::size_t>(count));
  if (block == nullptr) return 0;
  auto* nodes = static_cast<LE_DATA_NodeRecord*>(block);
  for (int i = 0; i < count; ++i) {
    new (&nodes[i]) LE_DATA_NodeRecord{};
    // Chains the nodes into the free list: three nodes give 0, 1, 2, null.
    nodes[i].next = i + 1 < count ? &nodes[i + 1] : nullptr;
  }
  data_groups[group] = LE_DATA_GroupRecord{nodes, nodes, static_cast<std::uint32_t>(count)};
  return 1;
}

// A group that was never allocated counts as closed. Each item is unloaded while its source is
// still attached, because writing back needs the source and the path.
int LE_DATA_CloseGroup(std::uint16_t group) {
  if (group >= LE_DATA_GROUP_COUNT || data_groups[group].nodes == nullptr) return 1;
  LE_DATA_GroupRecord& g = data_groups[group];
  for (std::uint32_t i = 0; i < g.count; ++i) {
    LE_DATA_NodeRecord* node = &g.nodes[i];
    if (node->source == nullptr) continue;
    if (node->data != nullptr) {
      if (node->lock_count > 0) {
        // However many locks are held, one unlock now brings the count to 0 and the unload is not
        // refused. Pointers held by the lockers end here.
        node->lock_count = 1;
        LI_DATA_UnlockNode(node);
      }
      LI_DATA_UnloadNode(node);
    }
    LI_DATA_ReleaseNodeSource(node);
    LI_DATA_ReleaseNode(node, &g);
  }
  LE_MEMORY_Free(g.nodes);
  g = LE_DATA_GroupRecord{};
  return 1;
}

LE_DATA_NodeRecord* LI_DATA_TakeFreeNode(LE_DATA_GroupRecord* group) {
  if (group == nullptr || group->free_head == nullptr) return nullptr;
  LE_DATA_NodeRecord* node = group->free_head;
  // The head moves on before the reset below, which clears the node's next link.
  group->free_head = node->next;
  *node = LE_DATA_NodeRecord{};
  return node;
}

// The node must have left the LRU list, because next now links free nodes. It becomes the head, so
// the next item created in the group gets the same id.
int LI_DATA_ReleaseNode(LE_DATA_NodeRecord* node, LE_DATA_GroupRecord* group) {
  if (node == nullptr || group == nullptr) return 0;
  node->source = nullptr;
  node->previous = nullptr;
  node->next = group->free_head;
  group->free_head = node;
  return 1;
}

int LI_DATA_ReleaseNodeSource(LE_DATA_NodeRecord* node) {
  if (node == nullptr || node->source == nullptr) return 0;
  // Both sources clear node->source in ReleaseItem, so a second release is refused above.
  return node->source->ReleaseItem(node) ? 1 : 0;
}

// Null for any id that names no attached item. An id carries no trace of reuse: after its item is
// freed, an old id finds whatever item took the node next.
LE_DATA_NodeRecord* LI_DATA_NodeOf(LE_DATA_DataId id) {
  const std::uint32_t group = LE_DATA_GroupOf(id), item = LE_DATA_ItemOf(id);
  if (group == 0 || group >= LE_DATA_GROUP_COUNT) return nullptr;
  const LE_DATA_GroupRecord& g = data_groups[group];
  if (g.nodes == nullptr || item >= g.count || g.nodes[item].source == nullptr) return nullptr;
  return &g.nodes[item];
}

// ---------------------------------------------------------------- memory and external items

int LI_DATA_AttachMemoryItem(LI_DATA_MemorySourceClass* source, LE_DATA_NodeRecord* node, std::uint32_t size,
                             std::int32_t type) {
  if (source == nullptr || node == nullptr) return 0;
  ++source->attached_items;
  // LI_DATA_LoadNode allocates the block from stored_size later on.
  node->stored_size = node->current_size = size;
  node->data = nullptr;
  node->stored_type = node->current_type = type;
  node->source = source;
  return 1;
}

std::int32_t LI_DATA_GuessTypeFromExtension(const char* path) {
  const char* dot = path ? std::strrchr(path, '.') : nullptr;
  // Only the last dot counts. A dot in a folder name yields an extension with a slash in it, which
  // matches nothing and ends as the same type.
  if (dot == nullptr) return LE_DATA_DataUserCreated1;
  std::string ext;
  for (const char* p = dot + 1; *p; ++p) ext += static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
  // TAB has to be tested before the table, where it stands at the index of LE_DATA_DataUAP and
  // would give that type.
  if (ext == "UAP") return LE_DATA_DataUAP;
  if (ext == "TAB") return LE_DATA_DataDopeTAB;
  if (ext == "TXT") return LE_DATA_DataString;
  // Starts at 1 so that a file ending in UKN becomes LE_DATA_DataUserCreated1 and not type 0.
  for (int t = 1; t < LE_DATA_DATA_TYPE_COUNT; ++t)
    if (ext == data_type_extensions[t]) return t;
  return LE_DATA_DataUserCreated1;
}

int LI_DATA_AttachExternalFile(LI_DATA_ExternalFileSourceClass* source, LE_DATA_NodeRecord* node, const char* path,
                               std::int32_t type, std::uint32_t size) {
  if (source == nullptr || node == nullptr || path == nullptr || path[0] == '\0') return 0;
  // A size asks for a new file filled with the banner; 0 asks for an existing file, whose size is
  // measured. Type 0 means the caller named none.
  if (size != 0) {
    if (!FillWithBanner(path, size)) return 0;
    node->stored_size = size;
    node->stored_type = type != 0 ? type : LE_DATA_DataUserCreated1;
  } else {
    std::uint32_t found = 0;
    if (!ExistingFileSize(path, &found)) return 0;
    node->stored_size = found;
    node->stored_type = type != 0 ? type : LI_DATA_GuessTypeFromExtension(path);
  }
  char* copy = CopyPath(path);
  if (copy == nullptr) return 0;
  node->source_word.path = copy;
  node->current_size = node->stored_size;
  node->current_type = node->stored_type;
  node->data = nullptr;
  // Source and count are set last, so after any failure the node is still unattached and can
  // simply go back to its group.
  node->source = source;
  ++source->attached_items;
  return 1;
}

LE_DATA_DataId LE_DATA_CreateExternalFileItem(const char* path, std::int32_t type, std::uint32_t size,
                                              std::uint16_t group) {
  if (data_external_file_source == nullptr || group == 0 || group >= LE_DATA_GROUP_COUNT) return LED_EI;
  LE_DATA_GroupRecord* g = &data_groups[group];
  LE_DATA_NodeRecord* node = LI_DATA_TakeFreeNode(g);
  if (node == nullptr) return LED_EI;
  if (!LI_DATA_AttachExternalFile(data_external_file_source, node, path, type, size)) {
    if (node->source) LI_DATA_ReleaseNodeSource(node);
    LI_DATA_ReleaseNode(node, g);
    return LED_EI;
  }
  // The item number is the node's index in the group's array.
  return LE_DATA_IdFromGroupItem(group, static_cast<std::uint32_t>(node - g->nodes));
}

// Changes stored_size only; current_size keeps describing the loaded data until the next load.
int LI_DATA_RefreshExternalFileSize(LE_DATA_NodeRecord* node) {
  std::uint32_t size = 0;
  if (node == nullptr || node->source_word.path == nullptr || !ExistingFileSize(node->source_word.path, &size))
    return 0;
  node->stored_size = size;
  return 1;
}

// ---------------------------------------------------------------- the cache

void LI_DATA_LinkLRUHead(LE_DATA_NodeRecord* node) {
  // The node must not be in the list already, or its neighbours would keep stale links.
  node->previous = nullptr;
  node->next = data_lru_head;
  if (data_lru_head) data_lru_head->previous = node;
  data_lru_head = node;
  // The first node of an empty list is both head and tail.
  if (data_lru_tail == nullptr) data_lru_tail = node;
}

// Harmless for a node outside the list: it has no neighbours and is neither head nor tail.
void LI_DATA_UnlinkLRU(LE_DATA_NodeRecord* node) {
  if (node->previous) node->previous->next = node->next;
  else if (data_lru_head == node) data_lru_head = node->next;
  if (node->next) node->next->previous = node->previous;
  else if (data_lru_tail == node) data_lru_tail = node->previous;
  node->next = node->previous = nullptr;
}

void LI_DATA_TouchLRU(LE_DATA_NodeRecord* node) {
  // Locked items and memory items are not in the list and must not enter it here.
  if (!Evictable(node) || data_lru_head == node) return;
  LI_DATA_UnlinkLRU(node);
  LI_DATA_LinkLRUHead(node);
}

int LI_DATA_LockNode(LE_DATA_NodeRecord* node) {
  if (node == nullptr || node->data == nullptr || node->lock_count == 0xFFFF) return 0;
  // The first lock takes the item off the list, which is what keeps LI_DATA_MakeRoom from choosing
  // it.
  if (node->lock_count == 0 && InLRU(node)) LI_DATA_UnlinkLRU(node);
  ++node->lock_count;
  return 1;
}

int LI_DATA_UnlockNode(LE_DATA_NodeRecord* node) {
  if (node == nullptr || node->data == nullptr || node->lock_count == 0) return 0;
  // The last unlock makes the item the most recently used one; a memory item stays off the list.
  if (--node->lock_count == 0 && Evictable(node)) LI_DATA_LinkLRUHead(node);
  return 1;
}

// Unloads from the tail until the bytes fit: with 30 MB of budget, 28 in use and 5 wanted, it goes
// on until at most 25 are in use. Evicting a changed external file item can bring up the save
// question.
int LI_DATA_MakeRoom(std::uint32_t bytes) {
  std::int64_t previous_free = 0;
  int rounds_without_progress = 0;
  for (;;) {
    // Signed, because the heap may already hold more than the budget.
    const std::int64_t free = std::int64_t{data_memory_budget} - LE_MEMORY_DataBytesUsed();
    if (free >= std::int64_t{bytes}) return 1;
    if (free > previous_free) {
      rounds_without_progress = 0;
    } else if (++rounds_without_progress > kMakeRoomRounds) {
      return 0;
    }
    previous_free = free;
    if (data_lru_tail == nullptr) return 0;
    LE_DATA_NodeRecord* victim = data_lru_tail;
    // LI_DATA_UnloadNode unlinks the victim before its hook and write-back run, so a failure there
    // still shortens the list and the loop goes on.
    if (!LI_DATA_UnloadNode(victim) && InLRU(victim)) return 0;  // cannot happen: the list holds unlocked items
  }
}

int LI_DATA_LoadNode(LE_DATA_NodeRecord* node) {
  if (node == nullptr || node->source == nullptr) return 0;
  // The file may have changed size since it was attached, and the block is allocated from this
  // figure.
  if (node->source == data_external_file_source && !LI_DATA_RefreshExternalFileSize(node)) return 0;
  LI_DATA_MakeRoom(HeapCharge(node->stored_size));
  // A node that is already loaded gives 0, not 1, so callers test node->data first.
  if (node->data != nullptr || node->stored_size == 0) return 0;
  void* block = LE_MEMORY_DataAlloc(node->stored_size);
  if (block == nullptr) return 0;
  // RunHook chooses by the current type, which has to be the stored one while the block holds
  // bytes as stored.
  node->current_type = node->stored_type;
  node->current_size = node->source->ReadBytes(node, block, node->stored_size, 0);
  if (node->current_size == 0) {
    FreeDataBlock(block);
    return 0;
  }
  // When the hook fails, RunHook has already freed the block and the node stays unloaded.
  if (!RunHook(data_after_load_hooks, node, &block)) return 0;
  node->lock_count = 0;
  node->changed = 0;
  LE_MEMORY_TouchBlock(block, static_cast<std::int32_t>(std::min<std::uint32_t>(node->current_size, INT32_MAX)));
  // Set before the test below, since Evictable wants a loaded node.
  node->data = block;
  if (Evictable(node)) LI_DATA_LinkLRUHead(node);
  return 1;
}

// A locked item is refused and an unloaded one counts as done. Past those tests the node ends up
// unloaded even when the result is 0.
int LI_DATA_UnloadNode(LE_DATA_NodeRecord* node) {
  if (node == nullptr) return 0;
  if (node->lock_count > 0 && node->data != nullptr) return 0;
  if (node->data == nullptr) return 1;
  if (InLRU(node)) LI_DATA_UnlinkLRU(node);
  void* block = node->data;
  // Cleared before the hook and the write-back, so the node counts as unloaded whatever they
  // return.
  node->data = nullptr;
  if (!RunHook(data_before_unload_hooks, node, &block)) return 0;
  const int result = node->source && node->source->WriteBack(node, block, node->current_size) ? 1 : 0;
  FreeDataBlock(block);
  return result;
}

// ---------------------------------------------------------------- the item interface

int LE_DATA_Load(LE_DATA_DataId id) {
  LE_DATA_NodeRecord* node = LI_DATA_NodeOf(id);
  if (node == nullptr) return 0;
  if (node->data != nullptr) {
    // A hit moves the item to the front of the list, away from eviction.
    LI_DATA_TouchLRU(node);
    return 1;
  }
  return LI_DATA_LoadNode(node);
}

// Without a lock the pointer may die at the next load of another item, which can evict this one;
// use LE_DATA_UseAndLock to keep it.
void* LE_DATA_Use(LE_DATA_DataId id) { return LE_DATA_Load(id) ? LI_DATA_NodeOf(id)->data : nullptr; }

void* LE_DATA_UseForWriting(LE_DATA_DataId id) {
  void* data = LE_DATA_Use(id);
  // An external file item will now ask about saving when it is unloaded.
  if (data) LI_DATA_NodeOf(id)->changed = 1;
  return data;
}

void* LE_DATA_UseAndLock(LE_DATA_DataId id) {
  if (!LE_DATA_Lock(id)) return nullptr;
  return LI_DATA_NodeOf(id)->data;
}

// Loads the item if needed and gives the new lock count, so 0 means failure.
std::uint16_t LE_DATA_Lock(LE_DATA_DataId id) {
  LE_DATA_NodeRecord* node = LI_DATA_NodeOf(id);
  if (node == nullptr || (node->data == nullptr && !LI_DATA_LoadNode(node))) return 0;
  return LI_DATA_LockNode(node) ? node->lock_count : 0;
}

// Gives the locks that remain; 0 is therefore both the last unlock and a failure.
std::uint16_t LE_DATA_Unlock(LE_DATA_DataId id) {
  LE_DATA_NodeRecord* node = LI_DATA_NodeOf(id);
  if (node == nullptr || !LI_DATA_UnlockNode(node)) return 0;
  return node->lock_count;
}

std::uint16_t LE_DATA_GetLockCount(LE_DATA_DataId id) {
  const LE_DATA_NodeRecord* node = LI_DATA_NodeOf(id);
  return node && node->data ? node->lock_count : 0;
}

// Neither loads nor touches the LRU order; null while the item is not in memory.
void* LE_DATA_GetPointer(LE_DATA_DataId id) {
  const LE_DATA_NodeRecord* node = LI_DATA_NodeOf(id);
  return node ? node->data : nullptr;
}

int LE_DATA_GetCurrentType(LE_DATA_DataId id) {
  const LE_DATA_NodeRecord* node = LI_DATA_NodeOf(id);
  return node ? node->current_type : 0;
}

// Loads first, so the answer is the type after the hook has run, whereas LE_DATA_GetCurrentType
// may still give the one set at attachment.
int LE_DATA_GetType(LE_DATA_DataId id) { return LE_DATA_Load(id) ? LI_DATA_NodeOf(id)->current_type : 0; }

std::uint32_t LE_DATA_GetCurrentSize(LE_DATA_DataId id) {
  const LE_DATA_NodeRecord* node = LI_DATA_NodeOf(id);
  return node ? node->current_size : 0;
}

// Gives 0 for an item that cannot be loaded; LE_DATA_GetCurrentSize answers without loading.
std::uint32_t LE_DATA_GetSize(LE_DATA_DataId id) { return LE_DATA_Load(id) ? LI_DATA_NodeOf(id)->current_size : 0; }

// Goes past the cache to the source: an external file gives its bytes on disk, without hooks or
// unsaved changes. A memory item returns a count but leaves the destination untouched.
std::uint32_t LE_DATA_ReadRaw(LE_DATA_DataId id, void* destination, std::uint32_t length, std::uint32_t offset) {
  LE_DATA_NodeRecord* node = LI_DATA_NodeOf(id);
  if (node == nullptr || destination == nullptr) return 0;
  return node->source->ReadBytes(node, destination, length, offset);
}

int LE_DATA_Unload(LE_DATA_DataId id) {
  LE_DATA_NodeRecord* node = LI_DATA_NodeOf(id);
  if (node == nullptr) return 0;
  return LI_DATA_UnloadNode(node);
}

int LE_DATA_UnlockAndUnload(LE_DATA_DataId id) {
  LE_DATA_NodeRecord* node = LI_DATA_NodeOf(id);
  if (node == nullptr) return 0;
  if (node->data == nullptr) return 1;
  // Drops a single lock. With two held, one remains, the unload is refused and the result is 0.
  LI_DATA_UnlockNode(node);
  return LI_DATA_UnloadNode(node);
}

int LE_DATA_UnloadAllUnlocked() {
  int locked_pictures = 0;
  for (int group = 1; group < LE_DATA_GROUP_COUNT; ++group) {
    LE_DATA_GroupRecord& g = data_groups[group];
    for (std::uint32_t i = 0; g.nodes && i < g.count; ++i) {
      LE_DATA_NodeRecord* node = &g.nodes[i];
      if (node->source == nullptr || node->data == nullptr) continue;
      if (node->lock_count == 0) {
        // Memory items stay, as their contents could not be loaded again.
        if (node->source != data_memory_source) LI_DATA_UnloadNode(node);
      } else if (node->current_type == LE_DATA_DataUAP || node->current_type == LE_DATA_DataNative ||
                 node->current_type == LE_DATA_DataGenericBitmap || node->current_type == LE_DATA_DataMESHX) {
        ++locked_pictures;
      }
    }
  }
  // Only locked items of the four types above give 0; other locked items do not count.
  return locked_pictures == 0 ? 1 : 0;
}

// The item comes back loaded and locked once, and LE_DATA_FreeItem drops that lock. A size of 0
// fails in LI_DATA_LoadNode.
LE_DATA_DataId LE_DATA_CreateMemoryItem(std::uint32_t size, std::int32_t type, std::uint16_t group) {
  if (group == 0 || group >= LE_DATA_GROUP_COUNT) return LED_EI;
  LE_DATA_GroupRecord* g = &data_groups[group];
  LE_DATA_NodeRecord* node = LI_DATA_TakeFreeNode(g);
  if (node == nullptr) return LED_EI;
  // Attached as a type without a hook, so no converter runs on a block that has no contents yet;
  // the wanted type is set after the load.
  if (!LI_DATA_AttachMemoryItem(data_memory_source, node, size, LE_DATA_DataUserCreated1) || !LI_DATA_LoadNode(node) ||
      !LI_DATA_LockNode(node)) {
    if (node->data) {
      // Freed directly, with no hook or write-back. A memory item is never in the LRU list, so
      // there is nothing to unlink.
      FreeDataBlock(node->data);
      node->data = nullptr;
    }
    if (node->source) LI_DATA_ReleaseNodeSource(node);
    LI_DATA_ReleaseNode(node, g);
    return LED_EI;
  }
  node->current_type = type;
  return LE_DATA_IdFromGroupItem(group, static_cast<std::uint32_t>(node - g->nodes));
}

int LE_DATA_FreeItem(LE_DATA_DataId id) {
  LE_DATA_NodeRecord* node = LI_DATA_NodeOf(id);
  if (node == nullptr) return 0;
  int result = 1;
  // Drops the lock taken at creation; items from other sources must be unlocked by the caller
  // beforehand.
  if (node->source == data_memory_source && !LI_DATA_UnlockNode(node)) result = 0;
  if (node->data != nullptr) {
    // Someone else still holds a lock, so the item stays attached.
    if (node->lock_count > 0) return 0;
    if (!LI_DATA_UnloadNode(node)) result = 0;
  }
  if (!LI_DATA_ReleaseNodeSource(node)) result = 0;
  if (!LI_DATA_ReleaseNode(node, GroupOfNode(id))) result = 0;
  return result;
}

// A binary search, so entries must be sorted by ascending key: a 32-bit little-endian key, then a
// 16-bit item number at byte 4. Nothing in the loop loads an item, so the unlocked table stays in
// place.
LE_DATA_DataId LE_DATA_IndexTableLookup(LE_DATA_DataId table, std::uint32_t key) {
  if (LE_DATA_GetType(table) != LE_DATA_DataIndexTable) return LED_EI;
  const LE_DATA_NodeRecord* node = LI_DATA_NodeOf(table);
  const auto* entries = static_cast<const std::uint8_t*>(node->data);
  // The division leaves out an incomplete entry at the end. With five entries the first probe is
  // entry 2, and a larger key goes on to entry 4.
  std::size_t low = 0, high = node->current_size / LE_DATA_INDEX_ENTRY_SIZE;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const std::uint8_t* e = entries + mid * LE_DATA_INDEX_ENTRY_SIZE;
    const std::uint32_t k = plat::GetLE32(e);
    // The item found lies in the table's own group: table 0x00030001 and item number 7 give
    // 0x00030007.
    if (k == key) return (table & 0xFFFF0000u) | plat::GetLE16(e + 4);
    if (k < key) low = mid + 1;
    else high = mid;
  }
  return LED_EI;
}

// ---------------------------------------------------------------- start-up and shut-down

void LI_DATA_InitSystem() {
  // Hooks start out empty, so only the types set below are converted, checked or refused on
  // loading.
  std::fill(std::begin(data_after_load_hooks), std::end(data_after_load_hooks), nullptr);
  std::fill(std::begin(data_before_unload_hooks), std::end(data_before_unload_hooks), nullptr);
  data_after_load_hooks[LE_DATA_DataBMP] = LI_DATA_ConvertBMPAfterLoad;
  data_after_load_hooks[LE_DATA_DataUAP] = LI_DATA_ConvertUAPAfterLoad;
  data_after_load_hooks[LE_DATA_DataNative] = LI_DATA_CheckObjectAfterLoad;
  data_after_load_hooks[LE_DATA_DataGBMTexture] = LI_DATA_ConvertGBMAfterLoad;
  data_after_load_hooks[LE_DATA_DataGBMPicture] = LI_DATA_ConvertGBMAfterLoad;
  data_after_load_hooks[LE_DATA_DataGenericBitmap] = LI_DATA_RefuseStoredSurfaceBitmap;
  data_before_unload_hooks[LE_DATA_DataGenericBitmap] = LI_DATA_FreeSurfaceBitmapBeforeUnload;
  data_lru_head = data_lru_tail = nullptr;
  data_memory_source = new (std::nothrow) LI_DATA_MemorySourceClass();
  if (data_memory_source == nullptr)
    LE_ERROR_Fatal("LI_DATA_InitSystem: Unable to create the memory data source (ran out of memory?).\r\n");
  data_external_file_source = new (std::nothrow) LI_DATA_ExternalFileSourceClass();
  if (data_external_file_source == nullptr)
    LE_ERROR_Fatal("LI_DATA_InitSystem: Unable to create the external file data source (ran out of memory?).\r\n");
  // Blanks the records without freeing nodes, so groups must be closed by LI_DATA_RemoveSystem
  // before a new start.
  for (LE_DATA_GroupRecord& g : data_groups) g = LE_DATA_GroupRecord{};
  // Limits this group to 300 items at a time; one more gets LED_EI until another is freed.
  if (!LI_DATA_AllocateGroup(LE_DATA_GROUP_MEMORY, 300))
    LE_ERROR_Fatal("LI_DATA_InitSystem: Unable to allocate the run-time item group (ran out of memory?).\r\n");
}

void LI_DATA_RemoveSystem() {
  // Groups are closed while both sources exist, since unloading and releasing call through
  // node->source. Changed external files may still bring up the save question here.
  for (int group = 1; group < LE_DATA_GROUP_COUNT; ++group) LE_DATA_CloseGroup(static_cast<std::uint16_t>(group));
  delete data_memory_source;
  data_memory_source = nullptr;
  delete data_external_file_source;
  data_external_file_source = nullptr;
  data_lru_head = data_lru_tail = nullptr;
  // After a restart, files made earlier count as foreign, and FillWithBanner will not replace
  // them.
  data_created_files.clear();
}
