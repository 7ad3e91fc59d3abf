/*
 * Builds complete AVI files in memory from drawn frames and mono samples, and makes the three
 * intro videos with them. WriteAvi first prepares the movie chunks, because the headers, which
 * come earlier in the file, need the largest chunk sizes; it then writes headers, movie list and
 * index in that order through one RIFF writer. MakeIntroVideos synthesises a sound first, takes
 * the number of frames from its length, and passes WriteAvi a callback that draws each frame on
 * demand.
 */
#include "tools/videowriter/AviWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/riff.h"
#include "platform/video_codec.h"
#include "tools/datawriter/Synth.h"

namespace videowriter {

namespace {

using plat::FourCC;
constexpr std::uint32_t kKeyFrame = 0x10;

void Put16(std::vector<std::uint8_t>* b, std::uint32_t v) {
  b->push_back(static_cast<std::uint8_t>(v));
  b->push_back(static_cast<std::uint8_t>(v >> 8));
}
// Lowest byte first, as RIFF files store numbers: 400 becomes 90 01 00 00.
void Put32(std::vector<std::uint8_t>* b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Builds the 56 bytes of a "strh" chunk. rate / scale is the number of units a second, so scale 1
// with rate 15 means 15 frames a second.
std::vector<std::uint8_t> StreamHeader(std::uint32_t type, std::uint32_t handler, std::uint32_t scale,
                                       std::uint32_t rate, std::uint32_t length, std::uint32_t buffer,
                                       std::uint32_t sample_size, std::int32_t w, std::int32_t h) {
  std::vector<std::uint8_t> b;
  Put32(&b, type);
  Put32(&b, handler);
  Put32(&b, 0);  // flags
  Put32(&b, 0);  // priority, language
  Put32(&b, 0);  // initial frames
  Put32(&b, scale);
  Put32(&b, rate);
  Put32(&b, 0);  // start
  Put32(&b, length);
  Put32(&b, buffer);
  Put32(&b, 0xFFFFFFFF);  // quality
  Put32(&b, sample_size);
  Put16(&b, 0);
  Put16(&b, 0);
  Put16(&b, static_cast<std::uint32_t>(w));
  Put16(&b, static_cast<std::uint32_t>(h));
  return b;
}

struct Chunk {
  std::uint32_t id;
  std::uint32_t flags;
  std::vector<std::uint8_t> data;
};

}  // namespace

bool WriteAvi(const AviPlan& plan, const FrameMaker& make_frame, std::vector<std::uint8_t>* out, std::string* error) {
  out->clear();
  if (plan.width <= 0 || plan.height <= 0 || plan.frames == 0 || plan.frame_rate == 0) {
    *error = "bad video size";
    return false;
  }
  std::unique_ptr<plat::VideoEncoder> encoder;
  if (plan.ms_video1) {
    encoder = plat::VideoEncoder::OpenMsVideo1(plan.width, plan.height, static_cast<int>(plan.frame_rate),
                                               plan.key_interval);
    if (!encoder) {
      *error = "the MS Video 1 encoder cannot be had";
      return false;
    }
  }
  const bool audio = plan.audio_rate > 0;
  // The movie chunks in file order: sound of a frame's time, then the frame.
  std::vector<Chunk> chunks;
  std::uint32_t largest_video = 0, largest_audio = 0;
  // Bitmap rows are padded to a multiple of four bytes: a width of 5 has 15 bytes of colour but a
  // stride of 16.
  const std::uint32_t raw_stride = static_cast<std::uint32_t>(((plan.width * 24 + 31) / 32) * 4);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(plan.width) * plan.height * 3);
  for (std::uint32_t f = 0; f < plan.frames; ++f) {
    if (audio) {
      // Both ends are worked out from the frame number, so rounding does not add up and a1 is the
      // next frame's a0. At 22050 samples and 12 frames a second, frame 0 takes samples 0 to 1836
      // and frame 1 takes 1837 to 3674.
      const std::uint64_t a0 = static_cast<std::uint64_t>(f) * plan.audio_rate / plan.frame_rate;
      std::uint64_t a1 = static_cast<std::uint64_t>(f + 1) * plan.audio_rate / plan.frame_rate;
      // The last frame takes what is left of a sound that outlasts the picture. A sound that ends
      // early is filled up with zeros in the loop below.
      if (f + 1 == plan.frames) a1 = std::max<std::uint64_t>(a1, plan.audio.size());
      Chunk c{FourCC("01wb"), kKeyFrame, {}};
      for (std::uint64_t i = a0; i < a1; ++i)
        Put16(&c.data, static_cast<std::uint16_t>(i < plan.audio.size() ? plan.audio[i] : 0));
      largest_audio = std::max<std::uint32_t>(largest_audio, static_cast<std::uint32_t>(c.data.size()));
      if (!c.data.empty()) chunks.push_back(std::move(c));
    }
    // The buffer is used again for each frame, so what make_frame leaves unpainted is black.
    // make_frame must not shrink it, since the uncompressed path reads width * height * 3 bytes.
    std::fill(rgb.begin(), rgb.end(), 0);
    make_frame(f, &rgb);
    Chunk v{FourCC("00dc"), 0, {}};
    if (encoder) {
      bool key = false;
      if (!encoder->Encode(rgb.data(), &v.data, &key)) {
        *error = "the encoder refused a frame";
        return false;
      }
      v.flags = key ? kKeyFrame : 0;
    } else {
      v.id = FourCC("00db");
      v.flags = kKeyFrame;
      v.data.assign(static_cast<std::size_t>(raw_stride) * plan.height, 0);
      for (std::int32_t y = 0; y < plan.height; ++y)
        for (std::int32_t x = 0; x < plan.width; ++x) {
          const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * plan.width + x) * 3;
          // Rows go bottom-up, which the positive height in the bitmap header stands for, with
          // blue first. For uncompressed 400 by 300 frames the top row starts at 299 * 1200 =
          // 358800.
          std::uint8_t* q = v.data.data() + static_cast<std::size_t>(plan.height - 1 - y) * raw_stride + x * 3;
          q[0] = p[2];
          q[1] = p[1];
          q[2] = p[0];
        }
    }
    largest_video = std::max<std::uint32_t>(largest_video, static_cast<std::uint32_t>(v.data.size()));
    chunks.push_back(std::move(v));
  }

