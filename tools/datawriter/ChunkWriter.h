// Writing chunky sequences: chunks of a little-endian header word (bits 0-23
// the whole length with the header, bits 24-31 the id), a fixed header and
// nested chunks. Element chunks (ids 1-10) begin their fixed header with the
// start, end and mode words of their timing.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace chunkwriter {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kMaxChunkLength = 0xFFFFFF;

// The timing and modes of an element.
struct Timing {
  std::int32_t start = 0;  // ticks within the parent, signed 24-bit
  std::uint8_t label = 0;
  std::int32_t end = 0;         // ticks, signed 24-bit; 0 never ends
  std::uint8_t frame_step = 1;  // 0-63
  bool parent_clock = false;
  bool end_word_bit31 = false;
  std::uint8_t end_mode = 1;  // 0 discard, 1 remove, 2 hold, 3 loop
  bool only_visible = false;
  bool absolute_ids = false;  // data IDs hold their group
};

class Chunk {
 public:
  explicit Chunk(std::uint8_t id, Bytes fixed = {}) : id_(id), fixed_(std::move(fixed)) {}
  // Appends a sub-chunk (its bytes as it is now).
  Chunk& Add(const Chunk& sub);
  // Appends bytes as they stand after the fixed header and earlier sub-chunks.
  Chunk& AddBytes(const Bytes& bytes);
  // False (and nothing written) for a chunk that is too long or was made
  // from values outside their fields.
  bool Encode(Bytes* out) const;
  Bytes Encode() const;  // empty on failure
  bool valid() const { return valid_; }
  void Invalidate() { valid_ = false; }

 private:
  std::uint8_t id_;
  Bytes fixed_;
  Bytes body_;
  bool valid_ = true;
};

// Element chunks.
Chunk Grouping(const Timing& t);
Chunk Indirect(const Timing& t, std::uint32_t child_item);
Chunk Bitmap(const Timing& t, std::uint32_t bitmap);
Chunk Model(const Timing& t, std::uint32_t model, std::uint32_t further_a, std::uint32_t further_b);
// Wave 0: the file of a file-name sub-chunk.
Chunk Sound(const Timing& t, std::uint32_t wave);
// Opaque, setting B, alpha, pictures, audio sync, direct drawing, double size, decoder states A-C.
Chunk Video(const Timing& t, const std::uint8_t settings[10]);
Chunk Camera(const Timing& t, float near_plane, float far_plane, std::uint8_t notify_code);
Chunk Preloader(const Timing& t);
Chunk Mesh(const Timing& t, std::uint32_t mesh);
// Mode 0 resets, 2 interpolates over the tweeker's time, others set key A.
Chunk Tweeker(const Timing& t, std::uint8_t mode);

// Context sub-chunks.
Chunk Dimension(std::uint8_t dimension);
Chunk Offset2D(std::int32_t x, std::int32_t y);
Chunk Matrix2D(const float m[9]);
Chunk Transform2D(std::int32_t x, std::int32_t y, std::int32_t origin_x, std::int32_t origin_y, float scale_x,
                  float scale_y, float angle);
Chunk Offset3D(float x, float y, float z);
Chunk Matrix3D(const float m[16]);
// Position, origin, angles about z, x and y, scales.
Chunk Transform3D(const float position[3], const float origin[3], const float angles_zxy[3], const float scale[3]);
Chunk Bounds2D(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
Chunk Bounds3D(const float corners[24]);
Chunk BoundsSize3D(float half_size);
Chunk MeshFrames(std::uint16_t frame_a, std::uint16_t frame_b, float blend);
Chunk NotifyCode(std::uint8_t code);
Chunk Frequency(std::uint16_t hertz);
Chunk Volume(std::uint8_t volume);
Chunk Pan(std::int8_t pan);
Chunk Settings(std::uint32_t word);
Chunk SettingsFloat(float value);
// File-name sub-chunk 1-5; the name is stored with a terminating zero.
Chunk FileName(std::string_view name, int index = 1);
Chunk Dope(bool outline);
Chunk Annotation(std::string_view text);

}  // namespace chunkwriter
