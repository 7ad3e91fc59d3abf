/*
 * Turns compressed or raw video and audio chunks into plain pixels and 16-bit samples, and
 * compresses frames to MS Video 1. The static Open functions check the format, pick a class by
 * handler, compression or format tag, and return an object only once its Start has succeeded, so
 * the Decode and Encode methods use their codec state without testing it again. Video ends up in
 * one held top-down RGB picture, which Decode overwrites and Present copies out, while audio is
 * appended to the caller's vector. Calls into libavcodec go through one table of function pointers
 * that is filled at first use and shared by all the classes.
 */
#include "platform/video_codec.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/macros.h>
}

#include "platform/log.h"

namespace plat {

namespace {

// libavcodec and libavutil are opened at the first codec a program starts:
// a program that plays no video never loads them and the hundred libraries
// they bring, which would cost every start of every program.
struct Libav {
  // True only when every pointer below was found. After a partial failure some of them may be set
  // and others null, so callers test this flag and not single pointers.
  bool loaded = false;
  // Each pointer takes its type from the library's own header, so a call is checked like a direct
  // one. The leading :: names the library's function and not the member being declared.
  decltype(&::av_channel_layout_default) av_channel_layout_default = nullptr;
  decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
  decltype(&::av_frame_free) av_frame_free = nullptr;
  decltype(&::av_frame_get_buffer) av_frame_get_buffer = nullptr;
  decltype(&::av_frame_make_writable) av_frame_make_writable = nullptr;
  decltype(&::av_frame_unref) av_frame_unref = nullptr;
  decltype(&::av_mallocz) av_mallocz = nullptr;
  decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
  decltype(&::av_packet_free) av_packet_free = nullptr;
  decltype(&::av_packet_unref) av_packet_unref = nullptr;
  decltype(&::av_pix_fmt_desc_get) av_pix_fmt_desc_get = nullptr;
  decltype(&::av_sample_fmt_is_planar) av_sample_fmt_is_planar = nullptr;
  decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
  decltype(&::avcodec_find_decoder) avcodec_find_decoder = nullptr;
  decltype(&::avcodec_find_encoder) avcodec_find_encoder = nullptr;
  decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
  decltype(&::avcodec_open2) avcodec_open2 = nullptr;
  decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
  decltype(&::avcodec_receive_packet) avcodec_receive_packet = nullptr;
  decltype(&::avcodec_send_frame) avcodec_send_frame = nullptr;
  decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
};

// Stores the looked-up address with the type of the pointer it is given, and reports whether the
// symbol exists.
template <typename Fn>
bool Resolve(void* handle, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(dlsym(handle, name));
  return *fn != nullptr;
}

// Fills the table from a single handle. The av_frame, av_packet and other libavutil functions are
// found through it too, because dlsym also searches the libraries that the opened one depends on.
// The handle is not closed, since the pointers are valid only while the library stays loaded.
Libav Load() {
  Libav av;
  // The major version comes from the headers compiled against. The structures used here are read
  // and written field by field, and their layout may differ in another major version, so no other
  // one is tried.
  void* handle = dlopen("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    LOG_Warning("no video or audio codecs: %s", dlerror());
    return av;
  }
  bool ok = true;
  // Resolve stands before "&& ok" so that it runs even after an earlier miss. The other order
  // would stop looking at the first missing symbol.
  ok = Resolve(handle, "av_channel_layout_default", &av.av_channel_layout_default) && ok;
  ok = Resolve(handle, "av_frame_alloc", &av.av_frame_alloc) && ok;
  ok = Resolve(handle, "av_frame_free", &av.av_frame_free) && ok;
  ok = Resolve(handle, "av_frame_get_buffer", &av.av_frame_get_buffer) && ok;
  ok = Resolve(handle, "av_frame_make_writable", &av.av_frame_make_writable) && ok;
  ok = Resolve(handle, "av_frame_unref", &av.av_frame_unref) && ok;
  ok = Resolve(handle, "av_mallocz", &av.av_mallocz) && ok;
  ok = Resolve(handle, "av_packet_alloc", &av.av_packet_alloc) && ok;
  ok = Resolve(handle, "av_packet_free", &av.av_packet_free) && ok;
  ok = Resolve(handle, "av_packet_unref", &av.av_packet_unref) && ok;
  ok = Resolve(handle, "av_pix_fmt_desc_get", &av.av_pix_fmt_desc_get) && ok;
  ok = Resolve(handle, "av_sample_fmt_is_planar", &av.av_sample_fmt_is_planar) && ok;
  ok = Resolve(handle, "avcodec_alloc_context3", &av.avcodec_alloc_context3) && ok;
  ok = Resolve(handle, "avcodec_find_decoder", &av.avcodec_find_decoder) && ok;
  ok = Resolve(handle, "avcodec_find_encoder", &av.avcodec_find_encoder) && ok;
  ok = Resolve(handle, "avcodec_free_context", &av.avcodec_free_context) && ok;
  ok = Resolve(handle, "avcodec_open2", &av.avcodec_open2) && ok;
  ok = Resolve(handle, "avcodec_receive_frame", &av.avcodec_receive_frame) && ok;
  ok = Resolve(handle, "avcodec_receive_packet", &av.avcodec_receive_packet) && ok;
  ok = Resolve(handle, "avcodec_send_frame", &av.avcodec_send_frame) && ok;
  ok = Resolve(handle, "avcodec_send_packet", &av.avcodec_send_packet) && ok;
  av.loaded = ok;
  if (!av.loaded) LOG_Warning("no video or audio codecs: libavcodec lacks a function this program uses");
  return av;
}

// The codec libraries' functions; loaded is false when they are not to be had.
const Libav& Av() {
  // A local static is initialised once, even when several threads arrive together. A failed load
  // is kept as well: later calls get the same table with loaded false and do not try again.
  static const Libav av = Load();
  return av;
}

// Largest width or height accepted for decoding. It bounds the held picture at 4096 * 4096 * 3 =
// 50331648 bytes and keeps the int arithmetic on strides and sizes from overflowing.
constexpr std::int32_t kMaxSide = 4096;

// Packs four characters with the first in the lowest byte, the order they have in a file read as a
// little-endian word: 'c', 'r', 'a', 'm' gives 0x6D617263.
constexpr std::uint32_t Tag(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
}

// Lowers the letters A to Z byte by byte and leaves other bytes alone, independent of the locale.
// "CRAM", 0x4D415243, becomes 0x6D617263 and so matches the table entry.
std::uint32_t LowerTag(std::uint32_t t) {
  std::uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    auto c = static_cast<std::uint8_t>(t >> (8 * i));
    if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
    out |= static_cast<std::uint32_t>(c) << (8 * i);
  }
  return out;
}

// Handler codes (compared without case) of the codecs a video may name.
struct CodecTag {
  // Must be written in lower case in the table, because the lookup lowers only the code it
  // searches for.
  std::uint32_t tag;
  AVCodecID id;
};
const CodecTag kVideoTags[] = {
    {Tag('c', 'r', 'a', 'm'), AV_CODEC_ID_MSVIDEO1}, {Tag('m', 's', 'v', 'c'), AV_CODEC_ID_MSVIDEO1},
    {Tag('w', 'h', 'a', 'm'), AV_CODEC_ID_MSVIDEO1}, {Tag('m', 'j', 'p', 'g'), AV_CODEC_ID_MJPEG},
    {Tag('i', 'v', '5', '0'), AV_CODEC_ID_INDEO5},   {Tag('i', 'v', '4', '1'), AV_CODEC_ID_INDEO4},
    {Tag('i', 'v', '3', '2'), AV_CODEC_ID_INDEO3},   {Tag('i', 'v', '3', '1'), AV_CODEC_ID_INDEO3},
    {Tag('c', 'v', 'i', 'd'), AV_CODEC_ID_CINEPAK},  {Tag('m', 'r', 'l', 'e'), AV_CODEC_ID_MSRLE},
    {Tag('x', 'v', 'i', 'd'), AV_CODEC_ID_MPEG4},    {Tag('d', 'i', 'v', 'x'), AV_CODEC_ID_MPEG4},
    {Tag('f', 'm', 'p', '4'), AV_CODEC_ID_MPEG4},    {Tag('h', '2', '6', '4'), AV_CODEC_ID_H264},
    {Tag('z', 'm', 'b', 'v'), AV_CODEC_ID_ZMBV},     {Tag('t', 's', 'c', 'c'), AV_CODEC_ID_TSCC},
};
// Format tags of the audio codecs.
struct AudioTag {
  std::uint16_t tag;
  AVCodecID id;
};
// Plain PCM is not listed, so AudioDecoder::Open returns null for it.
const AudioTag kAudioTags[] = {
    {0x0002, AV_CODEC_ID_ADPCM_MS},  {0x0011, AV_CODEC_ID_ADPCM_IMA_WAV}, {0x0031, AV_CODEC_ID_GSM_MS},
    {0x0055, AV_CODEC_ID_MP3},       {0x0050, AV_CODEC_ID_MP2},           {0x0006, AV_CODEC_ID_PCM_ALAW},
    {0x0007, AV_CODEC_ID_PCM_MULAW},
};

// Tries the handler first and the compression code second, so a stream with an unknown handler is
// still decoded if its bitmap header names a known codec. Zero means "not given" and is skipped.
// AV_CODEC_ID_NONE tells the caller that neither is known.
AVCodecID VideoCodecOf(std::uint32_t handler, std::uint32_t compression) {
  for (std::uint32_t t : {handler, compression}) {
    if (t == 0) continue;
    for (const CodecTag& c : kVideoTags)
      if (c.tag == LowerTag(t)) return c.id;
  }
  if (compression == 1 || compression == 2) return AV_CODEC_ID_MSRLE;  // the bitmap run-length codes
  return AV_CODEC_ID_NONE;
}

int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Uncompressed bitmaps: 8 bits with a palette, 16 (5-5-5), 24 and 32.
class RawDecoder final : public VideoDecoder {
 public:
  // Relies on Open having limited width and height, which keeps both the negation of a negative
  // height and the stride product in range. Rows are padded to a multiple of four bytes: 5 pixels
  // of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so 16 bytes for 15 bytes of pixels.
  RawDecoder(const VideoStreamFormat& f)
      : VideoDecoder(f.width, f.height < 0 ? -f.height : f.height), bits_(f.bit_count), top_down_(f.height < 0),
        stride_(((f.width * f.bit_count + 31) / 32) * 4) {
    if (bits_ == 8) {
      // Palette entries are four bytes, blue, green, red and one unused, and are stored here as
      // red, green, blue. A short palette is accepted: the entries it lacks stay black, and
      // anything past 256 entries is ignored.
      for (std::size_t i = 0; i + 3 < f.extra.size() && i / 4 < 256; i += 4) {
        palette_[i / 4][0] = f.extra[i + 2];
        palette_[i / 4][1] = f.extra[i + 1];
        palette_[i / 4][2] = f.extra[i];
      }
    }
  }
  bool Decode(const std::uint8_t* chunk, std::size_t size, bool, bool hurry_up) override {
    if (size == 0) return true;
    // Checked before the hurry-up return, so a chunk too short for the whole picture is refused in
    // either mode and the held frame is left as it was.
    if (size < static_cast<std::size_t>(stride_) * height_) return false;
    if (hurry_up) return true;  // every frame stands alone
    for (std::int32_t y = 0; y < height_; ++y) {
      // The held picture is top-down. A bottom-up source is read from its last stored row
      // backwards: with height 4, output row 0 comes from stored row 3.
      const std::uint8_t* row = chunk + static_cast<std::size_t>(top_down_ ? y : height_ - 1 - y) * stride_;
      std::uint8_t* out = rgb_.data() + static_cast<std::size_t>(y) * width_ * 3;
      for (std::int32_t x = 0; x < width_; ++x, out += 3) {
        switch (bits_) {
          case 8:
            std::memcpy(out, palette_[row[x]], 3);
            break;
          case 16: {
            const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
            // Multiplying by 255 / 31 stretches five bits over the full byte range, so 31 becomes
            // 255 and 16 becomes 131. A plain shift by three would leave white at 248.
            out[0] = static_cast<std::uint8_t>(((v >> 10) & 31) * 255 / 31);
            out[1] = static_cast<std::uint8_t>(((v >> 5) & 31) * 255 / 31);
            out[2] = static_cast<std::uint8_t>((v & 31) * 255 / 31);
            break;
          }
          default: {
            const std::uint8_t* p = row + x * (bits_ / 8);
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
          }
        }
      }
    }
    return true;
  }

