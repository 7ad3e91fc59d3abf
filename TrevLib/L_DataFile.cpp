// DATA: packed data files. A 28-byte header, an index of 16-byte entries and
// one zlib stream per item, inflated on demand straight into the item's block.
// The files are untrusted: the index is checked against the file's length
// before any of it is used, and a damaged stream fails its read.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Error.h"
#include "platform/bytes.h"
#include "platform/files.h"

// Opens a packed data file, registers its items as the nodes of one group and later inflates
// ranges of single items on request. LE_DATA_InitDatafile finds the file, constructs a source that
// checks the header, and has LI_DATA_ReadDataFileIndex turn index entries into nodes that point
// back at that source. ReadBytes then seeks to a node's stream and runs LI_DATA_InflateStream,
// whose two callbacks share one range record. The source keeps a single open file for all its
// items and counts them, so releasing the last one deletes the source and closes the file.
const char data_file_magic[7] = {'T', 'r', 'e', 'v', 'o', 'k', '\0'};

namespace {

// A deflate stream cannot expand more than 1032 to 1; anything claiming more
// is a damaged index entry, and its size must not become an allocation.
constexpr std::uint64_t kMaxInflateRatio = 1032;
constexpr std::uint64_t kInflateSlack = 1024;

// A data file whose header is not one the game built: the start cannot go on,
// and the person is told which file and what mends it.
[[noreturn]] void FatalDamagedFile() {
  // Appends to the text already in error_message_text, so the caller must have written its own
  // terminated message there first.
  const std::size_t used = std::strlen(error_message_text);
  std::snprintf(error_message_text + used, sizeof error_message_text - used,
                "The game cannot start: rebuild it or reinstall it to restore the file.\r\n");
  LE_ERROR_FatalStart(error_message_text);
}

// The format must take exactly one string, the path. Being noreturn, it also lets the
// constructor's switch cases end without a break.
[[noreturn]] void FatalAboutFile(const char* format, const char* path) {
  std::snprintf(error_message_text, sizeof error_message_text, format, path);
  FatalDamagedFile();
}

void ReportBadIndex(const std::string& path, const char* what, std::uint32_t entry) {
  std::snprintf(error_message_text, sizeof error_message_text,
                "LI_DATA_ReadDataFileIndex: Data file \"%s\" has a damaged index (%s at entry %u).\r\n", path.c_str(),
                what, entry);
  LE_ERROR_Message(error_message_text, 3, 0);
}

bool SeekTo(std::FILE* file, std::uint64_t offset) {
  return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

// One item's entry in a data file's index.
struct IndexEntry {
  std::uint32_t offset = 0, size = 0, type = 0, compressed = 0;
};

}  // namespace

// Compares the seven magic bytes only; the eighth byte of the field is skipped unread. The fields
// add up to the header size: 8 + 2 + 2 + 8 + 4 + 4 = 28.
LI_DATA_HeaderCheck LI_DATA_CheckDataFileHeader(const std::uint8_t* bytes, std::size_t length,
                                                LI_DATA_FileHeader* header) {
  if (bytes == nullptr || length < LE_DATA_FILE_HEADER_SIZE) return LI_DATA_HEADER_SHORT;
  if (std::memcmp(bytes, data_file_magic, sizeof data_file_magic) != 0) return LI_DATA_HEADER_BAD_MAGIC;
  plat::ByteReader r(bytes, length);
  r.Skip(8);  // the magic in its 8-byte field
  LI_DATA_FileHeader h;
  h.major = static_cast<std::int16_t>(r.U16());
  h.minor = static_cast<std::int16_t>(r.U16());
  r.Skip(8);
  h.item_count = r.U32();
  h.header_word = r.U32();
  // Filled in before the version is judged, so that a caller told BAD_VERSION can still print the
  // version it found. After SHORT or BAD_MAGIC the caller's record is untouched.
  if (header) *header = h;
  if (h.major != LE_DATA_FILE_MAJOR_VERSION || h.minor != LE_DATA_FILE_MINOR_VERSION) return LI_DATA_HEADER_BAD_VERSION;
  return LI_DATA_HEADER_GOOD;
}

LI_DATA_DataFileSourceClass::LI_DATA_DataFileSourceClass(const char* path) : LI_DATA_GenericDataSourceClass(nullptr) {
  if (path == nullptr || path[0] == '\0') return;
  file_path = path;
  // The base class keeps only a pointer, which here points into file_path; changing that string
  // later would leave name dangling.
  name = file_path.c_str();
  std::FILE* f = plat::OpenFile(file_path, "rb");
  if (f == nullptr) {
    std::snprintf(error_message_text, sizeof error_message_text,
                  "LI_DATA_DataFileSourceClass: Unable to open data file \"%s\" with current directory \"%s\".\r\n",
                  path, plat::HomeFolder().c_str());
    LE_ERROR_Fatal(error_message_text);
  }
  std::uint8_t bytes[LE_DATA_FILE_HEADER_SIZE];
  const std::size_t got = std::fread(bytes, 1, sizeof bytes, f);
  LI_DATA_FileHeader header;
  const LI_DATA_HeaderCheck check = LI_DATA_CheckDataFileHeader(bytes, got, &header);
  // Stays 0 when the length cannot be measured. The index check then refuses the file, since even
  // an empty index ends at byte 28.
  std::uint64_t length = 0;
  if (check == LI_DATA_HEADER_GOOD && std::fseek(f, 0, SEEK_END) == 0) {
    const long end = std::ftell(f);
    if (end > 0) length = static_cast<std::uint64_t>(end);
  }
  // Closed here because the cases below do not return, and file, which the destructor closes, is
  // not set until the header has passed.
  if (check != LI_DATA_HEADER_GOOD) std::fclose(f);
  switch (check) {
    case LI_DATA_HEADER_SHORT:
      FatalAboutFile(
          "LI_DATA_DataFileSourceClass: Unable to read full header info from data file \"%s\".  Maybe it is not a "
          "data file?\r\n",
          path);
    case LI_DATA_HEADER_BAD_MAGIC:
      FatalAboutFile(
          "LI_DATA_DataFileSourceClass: Invalid header in data file \"%s\".  Maybe it is not a data file?\r\n", path);
    case LI_DATA_HEADER_BAD_VERSION:
      std::snprintf(error_message_text, sizeof error_message_text,
                    "LI_DATA_DataFileSourceClass: Data file \"%s\" is version %u.%u, we need %u.%u.\r\n", path,
                    static_cast<unsigned>(header.major), static_cast<unsigned>(header.minor),
                    unsigned{LE_DATA_FILE_MAJOR_VERSION}, unsigned{LE_DATA_FILE_MINOR_VERSION});
      FatalDamagedFile();
    case LI_DATA_HEADER_GOOD:
      break;
  }
  file = f;
  file_length = length;
  item_count = header.item_count;
  header_word = header.header_word;
}

LI_DATA_DataFileSourceClass::~LI_DATA_DataFileSourceClass() {
  if (file) std::fclose(file);
}

int LI_DATA_DataFileSourceClass::ReleaseItem(LE_DATA_NodeRecord* node) {
  node->source = nullptr;
  // Deletes the source on the last release: with three items attached, the third call does it. The
  // caller must not use the source after that.
  if (--attached_items <= 0) delete this;  // the file stays open while any item is attached
  return 1;
}

// The file is open for reading only, so changed bytes are dropped and the next load inflates the
// stored ones again.
int LI_DATA_DataFileSourceClass::WriteBack(LE_DATA_NodeRecord*, void*, std::uint32_t) { return 1; }

int LI_DATA_DataFileSourceClass::Describe(LE_DATA_NodeRecord*, char* buffer, std::size_t size) {
  return LI_DATA_CopyDescription("data file \"" + file_path + "\"", buffer, size);
}

// Returns 1 with every item attached, or 0 with none attached. All checks come before the group is
// allocated, so a damaged index leaves the group as it was.
int LI_DATA_ReadDataFileIndex(LI_DATA_DataFileSourceClass* source, std::uint16_t group, std::uint16_t extra_nodes) {
  if (source == nullptr || source->file == nullptr) return 0;
  const std::uint32_t n = source->item_count;
  // Computed in 64 bits because the count comes straight from the file, and a large one times 16
  // would wrap in 32.
  const std::uint64_t index_end = LE_DATA_FILE_HEADER_SIZE + std::uint64_t{n} * LE_DATA_FILE_INDEX_ENTRY_SIZE;
  // A group is walked with a 16-bit index.
  if (std::uint64_t{n} + extra_nodes > 0xFFFF) {
    ReportBadIndex(source->file_path, "more items than a group holds", n);
    return 0;
  }
  if (index_end > source->file_length) {
    ReportBadIndex(source->file_path, "index past the end of the file", n);
    return 0;
  }
  // The item limit above keeps this allocation to at most 65535 * 16 = 1048560 bytes.
  std::vector<std::uint8_t> index(static_cast<std::size_t>(n) * LE_DATA_FILE_INDEX_ENTRY_SIZE);
  if (!SeekTo(source->file, LE_DATA_FILE_HEADER_SIZE) ||
      (n > 0 && std::fread(index.data(), 1, index.size(), source->file) != index.size()))
    return 0;
  std::vector<IndexEntry> entries(n);
  plat::ByteReader in(index.data(), index.size());
  for (IndexEntry& e : entries) {
    e.offset = in.U32();
    e.size = in.U32();
    e.type = in.U32();
    e.compressed = in.U32();
    in.Skip(LE_DATA_FILE_INDEX_ENTRY_SIZE - 16);
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    // Widened so that offset + compressed and the ratio product cannot wrap past their checks. A
    // 100-byte stream may claim at most 100 * 1032 + 1024 = 104224 bytes. The type is compared
    // unsigned, so values that would turn negative in the node are refused too.
    const std::uint64_t offset = entries[i].offset, size = entries[i].size, type = entries[i].type,
                        compressed = entries[i].compressed;
    const char* fault = nullptr;
    if (type >= LE_DATA_DATA_TYPE_COUNT) fault = "unknown data type";
    else if (offset + compressed > source->file_length) fault = "item past the end of the file";
    else if (size > compressed * kMaxInflateRatio + kInflateSlack) fault = "size larger than its stream can hold";
    if (fault) {
      ReportBadIndex(source->file_path, fault, i);
      return 0;
    }
  }
  if (!LI_DATA_AllocateGroup(group, static_cast<int>(n + extra_nodes))) return 0;
  LE_DATA_GroupRecord& g = data_groups[group];
  for (std::uint32_t i = 0; i < n; ++i) {
    const IndexEntry& e = entries[i];
    LE_DATA_NodeRecord& node = g.nodes[i];
    // Resets the whole record, free-list links included, before the item's fields are set. Nodes
    // from n on are not touched here, so they keep whatever links LI_DATA_AllocateGroup gave them.
    node = LE_DATA_NodeRecord{};
    node.file_offset = e.offset;
    node.stored_size = node.current_size = e.size;
    node.stored_type = node.current_type = static_cast<std::int32_t>(e.type);
    node.source_word.compressed_size = e.compressed;
    node.source = source;
  }
  // The extra nodes stay free for later items.
  g.free_head = extra_nodes > 0 ? &g.nodes[n] : nullptr;
  // Counted only once nothing can fail any more; ReleaseItem counts the same number down again.
  source->attached_items += static_cast<std::int32_t>(n);
  return 1;
}

int LE_DATA_InitDatafile(const char* name, std::uint16_t group, std::uint16_t extra_nodes,
                         LE_DIRINI_PathListPointer caller_paths) {
  std::string found;
  if (name == nullptr || !LE_DIRINI_FindFile(name, &found, caller_paths)) {
    std::snprintf(error_message_text, sizeof error_message_text,
                  "LE_DATA_InitDatafile: Unable to find a data file with name \"%s\" in the usual places.\r\n",
                  name ? name : "");
    LE_ERROR_Message(error_message_text, 3, 0);
    return 0;
  }
  // Group 0, groups from LE_DATA_GROUP_MEMORY up and groups already open are refused before the
  // file is opened.
  if (group == 0 || group >= LE_DATA_GROUP_MEMORY || data_groups[group].nodes != nullptr) return 0;
  auto* source = new (std::nothrow) LI_DATA_DataFileSourceClass(found.c_str());
  if (source == nullptr) return 0;
  // On success the attached nodes keep the source alive, and it must not be deleted here.
  if (source->file != nullptr && LI_DATA_ReadDataFileIndex(source, group, extra_nodes)) {
    // A file without items has nothing attached to keep its source alive.
    if (source->attached_items == 0) delete source;
    return 1;
  }
  // No node refers to the source on this path, so it can be deleted directly, which also closes
  // its file.
  delete source;
  return 0;
}

std::uint32_t LI_DATA_DataFileSourceClass::ReadBytes(LE_DATA_NodeRecord* node, void* destination, std::uint32_t length,
                                                     std::uint32_t offset) {
  if (node == nullptr || destination == nullptr || file == nullptr || offset >= node->stored_size) return 0;
  // The offset is below stored_size here, so the subtraction cannot wrap. A request running past
  // the item's end is shortened: offset 90 of a 100-byte item with length 50 gives 10.
  const std::uint32_t count = std::min(node->stored_size - offset, length);
  if (count == 0) return 0;
  LI_DATA_InflateRangeRecord range;
  // A stream can only be inflated from its start, so the bytes before offset are produced and
  // thrown away. A read deep in an item costs as much as reading everything up to that point.
  range.file = file;
  range.destination = static_cast<std::uint8_t*>(destination);
  range.compressed_left = node->source_word.compressed_size;
  range.skip_left = offset;
  range.wanted_left = count;
  // All items share this file position, so each read has to seek to its own stream.
  if (!SeekTo(file, node->file_offset)) return 0;
  std::uint8_t work[LI_DATA_INFLATE_WORK_SIZE];
  const LI_DATA_InflateResult result = LI_DATA_InflateStream(LI_DATA_InflateReadCallback, LI_DATA_InflateWriteCallback,
                                                             work, &range);
  // A range that arrived only in part counts as a failure, though the destination may already have
  // been partly written.
  if (range.wanted_left != 0) return 0;
  // A read that stops before the item's end succeeds once its range arrived;
  // a read to the end also needs the stream to end cleanly (its checksum).
  const bool to_the_end = std::uint64_t{offset} + count >= node->stored_size;
  if (to_the_end && result != LI_DATA_INFLATE_OK && result != LI_DATA_INFLATE_OTHER) return 0;
  return count;
}

std::uint32_t LI_DATA_InflateReadCallback(std::uint8_t* input, std::uint32_t* chunk_size, void* user) {
  auto* range = static_cast<LI_DATA_InflateRangeRecord*>(user);
  if (range->done || range->compressed_left == 0) return 0;
  // Capped by what is left of this item's stream, so input never runs on into the bytes of the
  // next item.
  const std::uint32_t want = std::min(range->compressed_left, *chunk_size);
  const std::size_t got = std::fread(input, 1, want, range->file);
  range->compressed_left -= static_cast<std::uint32_t>(got);
  if (got < want) range->compressed_left = 0;  // the file ended early: no more input
  return static_cast<std::uint32_t>(got);
}

int LI_DATA_InflateWriteCallback(std::uint8_t* window, std::uint32_t* produced, void* user) {
  auto* range = static_cast<LI_DATA_InflateRangeRecord*>(user);
  if (range->done) return 0;
  std::uint32_t n = *produced;
  // With offset 20000, length 5000 and full windows of 12288, the first window is skipped and
  // leaves 7712 to skip. The second skips those and copies 4576, and the third copies the last
  // 424.
  if (range->skip_left >= n) {
    range->skip_left -= n;
    return 1;
  }
  window += range->skip_left;
  n -= range->skip_left;
  range->skip_left = 0;
  // Reached when an earlier window ended exactly where the range did. That call returned 1, which
  // lets a read to the item's end go on to the stream's checksum.
  if (range->wanted_left == 0) {
    range->done = 1;
    return 0;
  }
  const std::uint32_t take = std::min(n, range->wanted_left);
  std::memcpy(range->destination, window, take);
  range->destination += take;
  range->wanted_left -= take;
  if (take < n) {
    range->done = 1;  // the stream holds more than the item: stop here
    return 0;
  }
  return 1;
}

// zlib is driven with Z_NO_FLUSH throughout: a call that cannot progress
// returns Z_BUF_ERROR, which means the input ran out before the stream ended.
LI_DATA_InflateResult LI_DATA_InflateStream(LI_DATA_InflateReadFunction read, LI_DATA_InflateWriteFunction write,
                                            std::uint8_t* work_buffer, void* user) {
  z_stream z;
  // The zeroed allocator fields make zlib use its default memory functions.
  std::memset(&z, 0, sizeof z);
  if (inflateInit2(&z, MAX_WBITS) != Z_OK) return LI_DATA_INFLATE_SETUP;
  // The work buffer must hold LI_DATA_INFLATE_WORK_SIZE bytes: 12288 of output followed by 4096 of
  // input.
  std::uint8_t* const window = work_buffer;
  std::uint8_t* const input = work_buffer + LI_DATA_INFLATE_WINDOW_SIZE;
  bool end_of_input = false;
  for (;;) {
    // Refilled only when zlib has used up the chunk. After the input ends the loop still calls
    // inflate, which may hold output that did not fit the last window.
    if (z.avail_in == 0 && !end_of_input) {
      std::uint32_t chunk = LI_DATA_INFLATE_INPUT_SIZE;
      const std::uint32_t got = read(input, &chunk, user);
      if (got == 0) end_of_input = true;
      z.next_in = input;
      z.avail_in = std::min<std::uint32_t>(got, LI_DATA_INFLATE_INPUT_SIZE);
    }
    // Each round starts over at the front of the window; zlib keeps its own history, so the
    // consumer's bytes may be overwritten.
    z.next_out = window;
    z.avail_out = LI_DATA_INFLATE_WINDOW_SIZE;
    const int status = inflate(&z, Z_NO_FLUSH);
    std::uint32_t produced = static_cast<std::uint32_t>(LI_DATA_INFLATE_WINDOW_SIZE - z.avail_out);
    // Output is handed over before the status is looked at, because the call that returns
    // Z_STREAM_END can also produce the last bytes. An empty round is not taken as a refusal.
    const bool more_wanted = produced == 0 || write(window, &produced, user) != 0;
    if (status == Z_STREAM_END || !more_wanted) break;
    if (status == Z_OK) continue;
    inflateEnd(&z);
    switch (status) {
      case Z_NEED_DICT:
      case Z_DATA_ERROR:
        return LI_DATA_INFLATE_DATA;
      case Z_BUF_ERROR:
      case Z_MEM_ERROR:
        return LI_DATA_INFLATE_BUFFER;
      default:
        return LI_DATA_INFLATE_OTHER;
    }
  }
  // An early stop by the consumer also ends here with OK, so OK alone does not prove that the
  // checksum was reached.
  return inflateEnd(&z) == Z_OK ? LI_DATA_INFLATE_OK : LI_DATA_INFLATE_DATA;
}
