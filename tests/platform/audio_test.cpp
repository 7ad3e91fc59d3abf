// Sound buffers on the null device: positions by the sound clock, play once
// and looped, the volume and pan laws and interpolation read from the mixed
// samples, saturation, the ring lock, lost buffers; the format converter.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_convert.h"
#include "temp_folder.h"

namespace {

// Checks the sound buffers and the format converter by comparing exact samples, byte positions and
// status bits. The fixture opens the null device on a clock the tests move by hand, so sound
// advances just when clock_ms does and results don't depend on real time. A test makes a buffer,
// fills it through a lock, plays it, then either advances the clock and reads the cursor or has
// Run return the mixed stereo samples. The converter tests need no device. The last test leaves
// the fixture aside and runs a real SDL device with its own thread, judging the file it wrote.
std::uint32_t clock_ms = 0;
std::uint32_t TestClock() { return clock_ms; }

// The order in SetUp matters: the null device is forced and the clock installed before the device
// opens, so it never runs on real time. The primary format of 22050 Hz, 16 bits, stereo fixes the
// layout of what Run returns: left and right samples in turn, 22.05 frames for each millisecond.
class Audio : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ms = 0;
    plat::ForceNullSoundDevice(true);
    plat::SetSoundClock(TestClock);
    ASSERT_TRUE(plat::OpenSoundDevice());
    ASSERT_TRUE(plat::SoundDeviceIsNull());
    ASSERT_TRUE(plat::SetPrimaryFormat(plat::PcmFormat(22050, 16, 2)));
  }
  // Buffers are released while the device is normally still open, and the clock is taken away only
  // after the device has closed. The forced null device is switched off last, so later tests start
  // from the defaults.
  void TearDown() override {
    for (plat::SoundBuffer* b : buffers_) plat::ReleaseSoundBuffer(b);
    buffers_.clear();
    plat::NullSoundCapture(false);
    plat::CloseSoundDevice();
    plat::SetSoundClock(nullptr);
    plat::ForceNullSoundDevice(false);
  }

  // The fixture owns the buffer and releases it in TearDown, so tests must not release it
  // themselves. The default caps grant all three controls, because a setter whose control was not
  // asked for is refused. EXPECT is used since ASSERT can't stand in a function that returns a
  // value; a failed creation therefore comes back as null.
  plat::SoundBuffer* Make(const plat::WaveFormat& f, std::uint32_t bytes,
                          std::uint32_t caps = plat::kSoundCtrlVolume | plat::kSoundCtrlPan |
                                               plat::kSoundCtrlFrequency) {
    plat::SoundBuffer* b = plat::CreateSoundBuffer(f, bytes, caps);
    EXPECT_NE(b, nullptr);
    if (b) buffers_.push_back(b);
    return b;
  }
  // Writes 16-bit samples from the start of the buffer.
  static void Fill16(plat::SoundBuffer* b, const std::vector<std::int16_t>& samples) {
    void *p1, *p2;
    std::uint32_t n1, n2;
    // The lock counts bytes, two for each sample. Starting at 0 with no more than the buffer's
    // size it can't wrap, so the second part must be empty and one memcpy is enough. An ASSERT
    // that fails here leaves only Fill16, not the calling test.
    const auto n = static_cast<std::uint32_t>(samples.size() * 2);
    ASSERT_TRUE(b->Lock(0, n, &p1, &n1, &p2, &n2));
    ASSERT_EQ(n2, 0u);
    std::memcpy(p1, samples.data(), n);
    ASSERT_TRUE(b->Unlock(p1, n1, p2, n2));
  }
  // Advances the clock and returns what was mixed meanwhile.
  static std::vector<std::int16_t> Run(std::uint32_t ms) {
    plat::NullSoundCapture(true);
    // Drops what was captured earlier, so that the result holds only the sound of the next ms
    // milliseconds.
    plat::NullSoundTakeCaptured();
    clock_ms += ms;
    return plat::NullSoundTakeCaptured();
  }
  // Reads the play cursor, in bytes from the start of the buffer; it does not start the sound.
  static std::uint32_t Play(plat::SoundBuffer* b) {
    std::uint32_t play = 0, write = 0;
    EXPECT_TRUE(b->GetCurrentPosition(&play, &write));
    return play;
  }

  // In order of creation: the frequency test takes front() to get back the first buffer it made.
  std::vector<plat::SoundBuffer*> buffers_;
};

