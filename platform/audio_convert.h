// Sample format conversion between PCM layouts, in place of the system's
// audio codec manager: any PCM source (1-8 channels, 8-32 bits in their
// containers) to PCM of 1 or 2 channels of 8 or 16 bits, at any rate (linear
// interpolation between source frames).
#pragma once
#include <cstdint>
#include <memory>

#include "platform/audio.h"

namespace plat {

// Convert flags.
constexpr std::uint32_t kConvertStart = 0x1;  // a jump: forget the frames carried over
constexpr std::uint32_t kConvertEnd = 0x2;    // the last data: flush what is carried

class AudioConverter {
 public:
  // Null when either format is not one the converter knows.
  static std::unique_ptr<AudioConverter> Open(const WaveFormat& source, const WaveFormat& output);

  // Converts whole source blocks of in (n bytes) into out (capacity bytes);
  // stops early when out is full. consumed and produced say how far it came.
  // False when out cannot hold even one block.
  bool Convert(const std::uint8_t* in, std::uint32_t n, std::uint8_t* out, std::uint32_t capacity,
               std::uint32_t flags, std::uint32_t* consumed, std::uint32_t* produced);
  void Reset();

 private:
  AudioConverter(const WaveFormat& source, const WaveFormat& output);
  void Decode(const std::uint8_t* block, std::int32_t* frame) const;
  void Encode(const std::int32_t* frame, std::uint8_t* out) const;

  WaveFormat source_;
  WaveFormat output_;
  std::uint32_t container_;  // bytes per source sample
  std::uint64_t step_;       // source frames per output frame, 32.32
  std::uint64_t phase_ = 0;  // between the carried frame and the next, 0.32
  bool have_previous_ = false;
  std::int32_t previous_[2] = {0, 0};
};

}  // namespace plat
