/*
 * Builds nested binary chunks in memory and turns them into bytes. The free functions each make
 * one chunk by laying its fields into the fixed part in little-endian order; callers hang
 * sub-chunks or raw bytes on it with Add and AddBytes, and Encode puts the header word in front.
 * Add encodes the sub-chunk at once, so a tree is built from the leaves up, and later changes to a
 * sub-chunk do not reach its parent. Out-of-range timings and file-name indexes mark a chunk
 * invalid rather than throw, and the mark passes up through Add until the outermost Encode fails.
 */
#include "tools/datawriter/ChunkWriter.h"

#include <cstring>

#include "tools/datawriter/DataWriter.h"

namespace chunkwriter {

namespace {

using plat::AppendLE16;
using plat::AppendLE32;
void PutFloats(Bytes& out, const float* f, int n) {
  for (int i = 0; i < n; ++i) plat::AppendLEFloat(out, f[i]);
}

// The timing words keep 24 bits for a time, so the range is -8388608 to 8388607.
bool FitsSigned24(std::int32_t v) { return v >= -0x800000 && v <= 0x7FFFFF; }

// An element chunk: the three timing words, then the type's own fields.
Chunk Element(std::uint8_t id, const Timing& t, const Bytes& own = {}) {
  Bytes fixed;
  // Masking keeps a negative start in two's complement and out of the label's byte: start -1 with
  // label 2 gives 0x02FFFFFF.
  AppendLE32(fixed, (static_cast<std::uint32_t>(t.start) & 0xFFFFFF) | (static_cast<std::uint32_t>(t.label) << 24));
  // The end shares its word with the frame step in bits 24-29 and two flags: end 60, step 1, on
  // the parent clock gives 0x4100003C.
  AppendLE32(fixed, (static_cast<std::uint32_t>(t.end) & 0xFFFFFF) |
                        (static_cast<std::uint32_t>(t.frame_step & 0x3F) << 24) | (t.parent_clock ? 1u << 30 : 0) |
                        (t.end_word_bit31 ? 1u << 31 : 0));
  AppendLE32(fixed, (t.end_mode & 7u) | (t.only_visible ? 1u << 3 : 0) | (t.absolute_ids ? 1u << 4 : 0));
  fixed.insert(fixed.end(), own.begin(), own.end());
  Chunk c(id, std::move(fixed));
  // The masks above cut values that do not fit, so the chunk is marked to keep such bytes from
  // being written. End modes 4 to 7 would fit their three bits but are refused too.
  if (!FitsSigned24(t.start) || !FitsSigned24(t.end) || t.frame_step > 63 || t.end_mode > 3) c.Invalidate();
  return c;
}

Bytes Word(std::uint32_t v) {
  Bytes b;
  AppendLE32(b, v);
  return b;
}

}  // namespace

// A sub-chunk that fails to encode adds no bytes and makes this chunk invalid; no method sets
// valid_ back to true.
Chunk& Chunk::Add(const Chunk& sub) {
  Bytes bytes;
  if (!sub.Encode(&bytes)) valid_ = false;
  body_.insert(body_.end(), bytes.begin(), bytes.end());
  return *this;
}

Chunk& Chunk::AddBytes(const Bytes& bytes) {
  body_.insert(body_.end(), bytes.begin(), bytes.end());
  return *this;
}

bool Chunk::Encode(Bytes* out) const {
  // The length counts the 4-byte header and has to stay within 24 bits, or it would run into the
  // id. A Dimension chunk is 4 + 1 = 5 bytes; no padding follows, so the next chunk may begin at
  // an odd offset.
  const std::size_t length = 4 + fixed_.size() + body_.size();
  if (!valid_ || length > kMaxChunkLength) return false;
  AppendLE32(*out, static_cast<std::uint32_t>(length) | (static_cast<std::uint32_t>(id_) << 24));
  out->insert(out->end(), fixed_.begin(), fixed_.end());
  out->insert(out->end(), body_.begin(), body_.end());
  return true;
}

Bytes Chunk::Encode() const {
  Bytes out;
  if (!Encode(&out)) out.clear();
  return out;
}

Chunk Grouping(const Timing& t) { return Element(1, t); }
Chunk Indirect(const Timing& t, std::uint32_t child_item) { return Element(2, t, Word(child_item)); }
Chunk Bitmap(const Timing& t, std::uint32_t bitmap) { return Element(3, t, Word(bitmap)); }
Chunk Model(const Timing& t, std::uint32_t model, std::uint32_t further_a, std::uint32_t further_b) {
  Bytes own;
  AppendLE32(own, model);
  AppendLE32(own, further_a);
  AppendLE32(own, further_b);
  return Element(4, t, own);
}
Chunk Sound(const Timing& t, std::uint32_t wave) { return Element(5, t, Word(wave)); }
// The 10 in the parameter is not enforced by the language: the caller has to pass at least 10
// readable bytes.
Chunk Video(const Timing& t, const std::uint8_t settings[10]) { return Element(6, t, Bytes(settings, settings + 10)); }
Chunk Camera(const Timing& t, float near_plane, float far_plane, std::uint8_t notify_code) {
  Bytes own;
  plat::AppendLEFloat(own, near_plane);
  plat::AppendLEFloat(own, far_plane);
  own.push_back(notify_code);
  return Element(7, t, own);
}
Chunk Preloader(const Timing& t) { return Element(8, t, Word(0)); }
Chunk Mesh(const Timing& t, std::uint32_t mesh) { return Element(9, t, Word(mesh)); }
Chunk Tweeker(const Timing& t, std::uint8_t mode) { return Element(10, t, Bytes{mode}); }

Chunk Dimension(std::uint8_t dimension) { return Chunk(0x81, Bytes{dimension}); }
Chunk Offset2D(std::int32_t x, std::int32_t y) {
  Bytes b;
  AppendLE32(b, static_cast<std::uint32_t>(x));
  AppendLE32(b, static_cast<std::uint32_t>(y));
  return Chunk(0x82, b);
}
Chunk Matrix2D(const float m[9]) {
  Bytes b;
  PutFloats(b, m, 9);
  return Chunk(0x83, b);
}
Chunk Transform2D(std::int32_t x, std::int32_t y, std::int32_t origin_x, std::int32_t origin_y, float scale_x,
                  float scale_y, float angle) {
  Bytes b;
  for (std::int32_t v : {x, y, origin_x, origin_y}) AppendLE32(b, static_cast<std::uint32_t>(v));
  for (float v : {scale_x, scale_y, angle}) plat::AppendLEFloat(b, v);
  return Chunk(0x84, b);
}
Chunk Offset3D(float x, float y, float z) {
  Bytes b;
  for (float v : {x, y, z}) plat::AppendLEFloat(b, v);
  return Chunk(0x85, b);
}
Chunk Matrix3D(const float m[16]) {
  Bytes b;
  PutFloats(b, m, 16);
  return Chunk(0x86, b);
}
Chunk Transform3D(const float position[3], const float origin[3], const float angles_zxy[3], const float scale[3]) {
  Bytes b;
  // The order of this list is the order in the chunk: twelve floats, 48 bytes, so 52 with the
  // header.
  for (const float* v : {position, origin, angles_zxy, scale}) PutFloats(b, v, 3);
  return Chunk(0x87, b);
}
Chunk Bounds2D(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  Bytes b;
  for (std::int32_t v : {left, top, right, bottom}) AppendLE32(b, static_cast<std::uint32_t>(v));
  return Chunk(0x88, b);
}
Chunk Bounds3D(const float corners[24]) {
  Bytes b;
  PutFloats(b, corners, 24);
  return Chunk(0x89, b);
}
Chunk BoundsSize3D(float half_size) {
  Bytes b;
  plat::AppendLEFloat(b, half_size);
  return Chunk(0x8A, b);
}
Chunk MeshFrames(std::uint16_t frame_a, std::uint16_t frame_b, float blend) {
  Bytes b;
  AppendLE16(b, frame_a);
  AppendLE16(b, frame_b);
  plat::AppendLEFloat(b, blend);
  return Chunk(0x8B, b);
}
Chunk NotifyCode(std::uint8_t code) { return Chunk(0x8C, Bytes{code}); }
Chunk Frequency(std::uint16_t hertz) {
  Bytes b;
  AppendLE16(b, hertz);
  return Chunk(0x8D, b);
}
Chunk Volume(std::uint8_t volume) { return Chunk(0x8E, Bytes{volume}); }
// The cast keeps the sign in two's complement: -1 is stored as 0xFF.
Chunk Pan(std::int8_t pan) { return Chunk(0x8F, Bytes{static_cast<std::uint8_t>(pan)}); }
Chunk Settings(std::uint32_t word) { return Chunk(0x90, Word(word)); }
// Shares id 0x90 and the four-byte size with Settings; the chunk itself does not tell which of the
// two it holds.
Chunk SettingsFloat(float value) {
  Bytes b;
  plat::AppendLEFloat(b, value);
  return Chunk(0x90, b);
}
Chunk FileName(std::string_view name, int index) {
  Bytes b(name.begin(), name.end());
  b.push_back(0);
  // Indexes 1 to 5 become ids 20 to 24.
  Chunk c(static_cast<std::uint8_t>(20 + index - 1), b);
  if (index < 1 || index > 5) c.Invalidate();
  return c;
}
Chunk Dope(bool outline) {
  Bytes b(8, 0);
  b[4] = outline ? 1 : 0;
  return Chunk(40, b);
}
// Stored without a terminating zero, unlike FileName: the text's length follows from the chunk's
// length.
Chunk Annotation(std::string_view text) { return Chunk(50, Bytes(text.begin(), text.end())); }

}  // namespace chunkwriter