// Same rate as the primary format, so without a frequency change one source frame of 2 bytes gives
// one output frame.
const plat::WaveFormat kMono16 = plat::PcmFormat(22050, 16, 1);

TEST_F(Audio, VolumeAndPanFollowTheDecibelLawsInTheMixedSamples) {
  struct Case {
    std::int32_t volume, pan;
    double left, right;  // output / input
  };
  // Volume and pan are in hundredths of a decibel, and the gain is 10^(value / 2000): -600 gives
  // 0.501187. Pan only lowers the side it points away from, and the two add up: for volume -300
  // and pan 1000 the left is at -1300, or 0.223872, and the right at -300, or 0.707946. At -10000
  // the side is expected to be silent.
  const Case cases[] = {
      {0, 0, 1.0, 1.0},
      {-600, 0, 0.501187, 0.501187},
      {-2000, 0, 0.1, 0.1},
      {-6000, 0, 0.001, 0.001},
      {-10000, 0, 0.0, 0.0},
      {0, -600, 1.0, 0.501187},
      {0, 600, 0.501187, 1.0},
      {0, -2000, 1.0, 0.1},
      {0, -10000, 1.0, 0.0},
      {0, 10000, 0.0, 1.0},
      {-600, -600, 0.501187, 0.251189},
      {-300, 1000, 0.223872, 0.707946},
  };
  constexpr std::int16_t kLevel = 20000;
  // A tenth of a second of a constant level, looped: wherever the cursor stands, output divided by
  // kLevel is the gain itself.
  plat::SoundBuffer* b = Make(kMono16, 2205 * 2);
  Fill16(b, std::vector<std::int16_t>(2205, kLevel));
  ASSERT_TRUE(b->Play(true));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "volume " << c.volume << " pan " << c.pan);
    ASSERT_TRUE(b->SetVolume(c.volume));
    ASSERT_TRUE(b->SetPan(c.pan));
    const std::vector<std::int16_t> out = Run(50);
    // 50 ms are about 1102 frames, or 2204 samples. The check also keeps the loop below from
    // passing on an empty result.
    ASSERT_GE(out.size(), 2000u);
    for (std::size_t i = 0; i < out.size(); i += 2) {
      // The tolerance of 2e-4 is 4 steps of a 16-bit sample at this level, which leaves room for
      // rounding.
      ASSERT_NEAR(out[i] / double(kLevel), c.left, 2e-4) << "frame " << i / 2;
      ASSERT_NEAR(out[i + 1] / double(kLevel), c.right, 2e-4) << "frame " << i / 2;
    }
  }
  // Outside the laws' ranges nothing changes.
  EXPECT_FALSE(b->SetVolume(1));
  EXPECT_FALSE(b->SetVolume(-10001));
  EXPECT_FALSE(b->SetPan(10001));
  std::int32_t pan = 0;
  ASSERT_TRUE(b->GetPan(&pan));
  // The last case set 1000, so the refused 10001 has left the old pan in place.
  EXPECT_EQ(pan, 1000);
}