 private:
  // One of 8, 16, 24 or 32, which Open has checked. Decode treats whatever is not 8 or 16 as whole
  // bytes in blue, green, red order.
  int bits_;
  bool top_down_;
  std::int32_t stride_;
  std::uint8_t palette_[256][3] = {};
};

// Everything else through the codec library.
class LibDecoder final : public VideoDecoder {
 public:
  LibDecoder(std::int32_t w, std::int32_t h) : VideoDecoder(w, h) {}
  // Also cleans up after a Start that failed halfway: the free functions accept pointers that are
  // still null. Freeing the context releases its extradata too.
  ~LibDecoder() override {
    if (!Av().loaded) return;  // nothing was allocated
    Av().av_frame_free(&frame_);
    Av().av_packet_free(&packet_);
    Av().avcodec_free_context(&context_);
  }
  // Allocates and opens the codec. On false the object must be dropped, as Open does, because
  // Decode assumes that the context, frame and packet all exist.
  bool Start(AVCodecID id, const VideoStreamFormat& f) {
    if (!Av().loaded) return false;
    const AVCodec* codec = Av().avcodec_find_decoder(id);
    if (codec == nullptr) return false;
    context_ = Av().avcodec_alloc_context3(codec);
    frame_ = Av().av_frame_alloc();
    packet_ = Av().av_packet_alloc();
    if (!context_ || !frame_ || !packet_) return false;
    context_->width = width_;
    context_->height = height_;
    // Several codes can lead to one codec, so the stream's own code is passed on for decoders that
    // behave differently by tag.
    context_->codec_tag = f.handler ? f.handler : f.compression;
    // Some decoders choose their mode from this; MS Video 1 has an 8-bit palette form and a 16-bit
    // form.
    context_->bits_per_coded_sample = f.bit_count;
    // Frame threading would hold pictures back by some chunks. With one thread a chunk's picture
    // can be had right after sending it, which Decode counts on.
    context_->thread_count = 1;
    if (!f.extra.empty()) {
      // The context takes ownership of this block, so it must come from the library's allocator.
      // The zeroed padding after the data is required because parsers may read past the end.
      context_->extradata = static_cast<std::uint8_t*>(Av().av_mallocz(f.extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
      if (!context_->extradata) return false;
      std::memcpy(context_->extradata, f.extra.data(), f.extra.size());
      context_->extradata_size = static_cast<int>(f.extra.size());
    }
    return Av().avcodec_open2(context_, codec, nullptr) == 0;
  }
  // Sends one chunk and takes every picture the codec has ready, so the last one is held at the
  // end. A chunk that the codec accepts without giving a picture also returns false.
  bool Decode(const std::uint8_t* chunk, std::size_t size, bool key_frame, bool hurry_up) override {
    if (size == 0) return true;
    // The packet size is an int, and the padding must still fit on top of it.
    if (size > static_cast<std::size_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) return false;
    // The codec reads a little past the data: a padded copy.
    padded_.assign(chunk, chunk + size);
    padded_.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    // Puts the packet's fields back to their defaults, so a key flag from the previous chunk does
    // not carry over. The data pointer belongs to padded_ and is not freed by this.
    Av().av_packet_unref(packet_);
    packet_->data = padded_.data();
    packet_->size = static_cast<int>(size);
    if (key_frame) packet_->flags |= AV_PKT_FLAG_KEY;
    if (Av().avcodec_send_packet(context_, packet_) < 0) return false;
    bool got = false;
    for (;;) {
      const int r = Av().avcodec_receive_frame(context_, frame_);
      if (r != 0) break;
      got = true;
      // Even in a hurry the picture is decoded, since later ones may be built on it; only the
      // conversion to RGB is left out, and the held frame then keeps the older picture.
      if (!hurry_up && !Convert()) return false;
      Av().av_frame_unref(frame_);
    }
    return got;
  }

 private:
  // Converts the decoded picture to the held RGB layout pixel by pixel. A picture smaller than the
  // declared size is refused, because the loops would read outside it; a larger one is cut to its
  // top left part. A pixel format not listed fails at the first pixel, before anything is written.
  bool Convert() {
    if (frame_->width < width_ || frame_->height < height_) return false;
    const auto fmt = static_cast<AVPixelFormat>(frame_->format);
    for (std::int32_t y = 0; y < height_; ++y) {
      std::uint8_t* out = rgb_.data() + static_cast<std::size_t>(y) * width_ * 3;
      // Rows lie linesize bytes apart, which can be more than the pixels need, so the distance is
      // never worked out from the width.
      const std::uint8_t* row = frame_->data[0] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[0];
      for (std::int32_t x = 0; x < width_; ++x, out += 3) {
        switch (fmt) {
          case AV_PIX_FMT_RGB555LE:
          case AV_PIX_FMT_RGB565LE: {
            const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
            if (fmt == AV_PIX_FMT_RGB555LE) {
              out[0] = static_cast<std::uint8_t>(((v >> 10) & 31) * 255 / 31);
              out[1] = static_cast<std::uint8_t>(((v >> 5) & 31) * 255 / 31);
            } else {
              out[0] = static_cast<std::uint8_t>(((v >> 11) & 31) * 255 / 31);
              // Green has six bits in this format, so its maximum is 63 and not 31.
              out[1] = static_cast<std::uint8_t>(((v >> 5) & 63) * 255 / 63);
            }
            out[2] = static_cast<std::uint8_t>((v & 31) * 255 / 31);
            break;
          }
          case AV_PIX_FMT_PAL8: {
            const std::uint8_t* pal = frame_->data[1] + 4 * row[x];  // 32-bit 0xAARRGGBB words
            out[0] = pal[2];
            out[1] = pal[1];
            out[2] = pal[0];
            break;
          }
          case AV_PIX_FMT_RGB24:
            std::memcpy(out, row + 3 * x, 3);
            break;
          case AV_PIX_FMT_BGR24:
          case AV_PIX_FMT_BGRA:
          case AV_PIX_FMT_BGR0: {
            const std::uint8_t* p = row + x * (fmt == AV_PIX_FMT_BGR24 ? 3 : 4);
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            break;
          }
          case AV_PIX_FMT_YUV420P:
          case AV_PIX_FMT_YUVJ420P:
          case AV_PIX_FMT_YUV422P:
          case AV_PIX_FMT_YUVJ422P:
          case AV_PIX_FMT_YUV444P:
          case AV_PIX_FMT_YUVJ444P:
          case AV_PIX_FMT_YUV410P: {
            const AVPixFmtDescriptor* d = Av().av_pix_fmt_desc_get(fmt);
            // The chroma planes are smaller by powers of two given in the format's description.
            // For YUV420P both shifts are 1, so pixel (5, 6) uses chroma sample (2, 3); for
            // YUV410P both are 2 and it uses (1, 1).
            const int cx = x >> d->log2_chroma_w, cy = y >> d->log2_chroma_h;
            const int yy = row[x];
            const int u = frame_->data[1][cy * frame_->linesize[1] + cx] - 128;
            const int v = frame_->data[2][cy * frame_->linesize[2] + cx] - 128;
            const bool full = fmt == AV_PIX_FMT_YUVJ420P || fmt == AV_PIX_FMT_YUVJ422P || fmt == AV_PIX_FMT_YUVJ444P;
            // Fixed-point arithmetic with 1024 standing for 1. Full-range luma is used as it is;
            // otherwise 16 is black and the rest is stretched by 1192 / 1024, so 235 gives 219 *
            // 1192 / 1024 = 254. The colour differences are scaled by the same k.
            const int c = full ? yy * 1024 : (yy - 16) * 1192;
            const int k = full ? 1024 : 1192;
            // Strong colours can push the sum below 0 or above 255, and without the clamp the cast
            // to a byte would wrap them round.
            out[0] = static_cast<std::uint8_t>(Clamp255((c + 1436 * v * k / 1024) / 1024));
            out[1] = static_cast<std::uint8_t>(Clamp255((c - (352 * u + 731 * v) * k / 1024) / 1024));
            out[2] = static_cast<std::uint8_t>(Clamp255((c + 1815 * u * k / 1024) / 1024));
            break;
          }
          default:
            return false;
        }
      }
    }
    return true;
  }

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  // A member so that its memory is reused from chunk to chunk. The packet points into it, so it
  // must not change while a chunk is being sent.
  std::vector<std::uint8_t> padded_;
};

// Where a mask puts a component: its lowest bit and its width.
struct Field {
  // For a green mask of 0x07E0, low is 5 and width is 6. A zero mask leaves both at 0. Only the
  // lowest unbroken run of set bits is counted.
  int low = 0;
  int width = 0;
  explicit Field(std::uint32_t mask) {
    if (mask == 0) return;
    while (!((mask >> low) & 1)) ++low;
    while (low + width < 32 && ((mask >> (low + width)) & 1)) ++width;
  }
  // Fits an 8-bit value to the field's width and moves it into position. With the red mask 0xF800,
  // 255 is shifted right by 3 to 31 and then left by 11. Fields wider than 8 bits get zeros below
  // the value, and a missing field contributes nothing.
  std::uint32_t Place(std::uint32_t value) const {
    if (width == 0) return 0;
    const std::uint32_t v = width >= 8 ? value << (width - 8) : value >> (8 - width);
    return v << low;
  }
};

}  // namespace

// The picture starts out black, which is what Present shows if no chunk has been decoded yet. The
// cast makes the product a size_t before it can exceed an int.
VideoDecoder::VideoDecoder(std::int32_t width, std::int32_t height)
    : width_(width), height_(height), rgb_(static_cast<std::size_t>(width) * height * 3, 0) {}

std::string VideoDecoder::HandlerText(std::uint32_t handler) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>(handler >> (8 * i));
    s += (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const VideoStreamFormat& f) {
  // Widened before negating, because the lowest 32-bit value has no positive counterpart.
  const std::int64_t tall = f.height < 0 ? -static_cast<std::int64_t>(f.height) : f.height;
  if (f.width <= 0 || f.width > kMaxSide || tall <= 0 || tall > kMaxSide) return nullptr;
  const auto h = static_cast<std::int32_t>(tall);
  const bool raw_handler = f.handler == 0 || LowerTag(f.handler) == Tag('d', 'i', 'b', ' ') ||
                           LowerTag(f.handler) == Tag('r', 'g', 'b', ' ') ||
                           LowerTag(f.handler) == Tag('r', 'a', 'w', ' ');
  // Uncompressed data is read directly when the handler is empty, a raw name, or unknown. A
  // handler that names a known codec wins over a zero compression field, so such a stream goes to
  // the library.
  if (f.compression == 0 && (raw_handler || VideoCodecOf(f.handler, 0) == AV_CODEC_ID_NONE)) {
    if (f.bit_count != 8 && f.bit_count != 16 && f.bit_count != 24 && f.bit_count != 32) return nullptr;
    return std::make_unique<RawDecoder>(f);
  }
  const AVCodecID id = VideoCodecOf(f.handler, f.compression);
  if (id == AV_CODEC_ID_NONE) return nullptr;
  auto d = std::make_unique<LibDecoder>(f.width, h);
  if (!d->Start(id, f)) return nullptr;
  return d;
}

// Clips first and then works row by row, so nothing is written outside the target. A picture that
// lies wholly outside it counts as success.
bool VideoDecoder::Present(const FrameTarget& t, std::int32_t x, std::int32_t y, int zoom) const {
  if (t.bits == nullptr || t.width <= 0 || t.height <= 0) return false;
  if (t.bits_per_pixel != 16 && t.bits_per_pixel != 24 && t.bits_per_pixel != 32) return false;
  if (zoom != 1 && zoom != 2) return false;
  const int bytes = t.bits_per_pixel / 8;
  // Also turns away negative pitches, so rows must run downwards in memory.
  if (t.pitch < t.width * bytes) return false;
  // The part to show, in target coordinates, with x1 and y1 just past the end. The 64-bit sums
  // keep positions near the int limits from overflowing.
  const std::int64_t x0 = std::max<std::int64_t>(x, 0), y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(static_cast<std::int64_t>(x) + width_ * zoom, t.width);
  const std::int64_t y1 = std::min<std::int64_t>(static_cast<std::int64_t>(y) + height_ * zoom, t.height);
  if (x1 <= x0 || y1 <= y0) return true;
  // Each channel's byte placed in the target pixel, looked up.
  std::uint32_t place[3][256];
  const Field fields[3] = {Field(t.red_mask), Field(t.green_mask), Field(t.blue_mask)};
  for (int c = 0; c < 3; ++c)
    for (std::uint32_t v = 0; v < 256; ++v) place[c][v] = fields[c].Place(v);
  // One target row of the part shown, made once per picture row.
  const std::size_t span = static_cast<std::size_t>(x1 - x0) * bytes;
  std::vector<std::uint8_t> line(span);
  // No picture row has this number, so the first pass always builds a line. At zoom 2 the second
  // target row of each pair reuses it.
  std::int64_t made_for = -1;
  for (std::int64_t dy = y0; dy < y1; ++dy) {
    const std::int64_t sy = (dy - y) / zoom;
    if (sy != made_for) {
      made_for = sy;
      const std::uint8_t* src = rgb_.data() + (sy * width_ + (x0 - x) / zoom) * 3;
      // With x = -3 and zoom 2, target column 0 falls in picture column 3 / 2 = 1, which covers
      // columns -1 and 0. One repeat is left, 2 - 3 % 2 = 1, and the later columns get two.
      const std::int64_t first_repeat = zoom - (x0 - x) % zoom;  // the first picture column may be cut
      // Whole target pixels, each picture pixel written zoom times.
      const auto make = [&](auto pixel_type) {
        using Pixel = decltype(pixel_type);
        auto* o = reinterpret_cast<Pixel*>(line.data());
        const std::uint8_t* p = src;
        std::int64_t repeat = first_repeat;
        for (std::int64_t dx = x0; dx < x1; p += 3, repeat = zoom) {
          const auto v = static_cast<Pixel>(place[0][p[0]] | place[1][p[1]] | place[2][p[2]]);
          for (; repeat > 0 && dx < x1; --repeat, ++dx) *o++ = v;
        }
      };
      if (bytes == 2) {
        make(std::uint16_t{});
      } else if (bytes == 4) {
        make(std::uint32_t{});
      } else {
        // 24-bit targets have a fixed blue, green, red byte order, so the masks are not used here.
        std::uint8_t* o = line.data();
        std::int64_t repeat = first_repeat;
        for (std::int64_t dx = x0; dx < x1; src += 3, repeat = zoom)
          for (; repeat > 0 && dx < x1; --repeat, ++dx, o += 3) {
            o[0] = src[2];
            o[1] = src[1];
            o[2] = src[0];
          }
      }
    }
    // The finished line is copied as bytes, so the target's rows need no particular alignment for
    // 16- or 32-bit pixels.
    std::memcpy(t.bits + dy * t.pitch + x0 * bytes, line.data(), span);
  }
  return true;
}

namespace {

class LibAudioDecoder final : public AudioDecoder {
 public:
  ~LibAudioDecoder() override {
    if (!Av().loaded) return;  // nothing was allocated
    Av().av_frame_free(&frame_);
    Av().av_packet_free(&packet_);
    Av().avcodec_free_context(&context_);
  }
  // Same order as for video: allocate, describe the stream, add the extra bytes, then open, since
  // the codec reads these fields while opening. On false the caller drops the object and the
  // destructor frees what was allocated.
  bool Start(AVCodecID id, const AudioStreamFormat& f) {
    if (!Av().loaded) return false;
    const AVCodec* codec = Av().avcodec_find_decoder(id);
    if (codec == nullptr) return false;
    context_ = Av().avcodec_alloc_context3(codec);
    frame_ = Av().av_frame_alloc();
    packet_ = Av().av_packet_alloc();
    if (!context_ || !frame_ || !packet_) return false;
    Av().av_channel_layout_default(&context_->ch_layout, f.channels);
    context_->sample_rate = static_cast<int>(f.samples_per_second);
    context_->block_align = f.block_align;
    // The stream gives bytes per second, the library wants bits.
    context_->bit_rate = static_cast<std::int64_t>(f.bytes_per_second) * 8;
    context_->bits_per_coded_sample = f.bits_per_sample;
    if (!f.extra.empty()) {
      context_->extradata = static_cast<std::uint8_t*>(Av().av_mallocz(f.extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
      if (!context_->extradata) return false;
      std::memcpy(context_->extradata, f.extra.data(), f.extra.size());
      context_->extradata_size = static_cast<int>(f.extra.size());
    }
    channels_ = f.channels;
    return Av().avcodec_open2(context_, codec, nullptr) == 0;
  }
  // Unlike the video decoder, this returns true when the codec has taken the chunk but has no
  // samples ready yet. Nothing already in out is cleared.
  bool Decode(const std::uint8_t* chunk, std::size_t size, std::vector<std::int16_t>* out) override {
    if (size == 0) return true;
    if (size > static_cast<std::size_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) return false;
    padded_.assign(chunk, chunk + size);
    padded_.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    Av().av_packet_unref(packet_);
    packet_->data = padded_.data();
    packet_->size = static_cast<int>(size);
    if (Av().avcodec_send_packet(context_, packet_) < 0) return false;
    while (Av().avcodec_receive_frame(context_, frame_) == 0) {
      const int n = frame_->nb_samples;
      const int have = frame_->ch_layout.nb_channels;
      const auto fmt = static_cast<AVSampleFormat>(frame_->format);
      const bool planar = Av().av_sample_fmt_is_planar(fmt);
      for (int i = 0; i < n; ++i) {
        for (int c = 0; c < channels_; ++c) {
          // Output always has the channel count of the stream's header. If the codec gives mono
          // for a stereo stream, its one channel goes to both sides; channels beyond the header's
          // count are dropped.
          const int ch = c < have ? c : have - 1;
          // Planar formats keep each channel in a plane of its own, others mix them in the first:
          // sample 2 of the right channel of stereo is at 2 * 2 + 1 = 5.
          const int index = planar ? i : i * have + ch;
          const std::uint8_t* base = frame_->extended_data[planar ? ch : 0];
          std::int32_t v = 0;
          switch (fmt) {
            case AV_SAMPLE_FMT_U8:
            case AV_SAMPLE_FMT_U8P:
              // Unsigned 8-bit silence is 128, so 128 gives 0, 0 gives -32768 and 255 gives 32512.
              v = (base[index] - 128) * 256;
              break;
            case AV_SAMPLE_FMT_S16:
            case AV_SAMPLE_FMT_S16P:
              v = reinterpret_cast<const std::int16_t*>(base)[index];
              break;
            case AV_SAMPLE_FMT_S32:
            case AV_SAMPLE_FMT_S32P:
              v = reinterpret_cast<const std::int32_t*>(base)[index] >> 16;
              break;
            case AV_SAMPLE_FMT_FLT:
            case AV_SAMPLE_FMT_FLTP:
              v = static_cast<std::int32_t>(reinterpret_cast<const float*>(base)[index] * 32767.0f);
              break;
            default:
              return false;
          }
          // Float samples may go past 1.0; 1.2 would give about 39320, which is cut to 32767 and
          // not wrapped to a negative value.
          out->push_back(static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767)));
        }
      }
      Av().av_frame_unref(frame_);
    }
    return true;
  }