  const std::uint32_t streams = (audio ? 2 : 1) + (plan.extra_stream ? 1 : 0);
  plat::RiffWriter riff(out);
  // Once a step fails, good stays false and the && chains skip the later writes, so one test at
  // the end is enough.
  bool good = riff.CreateForm(FourCC("AVI "));
  const auto list = [&](const char(&type)[5]) {
    // The list stays open so that chunks can go inside it; each call needs its own riff.Close()
    // later, whereas chunk() closes what it opens.
    good = good && riff.CreateChunk(plat::kListId);
    const std::uint32_t t = FourCC(type);
    good = good && riff.Write(&t, 4);
  };
  const auto chunk = [&](std::uint32_t id, const std::vector<std::uint8_t>& data) {
    good = good && riff.CreateChunk(id) && (data.empty() || riff.Write(data.data(), data.size())) && riff.Close();
  };
  list("hdrl");
  {
    std::vector<std::uint8_t> avih;
    Put32(&avih, 1000000 / plan.frame_rate);
    Put32(&avih, 0);
    Put32(&avih, 0);
    Put32(&avih, 0x10);  // has an index
    Put32(&avih, plan.frames);
    Put32(&avih, 0);
    Put32(&avih, streams);
    Put32(&avih, largest_video + largest_audio + 16);
    Put32(&avih, static_cast<std::uint32_t>(plan.width));
    Put32(&avih, static_cast<std::uint32_t>(plan.height));
    for (int i = 0; i < 4; ++i) Put32(&avih, 0);
    chunk(FourCC("avih"), avih);
  }
  list("strl");
  chunk(FourCC("strh"), StreamHeader(FourCC("vids"), plan.ms_video1 ? plat::VideoEncoder::kHandler : FourCC("DIB "), 1,
                                     plan.frame_rate, plan.frames, largest_video, 0, plan.width, plan.height));
  {
    std::vector<std::uint8_t> bih;
    Put32(&bih, 40);
    Put32(&bih, static_cast<std::uint32_t>(plan.width));
    Put32(&bih, static_cast<std::uint32_t>(plan.height));
    Put16(&bih, 1);
    Put16(&bih, plan.ms_video1 ? 16 : 24);
    Put32(&bih, plan.ms_video1 ? plat::VideoEncoder::kHandler : 0);
    Put32(&bih, plan.ms_video1 ? 0 : raw_stride * static_cast<std::uint32_t>(plan.height));
    for (int i = 0; i < 4; ++i) Put32(&bih, 0);
    chunk(FourCC("strf"), bih);
  }
  good = good && riff.Close();
  if (audio) {
    list("strl");
    const auto samples = static_cast<std::uint32_t>(plan.audio.size());
    chunk(FourCC("strh"), StreamHeader(FourCC("auds"), 0, 2, plan.audio_rate * 2, samples * 2, largest_audio, 2, 0, 0));
    std::vector<std::uint8_t> wf;
    Put16(&wf, 1);
    Put16(&wf, 1);
    Put32(&wf, plan.audio_rate);
    Put32(&wf, plan.audio_rate * 2);
    Put16(&wf, 2);
    Put16(&wf, 16);
    Put16(&wf, 0);
    chunk(FourCC("strf"), wf);
    good = good && riff.Close();
  }
  if (plan.extra_stream) {
    list("strl");
    chunk(FourCC("strh"), StreamHeader(FourCC("txts"), 0, 1, plan.frame_rate, 0, 0, 0, 0, 0));
    chunk(FourCC("strf"), std::vector<std::uint8_t>(4, 0));
    good = good && riff.Close();
  }
  good = good && riff.Close();  // hdrl
  // The movie list, noting each chunk's offset from the "movi" code.
  list("movi");
  // The type code is the last thing written, so it starts four bytes before the end of out.
  const std::size_t movi_code = out->size() - 4;
  std::vector<std::uint8_t> index;
  for (const Chunk& c : chunks) {
    Put32(&index, c.id);
    Put32(&index, c.flags);
    // Must be taken before the chunk is written, so that it points at the chunk's header. The
    // first entry gets 4; if that chunk holds 2940 bytes of sound, the next gets 4 + 8 + 2940 =
    // 2952.
    Put32(&index, static_cast<std::uint32_t>(out->size() - movi_code));
    Put32(&index, static_cast<std::uint32_t>(c.data.size()));
    chunk(c.id, c.data);
  }
  good = good && riff.Close();  // movi
  chunk(FourCC("idx1"), index);
  good = good && riff.Close();  // the form
  if (!good) *error = "the RIFF writer failed";
  return good;
}