TEST_F(Audio, AFrequencyChangeInterpolatesBetweenSourceFrames) {
  // A ramp 0, 500, 1000 ... played at several rates.
  std::vector<std::int16_t> ramp(64);
  // The last value is 63 * 500 = 31500, which still fits 16 bits; a longer or steeper ramp would
  // overflow.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i * 500);
  struct Case {
    std::uint32_t hz;
    double per_frame;  // ramp steps per output frame
  };
  for (const Case& c : {Case{11025, 0.5}, Case{5512, 5512.0 / 22050}, Case{22050, 1.0}, Case{44100, 2.0}}) {
    SCOPED_TRACE(c.hz);
    plat::SoundBuffer* b = Make(kMono16, static_cast<std::uint32_t>(ramp.size() * 2));
    Fill16(b, ramp);
    ASSERT_TRUE(b->SetFrequency(c.hz));
    ASSERT_TRUE(b->Play(false));
    const std::vector<std::int16_t> out = Run(1);  // 22 frames
    ASSERT_GE(out.size(), 40u);
    // At 44100 Hz the 20 frames reach ramp step 38, well inside the 64, so the once-played buffer
    // does not end during the check.
    for (std::size_t f = 0; f < 20; ++f) {
      // At 11025 Hz output frame 1 lies halfway between 0 and 500 and must be 250; at 44100 Hz
      // frame 3 is ramp step 6, or 3000. The tolerance of 1 allows for rounding of the fractional
      // position.
      const double expected = std::floor(f * c.per_frame * 500.0);
      EXPECT_NEAR(out[2 * f], expected, 1.0) << "frame " << f;
      EXPECT_EQ(out[2 * f], out[2 * f + 1]);
    }
    // Each rate has its own buffer, and one left playing would be mixed into the next rate's
    // samples.
    ASSERT_TRUE(b->Stop());
  }
  plat::SoundBuffer* b = buffers_.front();
  // 99 and 100001 are refused. Zero is no rate but a request for the format's own, so this buffer
  // goes from 11025 back to 22050.
  EXPECT_FALSE(b->SetFrequency(99));
  EXPECT_FALSE(b->SetFrequency(100001));
  ASSERT_TRUE(b->SetFrequency(0));
  std::uint32_t hz = 0;
  ASSERT_TRUE(b->GetFrequency(&hz));
  EXPECT_EQ(hz, 22050u);
}

TEST_F(Audio, EightBitAndStereoSamplesReachTheirChannels) {
  plat::SoundBuffer* b = Make(plat::PcmFormat(22050, 8, 2), 200);
  void *p1, *p2;
  std::uint32_t n1, n2;
  ASSERT_TRUE(b->Lock(0, 200, &p1, &n1, &p2, &n2));
  for (std::uint32_t i = 0; i < 200; i += 2) {
    static_cast<std::uint8_t*>(p1)[i] = 0xC0;      // left +64
    static_cast<std::uint8_t*>(p1)[i + 1] = 0x20;  // right -96
  }
  ASSERT_TRUE(b->Unlock(p1, n1, p2, n2));
  ASSERT_TRUE(b->Play(true));
  const std::vector<std::int16_t> out = Run(2);
  ASSERT_GE(out.size(), 80u);
  for (std::size_t i = 0; i < 80; i += 2) {
    // 8-bit samples are unsigned around 128: 0xC0 is 192 - 128 = 64, and times 256 that is 16384
    // in 16 bits. 0x20 gives -96 in the same way. Different values on the two sides would show
    // swapped channels.
    EXPECT_EQ(out[i], 64 * 256);
    EXPECT_EQ(out[i + 1], -96 * 256);
  }
}

TEST_F(Audio, LoudBuffersSaturateInsteadOfWrapping) {
  for (std::int16_t level : {std::int16_t{30000}, std::int16_t{-30000}}) {
    SCOPED_TRACE(level);
    plat::SoundBuffer* a = Make(kMono16, 400);
    plat::SoundBuffer* b = Make(kMono16, 400);
    Fill16(a, std::vector<std::int16_t>(200, level));
    Fill16(b, std::vector<std::int16_t>(200, level));
    ASSERT_TRUE(a->Play(true));
    ASSERT_TRUE(b->Play(true));
    const std::vector<std::int16_t> out = Run(5);
    ASSERT_FALSE(out.empty());
    // The sum of 60000 or -60000 is outside 16 bits and must stop at the limit; wrapped, 60000
    // would come out as -5536.
    for (std::int16_t v : out) ASSERT_EQ(v, level > 0 ? 32767 : -32768);
    // Without these stops the positive pair would go on playing and cancel the negative pair in
    // the second round.
    a->Stop();
    b->Stop();
  }
}

