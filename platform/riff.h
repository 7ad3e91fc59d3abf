// RIFF files over memory: a reader over a caller's bytes and a writer into a
// growing buffer. Chunks are a four-character id, a little-endian u32 size and
// the data, padded to an even length; a form ("RIFF") or list ("LIST") chunk's
// data begins with its four-character type and holds further chunks.
//
// Every size read is checked against the bytes that hold it: a chunk that does
// not fit in its parent (or a form that does not fit in the buffer) is never
// returned, and the reader remembers that it met a broken structure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bytes.h"

namespace plat {

constexpr std::uint32_t FourCC(const char (&s)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[0])) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[1])) << 8) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[2])) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[3])) << 24);
}

constexpr std::uint32_t kRiffId = FourCC("RIFF");
constexpr std::uint32_t kListId = FourCC("LIST");

// One chunk found by the reader.
struct RiffChunk {
  std::uint32_t id = 0;
  std::uint32_t size = 0;       // bytes of data as the header gives them
  std::uint32_t form_type = 0;  // for "RIFF" and "LIST": the type; else 0
  std::size_t offset = 0;       // of the chunk's header in the buffer
  // The bytes a chunk's children (or its data) occupy.
  std::size_t DataOffset() const { return offset + 8; }
  std::size_t ChildrenOffset() const { return offset + (form_type ? 12 : 8); }
  std::size_t End() const { return offset + 8 + size; }
};

class RiffReader {
 public:
  RiffReader(const void* data, std::size_t size);

  // A top-level form of the given type.
  bool FindForm(std::uint32_t form_type, RiffChunk* out);
  // The first child of a form or list with the id (and, for ids "RIFF" and
  // "LIST", the form type when it is not 0), searched from the parent's start.
  bool FindChunk(const RiffChunk& parent, std::uint32_t id, RiffChunk* out, std::uint32_t form_type = 0);
  // The children in file order: with after null, the first; else the one after it.
  bool NextChunk(const RiffChunk& parent, const RiffChunk* after, RiffChunk* out);
  // Copies up to n bytes of the chunk's data from offset; returns the bytes copied.
  std::size_t Read(const RiffChunk& chunk, std::size_t offset, void* out, std::size_t n) const;
  // A checked reader over the chunk's data.
  ByteReader Data(const RiffChunk& chunk) const { return ByteReader(data_ + chunk.DataOffset(), chunk.size); }
  // The whole chunk, header included, as it stands in the buffer.
  const std::uint8_t* ChunkBytes(const RiffChunk& chunk) const { return data_ + chunk.offset; }

  // A chunk that did not fit in its parent was met.
  bool broken() const { return broken_; }

 private:
  bool ChunkAt(std::size_t offset, std::size_t limit, RiffChunk* out);

  const std::uint8_t* data_;
  std::size_t size_;
  bool broken_ = false;
};

// Writes chunks at the end of a buffer; nested chunks are closed in reverse
// order of their creation, and each close writes the chunk's size and pad byte.
class RiffWriter {
 public:
  explicit RiffWriter(std::vector<std::uint8_t>* out) : out_(out) {}

  bool CreateForm(std::uint32_t form_type) { return Create(kRiffId, form_type); }
  bool CreateChunk(std::uint32_t id) { return Create(id, 0); }
  // Appends data to the innermost open chunk.
  bool Write(const void* data, std::size_t n);
  // Closes the innermost open chunk; returns its size + 8 (0 on failure).
  std::uint32_t Close();

  int open_chunks() const { return static_cast<int>(open_.size()); }

 private:
  bool Create(std::uint32_t id, std::uint32_t form_type);

  std::vector<std::uint8_t>* out_;
  std::vector<std::size_t> open_;  // header offsets of the open chunks
};

}  // namespace plat
