// Video and audio codecs in place of the system's installed decompressors:
// a video stream's frames are decoded by its handler (or compression) code
// and an audio stream's chunks by its format tag. Uncompressed frames are
// ours; everything else goes through the codec library the system has.
//
// Decoded frames are kept whole inside the decoder; Present copies the last
// one into a caller's pixel buffer at 16, 24 or 32 bits per pixel (the 16-
// and 32-bit components where the buffer's masks put them), cut to the
// buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// The format of a video stream: the stream header's handler code and the
// bitmap header of its "strf" chunk (with any palette that follows it).
struct VideoStreamFormat {
  std::uint32_t handler = 0;      // four characters, or 0
  std::uint32_t compression = 0;  // the bitmap header's; 0 uncompressed
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: rows top-down
  std::uint16_t bit_count = 0;
  std::vector<std::uint8_t> extra;  // bytes after the 40-byte header
};

// A caller's pixel buffer.
struct FrameTarget {
  std::uint8_t* bits = nullptr;
  std::int32_t pitch = 0;  // bytes from one row to the next
  std::int32_t width = 0;
  std::int32_t height = 0;
  int bits_per_pixel = 0;                                     // 16, 24 or 32
  std::uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;  // for 16 and 32
};

class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;
  // Null when no codec of the format is to be had, or the size is not sane.
  static std::unique_ptr<VideoDecoder> Open(const VideoStreamFormat& format);
  // A decoder's name, for messages.
  static std::string HandlerText(std::uint32_t handler);

  // Decodes one chunk into the held frame. Hurry-up: the frame is only
  // needed by those after it (a decoder may skip converting it). An empty
  // chunk repeats the held frame. False when the codec refuses the chunk.
  virtual bool Decode(const std::uint8_t* chunk, std::size_t size, bool key_frame, bool hurry_up) = 0;

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  // The held frame: rows top-down, three bytes a pixel, red, green, blue.
  const std::vector<std::uint8_t>& frame() const { return rgb_; }

  // Copies the held frame to x, y of the target, each pixel zoom times in
  // both directions (zoom 1 or 2), cut to the target's size; false for a
  // target the copy cannot write.
  bool Present(const FrameTarget& target, std::int32_t x, std::int32_t y, int zoom = 1) const;

 protected:
  VideoDecoder(std::int32_t width, std::int32_t height);
  std::int32_t width_;
  std::int32_t height_;
  std::vector<std::uint8_t> rgb_;
};

// The format of an audio stream as its "strf" holds it.
struct AudioStreamFormat {
  std::uint16_t format_tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t samples_per_second = 0;
  std::uint32_t bytes_per_second = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits_per_sample = 0;
  std::vector<std::uint8_t> extra;
};

// Compressed audio to 16-bit interleaved samples of the stream's channels
// and rate (PCM streams need none).
class AudioDecoder {
 public:
  virtual ~AudioDecoder() = default;
  static std::unique_ptr<AudioDecoder> Open(const AudioStreamFormat& format);
  // Appends the samples of one chunk to out; false when the codec fails.
  virtual bool Decode(const std::uint8_t* chunk, std::size_t size, std::vector<std::int16_t>* out) = 0;
};

// Encodes frames of a fixed size for files of our own: MS Video 1 ("CRAM"),
// which the codec library both writes and reads. Frames are given as rows
// top-down of red, green, blue bytes.
class VideoEncoder {
 public:
  virtual ~VideoEncoder() = default;
  // Key frames every key_interval frames; quality 0 (best) to 31.
  static std::unique_ptr<VideoEncoder> OpenMsVideo1(std::int32_t width, std::int32_t height, int frame_rate,
                                                    int key_interval);
  // The compressed bytes of the next frame and whether it is a key frame.
  virtual bool Encode(const std::uint8_t* rgb, std::vector<std::uint8_t>* out, bool* key_frame) = 0;
  static constexpr std::uint32_t kHandler = 0x4D415243;  // "CRAM"
};

}  // namespace plat