TEST_F(Audio, PositionsFollowTheClockAndAOnceBufferStopsAtItsEnd) {
  // One second of sound: 22050 frames of 2 bytes.
  plat::SoundBuffer* b = Make(kMono16, 44100);
  // Starts at a value that is not expected, so the check for 0 proves that GetStatus wrote it.
  std::uint32_t status = 9;
  ASSERT_TRUE(b->GetStatus(&status));
  EXPECT_EQ(status, 0u);
  clock_ms += 500;  // nothing moves while stopped
  EXPECT_EQ(Play(b), 0u);
  ASSERT_TRUE(b->Play(false));
  clock_ms += 100;
  // 100 ms at 22050 Hz are 2205 frames of 2 bytes, so the cursor stands at byte 4410.
  EXPECT_EQ(Play(b), 2205u * 2);
  std::uint32_t play = 0, write = 0;
  ASSERT_TRUE(b->GetCurrentPosition(&play, &write));
  EXPECT_EQ(write, play + 2);  // the frame under the cursor is read already
  ASSERT_TRUE(b->GetStatus(&status));
  EXPECT_EQ(status, plat::kSoundPlaying);
  ASSERT_TRUE(b->Stop());
  clock_ms += 1000;
  EXPECT_EQ(Play(b), 2205u * 2);  // a stop keeps the place
  ASSERT_TRUE(b->SetFrequency(44100));
  ASSERT_TRUE(b->Play(false));
  clock_ms += 100;
  // At 44100 Hz 100 ms use up 4410 source frames; with the 2205 from before that makes 6615
  // frames, or 3 * 2205.
  EXPECT_EQ(Play(b), 3u * 2205 * 2);
  clock_ms += 500;  // three tenths played, a whole second more asked
  ASSERT_TRUE(b->GetStatus(&status));
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(Play(b), 0u);  // a buffer that played to its end stands at 0
}

TEST_F(Audio, ALoopingBufferWrapsAndPositionsStayOnBlocks) {
  plat::SoundBuffer* b = Make(plat::PcmFormat(22050, 16, 2), 22050 * 4 / 10);  // a tenth of a second
  ASSERT_TRUE(b->Play(true));
  std::uint32_t status = 0;
  clock_ms += 250;
  ASSERT_TRUE(b->GetStatus(&status));
  EXPECT_EQ(status, plat::kSoundPlaying | plat::kSoundLooping);
  // 250 ms are 5512 whole frames. Two rounds of 2205 leave 1102, at 4 bytes each byte 4408.
  EXPECT_EQ(Play(b), (5512u % 2205) * 4);  // in the third round
  // A position inside a block is rounded down to its start: 7 becomes 4. The buffer's size itself
  // is refused, while the last byte, 8819, is accepted and gives 8816.
  ASSERT_TRUE(b->SetCurrentPosition(7));
  EXPECT_EQ(Play(b), 4u);
  EXPECT_FALSE(b->SetCurrentPosition(b->size()));
  EXPECT_TRUE(b->SetCurrentPosition(b->size() - 1));
  // A clock that goes back does not move anything.
  const std::uint32_t at = Play(b);
  clock_ms -= 100;
  EXPECT_EQ(Play(b), at);
  clock_ms += 1000000000;  // hours of looping are counted, not mixed
  ASSERT_TRUE(b->GetStatus(&status));
  EXPECT_EQ(status, plat::kSoundPlaying | plat::kSoundLooping);
  // The product, 22050000000000 before the division, needs 64 bits. The step is 22050000000
  // frames, exactly ten million rounds of 2205, so the cursor ends where it was, at frame 2204.
  const std::uint64_t frames = (1000000000ull * 22050 / 1000 + at / 4) % 2205;
  EXPECT_EQ(Play(b), frames * 4);
}

TEST_F(Audio, TheRingLockGivesTwoPartsAroundTheEnd) {
  plat::SoundBuffer* b = Make(kMono16, 1000);
  void *p1 = nullptr, *p2 = nullptr;
  std::uint32_t n1 = 0, n2 = 0;
  // 900 + 300 passes the end of the 1000 bytes: the first part is the 100 bytes up to the end, the
  // second the 200 from the start. So p2 is the buffer's first byte and p1 lies 900 beyond it.
  ASSERT_TRUE(b->Lock(900, 300, &p1, &n1, &p2, &n2));
  EXPECT_EQ(n1, 100u);
  EXPECT_EQ(n2, 200u);
  EXPECT_EQ(static_cast<std::uint8_t*>(p1) - static_cast<std::uint8_t*>(p2), 900);
  EXPECT_TRUE(b->Unlock(p1, n1, p2, n2));
  // Unlock compares the sizes with what a lock can have given; a first part one byte too long is
  // refused.
  EXPECT_FALSE(b->Unlock(p1, n1 + 1, p2, n2));
  ASSERT_TRUE(b->Lock(0, 1000, &p1, &n1, &p2, &n2));
  EXPECT_EQ(n1, 1000u);
  EXPECT_EQ(n2, 0u);
  EXPECT_EQ(p2, nullptr);
  // Refused are a length above the buffer's size, an offset equal to the size, and a length of
  // zero.
  EXPECT_FALSE(b->Lock(0, 1001, &p1, &n1, &p2, &n2));
  EXPECT_FALSE(b->Lock(1000, 2, &p1, &n1, &p2, &n2));
  EXPECT_FALSE(b->Lock(0, 0, &p1, &n1, &p2, &n2));
}

