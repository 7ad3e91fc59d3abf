// AVI files of our own: drawn frames, either uncompressed 24-bit bitmaps or
// MS Video 1 ("CRAM"), and an optional 16-bit PCM sound track interleaved
// with them, a chunk of sound before each frame, with the "idx1" index.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace videowriter {

struct AviPlan {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t frame_rate = 15;  // frames a second
  std::uint32_t frames = 0;
  bool ms_video1 = true;  // else uncompressed 24-bit frames
  int key_interval = 15;
  std::uint32_t audio_rate = 0;     // 0: no sound track
  std::vector<std::int16_t> audio;  // mono samples
  bool extra_stream = false;        // a third (text) stream after the two
};

// Fills one frame: rows top-down of red, green, blue bytes.
using FrameMaker = std::function<void(std::uint32_t frame, std::vector<std::uint8_t>* rgb)>;

bool WriteAvi(const AviPlan& plan, const FrameMaker& make_frame, std::vector<std::uint8_t>* out, std::string* error);

// The intro videos of the game: name and bytes.
struct NamedFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};
bool MakeIntroVideos(std::vector<NamedFile>* out, std::string* error);

}  // namespace videowriter
