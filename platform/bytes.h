// Little-endian words in byte buffers: plain accessors for buffers whose size
// the caller has checked, a reader that checks every read against the end of
// its bytes, and appending writers for growing buffers.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace plat {

inline std::uint16_t GetLE16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t GetLE32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void PutLE16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLE32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline float GetLEFloat(const std::uint8_t* p) { return std::bit_cast<float>(GetLE32(p)); }

inline void AppendLE16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void AppendLE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  AppendLE16(out, static_cast<std::uint16_t>(v));
  AppendLE16(out, static_cast<std::uint16_t>(v >> 16));
}
inline void AppendLEFloat(std::vector<std::uint8_t>& out, float v) { AppendLE32(out, std::bit_cast<std::uint32_t>(v)); }

// Reads words in order from size bytes. A read that would pass the end reads
// nothing, gives 0 and leaves the reader failed; later reads fail too.
class ByteReader {
 public:
  ByteReader(const void* data, std::size_t size) : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}

  std::uint8_t U8() { return Take(1) ? data_[position_ - 1] : 0; }
  std::uint16_t U16() { return Take(2) ? GetLE16(data_ + position_ - 2) : 0; }
  std::uint32_t U32() { return Take(4) ? GetLE32(data_ + position_ - 4) : 0; }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  // Copies n bytes; false (nothing copied) when fewer are left.
  bool Read(void* out, std::size_t n) {
    if (!Take(n)) return false;
    if (n != 0) std::memcpy(out, data_ + position_ - n, n);
    return true;
  }
  // The next n bytes in place, moved past; null (and failed) when fewer are left.
  const std::uint8_t* Bytes(std::size_t n) { return Take(n) ? data_ + position_ - n : nullptr; }
  bool Skip(std::size_t n) { return Take(n); }
  // Moves to an offset from the start; false (and failed) past the end.
  bool Seek(std::size_t offset) {
    if (failed_ || offset > size_) return Fail();
    position_ = offset;
    return true;
  }

  bool ok() const { return !failed_; }
  std::size_t position() const { return position_; }
  std::size_t remaining() const { return size_ - position_; }

 private:
  bool Take(std::size_t n) {
    if (failed_ || n > size_ - position_) return Fail();
    position_ += n;
    return true;
  }
  bool Fail() {
    failed_ = true;
    return false;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
  bool failed_ = false;
};

}  // namespace plat