 private:
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::vector<std::uint8_t> padded_;
  // Set from the header in Start, which Open limits to 1 or 2.
  int channels_ = 1;
};

class MsVideo1Encoder final : public VideoEncoder {
 public:
  ~MsVideo1Encoder() override {
    if (!Av().loaded) return;  // nothing was allocated
    Av().av_frame_free(&frame_);
    Av().av_packet_free(&packet_);
    Av().avcodec_free_context(&context_);
  }
  // The frame's format and size must be set before av_frame_get_buffer, which works out the buffer
  // from them. That one buffer is then refilled for each picture.
  bool Start(std::int32_t w, std::int32_t h, int rate, int key_interval) {
    if (!Av().loaded) return false;
    const AVCodec* codec = Av().avcodec_find_encoder(AV_CODEC_ID_MSVIDEO1);
    if (codec == nullptr) return false;
    context_ = Av().avcodec_alloc_context3(codec);
    frame_ = Av().av_frame_alloc();
    packet_ = Av().av_packet_alloc();
    if (!context_ || !frame_ || !packet_) return false;
    context_->width = w;
    context_->height = h;
    context_->pix_fmt = AV_PIX_FMT_RGB555LE;
    // One tick per frame, so the timestamps are simply frame numbers.
    context_->time_base = AVRational{1, rate};
    context_->gop_size = key_interval;
    context_->thread_count = 1;
    context_->flags |= AV_CODEC_FLAG_BITEXACT;
    if (Av().avcodec_open2(context_, codec, nullptr) != 0) return false;
    frame_->format = AV_PIX_FMT_RGB555LE;
    frame_->width = w;
    frame_->height = h;
    return Av().av_frame_get_buffer(frame_, 0) == 0;
  }
  bool Encode(const std::uint8_t* rgb, std::vector<std::uint8_t>* out, bool* key_frame) override {
    // The encoder may still hold a reference to the last picture's buffer. This call gives the
    // frame a buffer of its own in that case, so writing new pixels does not change the old
    // picture.
    if (Av().av_frame_make_writable(frame_) < 0) return false;
    for (int y = 0; y < frame_->height; ++y) {
      std::uint8_t* row = frame_->data[0] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[0];
      for (int x = 0; x < frame_->width; ++x) {
        const std::uint8_t* p = rgb + (static_cast<std::size_t>(y) * frame_->width + x) * 3;
        // Keeps the top five bits of each channel: red 255, green 128, blue 0 gives 31 << 10 | 16
        // << 5 = 0x7E00. The two bytes are stored low first, as the LE format asks, whatever the
        // machine's own order.
        const unsigned v = ((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3);
        row[2 * x] = static_cast<std::uint8_t>(v);
        row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
      }
    }
    frame_->pts = pts_++;
    if (Av().avcodec_send_frame(context_, frame_) < 0) return false;
    // One picture in must give one packet out; an encoder with nothing ready counts as a failure.
    if (Av().avcodec_receive_packet(context_, packet_) != 0) return false;
    // Copied out before the unref below, which releases the packet's bytes.
    out->assign(packet_->data, packet_->data + packet_->size);
    *key_frame = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
    Av().av_packet_unref(packet_);
    return true;
  }

 private:
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  // Number of the next frame. It has to rise from one frame to the next for the encoder.
  std::int64_t pts_ = 0;
};

}  // namespace

std::unique_ptr<AudioDecoder> AudioDecoder::Open(const AudioStreamFormat& f) {
  // Decode fills one or two output channels, and the upper rate limit also keeps the cast to int
  // in Start in range.
  if (f.channels < 1 || f.channels > 2 || f.samples_per_second == 0 || f.samples_per_second > 192000) return nullptr;
  for (const AudioTag& t : kAudioTags) {
    if (t.tag != f.format_tag) continue;
    auto d = std::make_unique<LibAudioDecoder>();
    if (!d->Start(t.id, f)) return nullptr;
    return d;
  }
  return nullptr;
}

std::unique_ptr<VideoEncoder> VideoEncoder::OpenMsVideo1(std::int32_t width, std::int32_t height, int frame_rate,
                                                         int key_interval) {
  // MS Video 1 codes pictures in blocks of 4 by 4 pixels, hence the multiples of four. The rate is
  // the denominator of the time base and so cannot be zero.
  if (width <= 0 || height <= 0 || width % 4 || height % 4 || frame_rate <= 0) return nullptr;
  auto e = std::make_unique<MsVideo1Encoder>();
  if (!e->Start(width, height, frame_rate, key_interval)) return nullptr;
  return e;
}

}  // namespace plat