namespace {

// A frame of an intro: a background gradient in the video's colours, and a
// disc that grows and moves with the frame, in rings of even width.
void IntroFrame(int style, std::int32_t w, std::int32_t h, std::uint32_t frame, std::uint32_t frames,
                std::vector<std::uint8_t>* rgb) {
  // The centre moves from a quarter of the width towards three quarters: with w 400 and 60 frames,
  // it is 100 at frame 0 and 200 at frame 30. frames must not be 0, which WriteAvi checks before
  // it draws.
  const int cx = static_cast<int>(w / 4 + static_cast<std::int64_t>(w / 2) * frame / frames);
  const int cy = h / 2;
  const int radius = 8 + static_cast<int>(static_cast<std::int64_t>(h / 3) * frame / frames);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      std::uint8_t* p = rgb->data() + (static_cast<std::size_t>(y) * w + x) * 3;
      const int dx = x - cx, dy = y - cy;
      const int d2 = dx * dx + dy * dy;
      const int shade = 40 + 120 * y / h;
      p[0] = static_cast<std::uint8_t>(style == 0 ? shade : 20);
      p[1] = static_cast<std::uint8_t>(style == 1 ? shade : 30);
      p[2] = static_cast<std::uint8_t>(style == 2 ? shade : 60);
      if (d2 < radius * radius) {
        // Counts whole steps of 12 pixels from the centre and takes the odd ones as rings:
        // distance 15 gives 1, a ring, and distance 30 gives 2, the colour between.
        const bool ring = ((static_cast<int>(std::sqrt(static_cast<double>(d2))) / 12) & 1) != 0;
        p[0] = ring ? 250 : 230;
        p[1] = ring ? 210 : 120;
        p[2] = ring ? 40 : 30;
      }
    }
}

}  // namespace

bool MakeIntroVideos(std::vector<NamedFile>* out, std::string* error) {
  struct Intro {
    const char* name;
    const char* sound;
  };
  const Intro intros[3] = {
      {"BLogo.avi", "tone sine 220:440 1500 v=50 a=200 r=400 | tone triangle 330:660 1500 v=30 a=400 r=400; rest 500"},
      {"TLogo.avi", "notes triangle 150 v=50 G4/8 C5/8 E5/8 G5/4 E5/8 G5/2 | notes sine 150 v=35 C3/2 G2/2"},
      {"EIntro.avi",
       "notes triangle 132 v=45 C4/4 E4/4 G4/4 C5/4 B4/4 G4/4 E4/4 D4/4 | notes sine 132 v=35 C3/2 "
       "C3/2 G2/2 G2/2"},
  };
  constexpr std::uint32_t kRate = 22050;
  for (int i = 0; i < 3; ++i) {
    std::vector<double> samples;
    if (!datawriter::Synthesise(intros[i].sound, kRate, &samples, error)) return false;
    // Fields not set below keep their defaults, so the intros are MS Video 1 with a key interval
    // of 15 and no extra stream.
    AviPlan plan;
    plan.width = 400;
    plan.height = 300;
    plan.frame_rate = 15;
    // Rounds down: 67000 samples give 45 frames, which cover 66150, and WriteAvi puts the other
    // 850 into the last frame's sound. A sound under 1470 samples gives 0 frames, which WriteAvi
    // refuses.
    plan.frames = static_cast<std::uint32_t>(samples.size() * plan.frame_rate / kRate);
    plan.audio_rate = kRate;
    for (double s : samples) {
      // Mixed voices may go past full scale, and converting a double that does not fit in 16 bits
      // is undefined, so the value is limited first.
      const double c = s < -1 ? -1 : s > 1 ? 1 : s;
      plan.audio.push_back(static_cast<std::int16_t>(c * 32767));
    }
    NamedFile file{intros[i].name, {}};
    if (!WriteAvi(
            plan,
            [&](std::uint32_t f, std::vector<std::uint8_t>* rgb) {
              IntroFrame(i, plan.width, plan.height, f, plan.frames, rgb);
            },
            &file.bytes, error))
      return false;
    out->push_back(std::move(file));
  }
  return true;
}

}  // namespace videowriter