TEST_F(Audio, BuffersAreMadeOnlyForPlayableFormatsAndWholeBlocks) {
  // 1001 bytes would end in half a 2-byte block. Further down, 999 bytes are whole blocks of 3, so
  // the 24-bit format is refused for its depth and not for its size.
  EXPECT_EQ(plat::CreateSoundBuffer(kMono16, 1001, 0), nullptr);
  EXPECT_EQ(plat::CreateSoundBuffer(kMono16, 0, 0), nullptr);
  plat::WaveFormat f = kMono16;
  // A mono 16-bit frame has 2 bytes, so a block of 4 contradicts the other fields.
  f.block_align = 4;
  EXPECT_EQ(plat::CreateSoundBuffer(f, 1000, 0), nullptr);
  EXPECT_EQ(plat::CreateSoundBuffer(plat::PcmFormat(22050, 24, 1), 999, 0), nullptr);
  EXPECT_EQ(plat::CreateSoundBuffer(plat::PcmFormat(50, 16, 1), 1000, 0), nullptr);
  // Controls that were not asked for are refused; a 3D buffer has no pan.
  plat::SoundBuffer* b = Make(kMono16, 1000, plat::kSoundCtrl3D | plat::kSoundCtrlVolume);
  EXPECT_FALSE(b->SetPan(0));
  EXPECT_FALSE(b->SetFrequency(11025));
  EXPECT_TRUE(b->SetVolume(-100));
  // The buffer b outlives the device here: TearDown releases it and closes the device a second
  // time, and both must work after this close.
  plat::CloseSoundDevice();
  EXPECT_EQ(plat::CreateSoundBuffer(kMono16, 1000, 0), nullptr);
}

TEST_F(Audio, ALostBufferRefusesWritesUntilRestored) {
  plat::SoundBuffer* b = Make(kMono16, 1000);
  Fill16(b, std::vector<std::int16_t>(500, 1234));
  ASSERT_TRUE(b->Play(true));
  plat::NullSoundLoseBuffers();
  std::uint32_t status = 0;
  ASSERT_TRUE(b->GetStatus(&status));
  // The whole status is compared: a lost buffer no longer counts as playing or looping.
  EXPECT_EQ(status, plat::kSoundLost);
  void *p1, *p2;
  std::uint32_t n1, n2;
  EXPECT_FALSE(b->Lock(0, 10, &p1, &n1, &p2, &n2));
  EXPECT_FALSE(b->Play(true));
  // The device goes on delivering frames although its only buffer is lost.
  EXPECT_TRUE(Run(10).size() > 0);
  ASSERT_TRUE(b->Restore());
  ASSERT_TRUE(b->GetStatus(&status));
  // Restoring gives back the memory but not the playing state, so the sound must be started again.
  EXPECT_EQ(status, 0u);
  // The restored memory holds silence.
  ASSERT_TRUE(b->Play(true));
  for (std::int16_t v : Run(10)) ASSERT_EQ(v, 0);
}

// The converter.

std::vector<std::uint8_t> Convert(const plat::WaveFormat& from, const plat::WaveFormat& to,
                                  const std::vector<std::uint8_t>& in, std::uint32_t flags = 0) {
  auto c = plat::AudioConverter::Open(from, to);
  EXPECT_NE(c, nullptr);
  if (!c) return {};
  // Eight times the input covers the largest growth these cases could combine: 8-bit mono to
  // 16-bit stereo is fourfold, and double the rate doubles that. The 64 bytes more are spare room
  // for short inputs.
  std::vector<std::uint8_t> out(in.size() * 8 + 64);
  std::uint32_t used = 0, made = 0;
  EXPECT_TRUE(c->Convert(in.data(), static_cast<std::uint32_t>(in.size()), out.data(),
                         static_cast<std::uint32_t>(out.size()), flags, &used, &made));
  // Only whole input blocks are taken; the division and multiplication drop a partial block at the
  // end.
  EXPECT_EQ(used, in.size() / from.block_align * from.block_align);
  out.resize(made);
  return out;
}

