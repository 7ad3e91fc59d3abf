/*
 * Walks and builds chunk trees in a flat byte buffer by offsets alone. The reader's searches all
 * go through ChunkAt, which checks a header against the end of whatever encloses it and fills a
 * RiffChunk that the caller hands back to go deeper or onward. The writer keeps a stack of open
 * header offsets: Create pushes one with a zero size, Write appends, and Close fills the size in
 * and pops it.
 */
#include "platform/riff.h"

#include <cstring>
#include <limits>

namespace plat {

namespace {
constexpr std::size_t kGrowStep = 4096;
constexpr std::size_t kMaxChunk = std::numeric_limits<std::uint32_t>::max();

// Where the chunk after one ending at end starts (its pad byte skipped, when present).
std::size_t NextOffset(const RiffChunk& chunk, std::size_t limit) {
  // The clamp covers a last odd chunk without its pad byte: 5 bytes of data at offset 12 end at
  // 25, and the next chunk starts at 26 unless the limit is 25.
  std::size_t next = chunk.End() + (chunk.size & 1);
  return next > limit ? limit : next;
}
}  // namespace

RiffReader::RiffReader(const void* data, std::size_t size)
    : data_(static_cast<const std::uint8_t*>(data)), size_(data ? size : 0) {}

bool RiffReader::ChunkAt(std::size_t offset, std::size_t limit, RiffChunk* out) {
  if (offset >= limit) return false;
  if (limit - offset < 8) {
    // A partial header inside a form; at the top level trailing bytes are ignored.
    if (limit != size_) broken_ = true;
    return false;
  }
  ByteReader header(data_ + offset, limit - offset);
  RiffChunk c;
  c.offset = offset;
  c.id = header.U32();
  c.size = header.U32();
  // The 8 header bytes are already consumed, so remaining() is exactly the room left for data.
  if (c.size > header.remaining()) {
    broken_ = true;
    return false;
  }
  if (c.id == kRiffId || c.id == kListId) {
    if (c.size < 4) {
      broken_ = true;
      return false;
    }
    c.form_type = header.U32();
  }
  *out = c;
  return true;
}

bool RiffReader::FindForm(std::uint32_t form_type, RiffChunk* out) {
  RiffChunk c;
  for (std::size_t at = 0; ChunkAt(at, size_, &c); at = NextOffset(c, size_)) {
    if (c.id == kRiffId && c.form_type == form_type) {
      *out = c;
      return true;
    }
  }
  return false;
}

// out may be the same object as after, as in FindChunk's loop: the offset is worked out before
// ChunkAt writes.
bool RiffReader::NextChunk(const RiffChunk& parent, const RiffChunk* after, RiffChunk* out) {
  if (!parent.form_type) return false;
  std::size_t limit = parent.End();
  std::size_t at = after ? NextOffset(*after, limit) : parent.ChildrenOffset();
  return ChunkAt(at, limit, out);
}

bool RiffReader::FindChunk(const RiffChunk& parent, std::uint32_t id, RiffChunk* out, std::uint32_t form_type) {
  RiffChunk c;
  for (bool more = NextChunk(parent, nullptr, &c); more; more = NextChunk(parent, &c, &c)) {
    if (c.id == id && (form_type == 0 || c.form_type == form_type)) {
      *out = c;
      return true;
    }
  }
  return false;
}

std::size_t RiffReader::Read(const RiffChunk& chunk, std::size_t offset, void* out, std::size_t n) const {
  if (!out || offset >= chunk.size) return 0;
  ByteReader data = Data(chunk);
  data.Skip(offset);
  if (n > data.remaining()) n = data.remaining();
  data.Read(out, n);
  return n;
}

bool RiffWriter::Create(std::uint32_t id, std::uint32_t form_type) {
  if (!out_) return false;
  std::uint8_t header[12];
  PutLE32(header, id);
  PutLE32(header + 4, 0);
  std::size_t n = 8;
  if (form_type) {
    PutLE32(header + 8, form_type);
    n = 12;
  }
  // Pushed before the header is written, since Write refuses data while no chunk is open.
  open_.push_back(out_->size());
  return Write(header, n);
}

bool RiffWriter::Write(const void* data, std::size_t n) {
  if (!out_ || open_.empty()) return false;
  if (n == 0) return true;
  // Measured from the outermost open header, which keeps every nested size within 32 bits too.
  if (!data || n > kMaxChunk - (out_->size() - open_.front())) return false;
  std::size_t need = out_->size() + n;
  if (need > out_->capacity()) out_->reserve((need + kGrowStep - 1) / kGrowStep * kGrowStep);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out_->insert(out_->end(), bytes, bytes + n);
  return true;
}

std::uint32_t RiffWriter::Close() {
  if (!out_ || open_.empty()) return 0;
  std::size_t start = open_.back();
  std::size_t length = out_->size() - start;
  if (length - 8 > kMaxChunk) return 0;
  auto size = static_cast<std::uint32_t>(length - 8);
  PutLE32(out_->data() + start + 4, size);
  open_.pop_back();
  // The pad byte of an odd chunk belongs to its parent.
  if (size & 1) {
    const std::uint8_t pad = 0;
    // Without a parent Write would refuse the byte. The result leaves the pad out: 3 data bytes
    // take 12 in the buffer but return 11.
    if (open_.empty()) {
      out_->push_back(pad);
    } else if (!Write(&pad, 1)) {
      return 0;
    }
  }
  return size + 8;
}

}  // namespace plat