TEST(AudioConvert, LayoutsAndRatesConvert) {
  using F = plat::WaveFormat;
  struct Case {
    const char* name;
    F from, to;
    std::vector<std::uint8_t> in, out;
    std::uint32_t flags;
  };
  // Samples are little-endian. From 8 to 16 bits 0xFF is 127 and becomes 0x7F00, stored as 0,
  // 0x7F. Stereo to mono averages: 0x1000 and 0x3000 give 0x2000. When the rate doubles, the
  // midpoints 0x0400 and 0x0C00 are put in, and kConvertEnd brings out the last frame, 0x1000.
  // When the rate halves without that flag, frames 0 and 2 come out, and the fifth input frame is
  // consumed but yields no output yet.
  const Case cases[] = {
      {"8 to 16 bits",
       plat::PcmFormat(8000, 8, 1),
       plat::PcmFormat(8000, 16, 1),
       {0x80, 0xFF, 0x00},
       {0, 0, 0, 0x7F, 0, 0x80},
       0},
      {"16 to 8 bits", plat::PcmFormat(8000, 16, 1), plat::PcmFormat(8000, 8, 1), {0, 0x40, 0, 0xC0}, {0xC0, 0x40}, 0},
      {"mono to stereo", plat::PcmFormat(8000, 8, 1), plat::PcmFormat(8000, 8, 2), {0x90}, {0x90, 0x90}, 0},
      {"stereo to mono", plat::PcmFormat(8000, 16, 2), plat::PcmFormat(8000, 16, 1), {0, 0x10, 0, 0x30}, {0, 0x20}, 0},
      {"24 bits keep their top 16",
       plat::PcmFormat(8000, 24, 1),
       plat::PcmFormat(8000, 16, 1),
       {0x77, 0x34, 0x12},
       {0x34, 0x12},
       0},
      {"12 bits in 16", plat::PcmFormat(8000, 12, 1), plat::PcmFormat(8000, 16, 1), {0x10, 0x20}, {0x10, 0x20}, 0},
      {"half rate up, flushed",
       plat::PcmFormat(4000, 16, 1),
       plat::PcmFormat(8000, 16, 1),
       {0, 0, 0, 8, 0, 16},
       {0, 0, 0, 4, 0, 8, 0, 12, 0, 16},
       plat::kConvertEnd},
      {"double rate down",
       plat::PcmFormat(8000, 16, 1),
       plat::PcmFormat(4000, 16, 1),
       {0, 0, 0, 4, 0, 8, 0, 12, 0, 16},
       {0, 0, 0, 8},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Convert(c.from, c.to, c.in, c.flags), c.out);
  }
  // Open itself returns null for a conversion it can't do: 24 bits are accepted as a source but
  // not as a target, and a format tag other than PCM's is refused.
  EXPECT_EQ(plat::AudioConverter::Open(plat::PcmFormat(8000, 16, 1), plat::PcmFormat(8000, 24, 1)), nullptr);
  plat::WaveFormat adpcm = plat::PcmFormat(8000, 4, 1);
  adpcm.format_tag = 2;
  EXPECT_EQ(plat::AudioConverter::Open(adpcm, plat::PcmFormat(8000, 16, 1)), nullptr);
}

TEST(AudioConvert, AFullOutputStopsAtAWholeBlockAndTheRestFollows) {
  auto c = plat::AudioConverter::Open(plat::PcmFormat(8000, 8, 1), plat::PcmFormat(8000, 16, 2));
  ASSERT_NE(c, nullptr);
  const std::uint8_t in[5] = {0x81, 0x82, 0x83, 0x84, 0x85};
  std::uint8_t out[10];
  std::uint32_t used = 0, made = 0;
  ASSERT_TRUE(c->Convert(in, 5, out, 10, 0, &used, &made));
  // One input byte becomes a 4-byte stereo frame. Ten bytes hold two of them, so 8 are written and
  // just 2 input bytes are counted as used; a caller must go on from there.
  EXPECT_EQ(used, 2u);
  EXPECT_EQ(made, 8u);
  // 0x82 is 2 above the midpoint, or 0x0200 in 16 bits, so its high byte is 2.
  EXPECT_EQ(out[4 + 1], 2);  // the second frame, left, high byte
  // Three bytes can't hold even one output frame, and the call fails instead of reporting no
  // progress.
  EXPECT_FALSE(c->Convert(in, 5, out, 3, 0, &used, &made));
}


// SDL's own device, through its disk driver (a file in place of a sound card):
// the audio thread mixes while the main thread works the buffers, the device
// is opened again at another rate, and what reached the file is the sound.
TEST(AudioDevice, TheAudioThreadMixesWhileTheMainThreadWorksTheBuffers) {
  TempFolder folder;
  const std::string file = folder.path() + "out.raw";
  const char* old_driver = std::getenv("SDL_AUDIODRIVER");
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  const std::string saved = old_driver ? old_driver : "";
  // The variables must be set before the device is opened, since SDL reads them when it starts the
  // driver and opens the file.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  plat::ForceNullSoundDevice(false);
  // Back to the real clock: clock_ms does not move in this test, and the sound has to advance by
  // itself.
  plat::SetSoundClock(nullptr);
  const bool opened = plat::OpenSoundDevice() && !plat::SoundDeviceIsNull();
  if (!opened) {
    plat::CloseSoundDevice();
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    GTEST_SKIP() << "SDL has no disk audio driver here";
  }
  // A new rate closes the device while its thread runs and opens it again.
  ASSERT_TRUE(plat::SetPrimaryFormat(plat::PcmFormat(44100, 16, 2)));
  ASSERT_FALSE(plat::SoundDeviceIsNull());
  plat::SoundBuffer* b = plat::CreateSoundBuffer(kMono16, 2205 * 2, plat::kSoundCtrlVolume | plat::kSoundCtrlPan);
  ASSERT_NE(b, nullptr);
  void *p1, *p2;
  std::uint32_t n1, n2;
  ASSERT_TRUE(b->Lock(0, b->size(), &p1, &n1, &p2, &n2));
  for (std::uint32_t i = 0; i < n1 / 2; ++i) static_cast<std::int16_t*>(p1)[i] = 12000;
  ASSERT_TRUE(b->Unlock(p1, n1, p2, n2));
  ASSERT_TRUE(b->SetPan(plat::kSoundPanLeft));
  ASSERT_TRUE(b->Play(false));
  // Buffers come and go and controls change while it plays.
  std::uint32_t status = plat::kSoundPlaying;
  // The limit of 20000 rounds ends the test if the tone never stops; the check after the loop then
  // fails on the playing bit.
  for (int round = 0; round < 20000 && (status & plat::kSoundPlaying); ++round) {
    plat::SoundBuffer* other = plat::CreateSoundBuffer(kMono16, 64, plat::kSoundCtrlVolume);
    ASSERT_NE(other, nullptr);
    other->Play(true);
    other->SetVolume(plat::kSoundVolumeMin);  // silent: the file holds only the tone
    plat::ReleaseSoundBuffer(other);
    std::uint32_t play = 0;
    ASSERT_TRUE(b->GetCurrentPosition(&play, nullptr));
    ASSERT_TRUE(b->GetStatus(&status));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(status & plat::kSoundPlaying, 0u);
  // Without the fixture the test releases its own buffer. The device is closed before the file is
  // read, so that the audio thread has stopped writing.
  plat::ReleaseSoundBuffer(b);
  plat::CloseSoundDevice();
  setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");
  // The tone at 44100 Hz: 4410 frames on the left, nothing on the right.
  std::ifstream in(file, std::ios::binary);
  std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  int tone = 0;
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
    // Pan stands at full left, so any sound on the right is an error. On the left a sample is
    // either silence before or after the tone or exactly 12000, as interpolation between equal
    // frames changes nothing.
    ASSERT_EQ(samples[i + 1], 0) << "frame " << i / 2;
    if (samples[i] != 0) {
      ASSERT_EQ(samples[i], 12000) << "frame " << i / 2;
      ++tone;
    }
  }
  // 2205 source frames at 22050 Hz last 100 ms, which at 44100 Hz is 4410 frames. A lower count
  // would mean lost sound, a higher one repeated sound.
  EXPECT_EQ(tone, 4410);
}

}  // namespace
