// The AVI player on generated files, with the null sound device whose
// positions follow timers_clock: frames follow the sound's time to the end,
// looping re-reads, a repeated frame decodes nothing, the codec library's
// frames, and files whose structure does not hold together.
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "TrevLib/L_Blit.h"
#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_SeqncrVideo.h"
#include "TrevLib/L_Video.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "two_surface_display.h"
#include "seqncr_fixture.h"
#include "temp_folder.h"
#include "tools/videowriter/AviWriter.h"

namespace {

// The MS Video 1 codec works in blocks of 4 x 4 pixels, so both sides are multiples of four: 16 x
// 8 is four blocks by two, with no part blocks at the edges.
constexpr std::int32_t kW = 16, kH = 8;
// 30 frames at 15 a second last two seconds. 22050 / 15 is exactly 1470 samples a frame, so sound
// and frames end together without rounding.
constexpr std::uint32_t kFps = 15, kFrames = 30, kAudioRate = 22050;

// Frame f is one colour that names it.
void Colour(std::uint32_t f, std::uint8_t* rgb) {
  // The value must fit a byte: the highest frame, 29, gives red 232 and green 23. Neighbouring
  // frames differ by 8 in both, so an exact comparison tells a frame from the one before or after
  // it.
  rgb[0] = static_cast<std::uint8_t>(f * 8);
  rgb[1] = static_cast<std::uint8_t>(255 - f * 8);
  rgb[2] = 0x40;
}
// Paints one pixel for each three bytes. The buffer's size must be a multiple of three, because
// Colour writes three bytes at every step without a bounds check.
void SolidFrame(std::uint32_t f, std::vector<std::uint8_t>* rgb) {
  for (std::size_t i = 0; i < rgb->size(); i += 3) Colour(f, rgb->data() + i);
}

// Builds the settings shared by the tests; callers change single fields afterwards, such as
// extra_stream or frames.
videowriter::AviPlan Plan(bool audio, bool ms_video1 = false) {
  videowriter::AviPlan s;
  s.width = kW;
  s.height = kH;
  s.frame_rate = kFps;
  s.frames = kFrames;
  s.ms_video1 = ms_video1;
  s.key_interval = 5;
  if (audio) {
    s.audio_rate = kAudioRate;
    // 30 * 22050 / 15 is 44100 samples, two seconds. They are all the same non-zero value, so that
    // a playing sample can be told from silence just by comparing with 0.
    s.audio.assign(kFrames * kAudioRate / kFps, 8000);
  }
  return s;
}

// Turns a plan into file bytes in memory, so that tests can damage them before File writes them
// out. A writer error is recorded as a test failure, but the bytes are still returned.
std::vector<std::uint8_t> Avi(const videowriter::AviPlan& plan) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(videowriter::WriteAvi(plan, SolidFrame, &bytes, &error)) << error;
  return bytes;
}

// Returns the offset of the first match at or after from. In a RIFF file the code is followed by a
// four-byte size, which is why callers add 8 to reach the contents. If nothing matches, the test
// is marked failed and 0 comes back, so the caller carries on at the start of the file. Writing
// the bound as i + 4 keeps it from wrapping when the buffer is shorter than four bytes.
std::size_t FindCode(const std::vector<std::uint8_t>& b, const char* code, std::size_t from = 0) {
  for (std::size_t i = from; i + 4 <= b.size(); ++i)
    if (std::memcmp(b.data() + i, code, 4) == 0) return i;
  ADD_FAILURE() << code << " not found";
  return 0;
}
// Overwrites four bytes in place, low byte first as RIFF stores them. The caller must make sure
// that at + 4 stays within the buffer.
void Put32(std::vector<std::uint8_t>* b, std::size_t at, std::uint32_t v) { plat::PutLE32(b->data() + at, v); }

// 32-bit output with red, green and blue in bytes 2, 1, 0.
LE_VIDEO_OutputHeader Output32() {
  LE_VIDEO_OutputHeader h;
  h.width = kW;
  h.height = kH;
  h.bit_count = 32;
  h.compression = 3;
  // These masks must agree with the shifts in ExpectColour, which reads red from bit 16, green
  // from bit 8 and blue from bit 0.
  h.red_mask = 0xFF0000;
  h.green_mask = 0xFF00;
  h.blue_mask = 0xFF;
  return h;
}

// Keeps every player that Open returned, so that TearDown closes them even when an ASSERT leaves a
// test early. A test that closes a player itself must also take it out of players_, or it would be
// closed twice.
class Video : public SeqncrFixture {
 protected:
  // Undoes the global state the tests change, because it would otherwise carry over into the next
  // one. Players are closed first, while the base fixture is still set up; the base TearDown comes
  // last.
  void TearDown() override {
    for (LE_VIDEO_PlayerRecord* p : players_) LE_VIDEO_CloseAVI(p);
    players_.clear();
    plat::NullSoundCapture(false);
    // Presenters set by the tests capture a local vector by reference. That vector is gone once
    // the test body has returned, so the presenter must not stay installed.
    plat::SetBoxPresenter(nullptr);
    LE_DIRINI_FreePathList(&dirini_global_paths);
    grafix_screen_depth = 0;
    LI_BLT_SetScreenMasks(0, 0, 0);
    SeqncrFixture::TearDown();
  }
  // Names count up from 0 in each test, since gtest makes a new fixture object for each one. The
  // first file is therefore v0.avi, a name the sequencer tests rely on. The temporary stream
  // closes at the end of its statement, so the file is complete before its path is returned.
  std::string File(const std::vector<std::uint8_t>& bytes) {
    const std::string path = temp_.path() + "/v" + std::to_string(files_++) + ".avi";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // Returns null when the file is refused, which some tests expect, so the caller has to check.
  // Only players that did open are kept for TearDown.
  LE_VIDEO_PlayerRecord* Open(const std::vector<std::uint8_t>& bytes, int loop, int audio, int top_down = 1,
                              LE_VIDEO_OutputHeader out = Output32()) {
    LE_VIDEO_PlayerRecord* p = LE_VIDEO_OpenAVI(File(bytes).c_str(), &out, kW, kH, loop, top_down, 1, audio, 0, 0, 0);
    if (p) players_.push_back(p);
    return p;
  }
  // One pixel stands for the whole frame, as each frame is a single colour. Index 16 * 8 / 2 + 3
  // is 67, which is row 4, column 3. A tolerance of 0 asks for the exact colour.
  static void ExpectColour(const std::vector<std::uint32_t>& bits, std::uint32_t frame, int tolerance) {
    std::uint8_t want[3];
    Colour(frame, want);
    const std::uint32_t px = bits[kW * kH / 2 + 3];
    const int got[3] = {static_cast<int>((px >> 16) & 0xFF), static_cast<int>((px >> 8) & 0xFF),
                        static_cast<int>(px & 0xFF)};
    for (int c = 0; c < 3; ++c) EXPECT_LE(std::abs(got[c] - want[c]), tolerance) << "frame " << frame << " c " << c;
  }

  TempFolder temp_;
  int files_ = 0;
  std::vector<LE_VIDEO_PlayerRecord*> players_;
};

TEST_F(Video, FramesFollowTheSoundToTheEndAndTheSoundPlaysWhole) {
  for (bool third_stream : {false, true}) {
    SCOPED_TRACE(third_stream);
    videowriter::AviPlan plan = Plan(true);
    plan.extra_stream = third_stream;
    timers_clock = 0;
    LE_VIDEO_PlayerRecord* p = Open(Avi(plan), 0, 1);
    ASSERT_NE(p, nullptr);
    // Drops whatever was captured earlier, so that sounding counts only the samples of this
    // playback.
    plat::NullSoundTakeCaptured();
    plat::NullSoundCapture(true);
    std::vector<std::uint32_t> bits(kW * kH, 0);
    std::int32_t last = -1;
    int finished = 0;
    std::uint32_t ticks = 0;
    std::size_t sounding = 0;
    // The limit of 400 ticks, 6.4 seconds at 16 ms each, only stops a video that never finishes.
    // The break further down leaves ticks at the tick on which the end was reported, and the
    // length check after the loop uses that value.
    for (; ticks < 400 && !finished; ++ticks) {
      ++timers_clock;
      std::int32_t frame = -1;
      ASSERT_EQ(LE_VIDEO_PresentFrame(p, &frame, bits.data(), 0, 0, 0, 0, 0, &finished), 1);
      const std::vector<std::int16_t> mixed = plat::NullSoundTakeCaptured();
      // The capture holds two channels side by side, so stepping by two counts each moment of
      // sound once.
      for (std::size_t i = 0; i < mixed.size(); i += 2) sounding += mixed[i] != 0;
      if (finished) break;
      // The frame due is the sound's time in frames: never back, at most one
      // behind the clock (the sound starts on the first present).
      const auto due = static_cast<std::int32_t>((ticks)*LE_TIMERS_TICK_MS * kFps / 1000);
      // As an example of the frame due, tick 63 gives 63 * 16 * 15 / 1000 = 15. last starts at -1,
      // so the first frame passes this check.
      EXPECT_GE(frame, last);
      EXPECT_LE(std::abs(frame - due), 1) << "tick " << ticks;
      // Looks at the picture only when the frame changes. The second condition keeps out a frame
      // number equal to the frame count, which names no picture.
      if (frame != last && frame < static_cast<std::int32_t>(kFrames)) ExpectColour(bits, frame, 0);
      last = frame;
    }
    ASSERT_EQ(finished, 1);
    // The break comes before last is updated, so last still holds the frame shown on the tick
    // before the end: 29.
    EXPECT_EQ(last, static_cast<std::int32_t>(kFrames) - 1);
    // Two seconds of sound at the mixer's rate, and the video ends with it.
    const double seconds = static_cast<double>(kFrames) / kFps;
    EXPECT_NEAR(static_cast<double>(sounding), seconds * sound_primary_rate, sound_primary_rate * 0.02);
    // 0.05 seconds allows about three ticks either way.
    EXPECT_NEAR(ticks * LE_TIMERS_TICK_MS / 1000.0, seconds, 0.05);
    LE_VIDEO_PlaybackInfo info;
    ASSERT_EQ(LE_VIDEO_GetPlaybackInfo(p, &info), 1);
    EXPECT_EQ(info.length, static_cast<std::int32_t>(kFrames));
    LE_VIDEO_CloseAVI(p);
    // The player has just been closed, so it must leave the list before the next pass or TearDown.
    players_.clear();
  }
}

TEST_F(Video, WithoutSoundTheCallersFrameIsShownAndARepeatDecodesNothing) {
  for (int audio_in_file : {0, 1}) {
    SCOPED_TRACE(audio_in_file);
    LE_VIDEO_PlayerRecord* p = Open(Avi(Plan(audio_in_file != 0)), 0, 0);
    ASSERT_NE(p, nullptr);
    std::vector<std::uint32_t> bits(kW * kH, 0);
    for (std::int32_t f : {0, 1, 2, 7, 7, 12, 29}) {
      const std::uint32_t before = LE_VIDEO_GetCounters(p).decoded;
      std::int32_t frame = f;
      // Starts at 1 so that the check below passes only if the call really writes 0.
      int finished = 1;
      ASSERT_EQ(LE_VIDEO_PresentFrame(p, &frame, bits.data(), 0, 0, 0, 0, 0, &finished), 1);
      EXPECT_EQ(finished, 0);
      ExpectColour(bits, static_cast<std::uint32_t>(f), 0);
      // The list holds 7 twice. The first 7 raises the counter and goes on to the check below; the
      // second leaves the counter as it was and is let through here. The strict check of a repeat
      // is the second showing of 29, after the loop.
      if (f == 7 && before > 0 && LE_VIDEO_GetCounters(p).decoded == before) continue;
      EXPECT_GT(LE_VIDEO_GetCounters(p).decoded, before);
    }
    const std::uint32_t before = LE_VIDEO_GetCounters(p).decoded;
    std::int32_t again = 29;
    int finished = 0;
    ASSERT_EQ(LE_VIDEO_PresentFrame(p, &again, bits.data(), 0, 0, 0, 0, 0, &finished), 1);
    EXPECT_EQ(LE_VIDEO_GetCounters(p).decoded, before);
    // Frames count from 0, so 30 is one past the last and has to report the end.
    std::int32_t end = static_cast<std::int32_t>(kFrames);
    ASSERT_EQ(LE_VIDEO_PresentFrame(p, &end, bits.data(), 0, 0, 0, 0, 0, &finished), 1);
    EXPECT_EQ(finished, 1);
  }
}

TEST_F(Video, ALoopingVideoReadsItsFileAgainAndNeverFinishes) {
  LE_VIDEO_PlayerRecord* p = Open(Avi(Plan(false)), 1, 0);
  ASSERT_NE(p, nullptr);
  std::vector<std::uint32_t> bits(kW * kH, 0);
  // Frame numbers run on to 119, four times the length of the file, without the caller wrapping
  // them.
  for (std::int32_t f = 0; f < static_cast<std::int32_t>(4 * kFrames); ++f) {
    std::int32_t frame = f;
    int finished = 1;
    ASSERT_EQ(LE_VIDEO_PresentFrame(p, &frame, bits.data(), 0, 0, 0, 0, 0, &finished), 1);
    ASSERT_EQ(finished, 0);
    // The read-ahead runs on its own thread: wait for the frame to be read.
    std::int32_t tries = 0;
    while (LE_VIDEO_GetCounters(p).decoded == 0 && ++tries < 1000) {
      // The call takes the frame by pointer and may change it, so it is set again before each try.
      // Once something has been decoded, the counter stays above 0 and this wait is no longer
      // entered.
      frame = f;
      LE_VIDEO_PresentFrame(p, &frame, bits.data(), 0, 0, 0, 0, 0, &finished);
    }
  }
  LE_VIDEO_PlaybackInfo info;
  ASSERT_EQ(LE_VIDEO_GetPlaybackInfo(p, &info), 1);
  EXPECT_GE(info.last_decoded_frame, 0);
  EXPECT_GT(LE_VIDEO_GetCounters(p).reads, 1u);
}

TEST_F(Video, MsVideo1FramesDecodeThroughTheCodecLibrary) {
  videowriter::AviPlan plan = Plan(false, true);
  LE_VIDEO_PlayerRecord* p = Open(Avi(plan), 0, 0);
  ASSERT_NE(p, nullptr);
  std::vector<std::uint32_t> bits(kW * kH, 0);
  // Frames past key frames are caught up from the key frame before them.
  for (std::int32_t f : {0, 3, 4, 9, 21, 22}) {
    // With a key interval of 5, frame 4 can build on frame 3, while the jump from 9 to 21 has to
    // start again from a later key frame.
    std::int32_t frame = f;
    int finished = 0;
    ASSERT_EQ(LE_VIDEO_PresentFrame(p, &frame, bits.data(), 0, 0, 0, 0, 0, &finished), 1);
    // Cutting eight bits to five loses at most 7, as when 255 becomes 248, so a tolerance of 8
    // covers it.
    ExpectColour(bits, static_cast<std::uint32_t>(f), 8);  // 5 bits a component
  }
}

TEST_F(Video, FramesAreCutToTheDestination) {
  LE_VIDEO_PlayerRecord* p = Open(Avi(Plan(false)), 0, 0);
  ASSERT_NE(p, nullptr);
  // Drawn partly outside, at -4, 5: only the part inside is written.
  std::vector<std::uint32_t> bits(kW * kH, 0x12345678);
  std::int32_t frame = 3;
  int finished = 0;
  // Frame columns 4 to 15 land on output columns 0 to 11, and frame rows 0 to 2 on output rows 5
  // to 7.
  ASSERT_EQ(LE_VIDEO_PresentFrame(p, &frame, bits.data(), -4, 5, 0, 0, 0, &finished), 1);
  for (std::int32_t y = 0; y < kH; ++y)
    for (std::int32_t x = 0; x < kW; ++x) {
      const bool inside = y >= 5 && x < kW - 4;
      // The fill value marks untouched pixels. Frame 3 has the colour 18E740 in hex, which cannot
      // be mistaken for it.
      EXPECT_EQ(bits[y * kW + x] == 0x12345678, !inside) << x << "," << y;
    }
}

// Without the top-down flag a frame's place counts up from the bottom edge
// of an output taller than the frame.
TEST_F(Video, WithoutTopDownAFramesPlaceCountsFromTheBottom) {
  LE_VIDEO_OutputHeader tall = Output32();
  tall.height = kH * 3;
  for (const int top_down : {1, 0}) {
    SCOPED_TRACE(top_down);
    LE_VIDEO_PlayerRecord* p = Open(Avi(Plan(false)), 0, 0, top_down, tall);
    ASSERT_NE(p, nullptr);
    std::vector<std::uint32_t> bits(kW * kH * 3, 0x12345678);
    std::int32_t frame = 0;
    int finished = 0;
    ASSERT_EQ(LE_VIDEO_PresentFrame(p, &frame, bits.data(), 0, 2, 0, 0, 0, &finished), 1);
    // The output has 24 rows. Counted from the bottom, a place of 2 puts the 8-row frame's top at
    // 24 - 2 - 8 = 14, so it fills rows 14 to 21.
    const std::int32_t top = top_down ? 2 : 2 * kH - 2;
    for (std::int32_t y = 0; y < 3 * kH; ++y) ASSERT_EQ(bits[y * kW + 1] == 0x12345678, y < top || y >= top + kH) << y;
  }
}

// A damaged file may be refused on opening or fail when a frame is presented; either passes. What
// must not happen is that it plays on or reports a normal end.
TEST_F(Video, FilesWhoseStructureDoesNotHoldAreRefused) {
  const std::vector<std::uint8_t> good = Avi(Plan(true));
  struct Case {
    const char* what;
    void (*mend)(std::vector<std::uint8_t>*);
  };
  // Offsets count from a chunk's contents, 8 bytes after its code. In avih the stream count is at
  // 24, in strh the scale is at 20, and in strf the width is at 4. An idx1 entry is 16 bytes, with
  // the chunk's offset at 8 and its size at 12.
  const Case cases[] = {
      {"no streams", [](std::vector<std::uint8_t>* b) { Put32(b, FindCode(*b, "avih") + 8 + 24, 0); }},
      {"scale 0", [](std::vector<std::uint8_t>* b) { Put32(b, FindCode(*b, "strh") + 8 + 20, 0); }},
      {"index entry past the movie",
       [](std::vector<std::uint8_t>* b) { Put32(b, FindCode(*b, "idx1") + 8 + 8, 0x7FFFFFF0); }},
      {"index entry size past the movie",
       [](std::vector<std::uint8_t>* b) { Put32(b, FindCode(*b, "idx1") + 8 + 12, 0xFFFFFFF0); }},
      {"index entries out of order",
       [](std::vector<std::uint8_t>* b) {
         const std::size_t idx = FindCode(*b, "idx1") + 8;
         Put32(b, idx + 16 + 8, 4);  // the second entry at the first one's place
       }},
      {"cut in half", [](std::vector<std::uint8_t>* b) { b->resize(b->size() / 2); }},
      {"no index", [](std::vector<std::uint8_t>* b) { (*b)[FindCode(*b, "idx1")] = 'x'; }},
      {"frame too small", [](std::vector<std::uint8_t>* b) { Put32(b, FindCode(*b, "strf") + 8 + 4, 4096); }},
      {"not an AVI", [](std::vector<std::uint8_t>* b) { (*b)[8] = 'W'; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh copy, so it carries only its own damage.
    std::vector<std::uint8_t> bad = good;
    c.mend(&bad);
    LE_VIDEO_PlayerRecord* p = Open(bad, 0, 1);
    if (p == nullptr) continue;
    // Opened: its first frame cannot be shown.
    std::vector<std::uint32_t> bits(kW * kH, 0);
    std::int32_t frame = 0;
    int finished = 0;
    std::int32_t result = 1;
    // Stops at the first refusal. Reaching the end, or 50 accepted frames, leaves result at 1 and
    // fails the check below.
    for (int i = 0; i < 50 && result == 1 && !finished; ++i) {
      ++timers_clock;
      frame = i;
      result = LE_VIDEO_PresentFrame(p, &frame, bits.data(), 0, 0, 0, 0, 0, &finished);
    }
    EXPECT_EQ(result, 0);
  }
  // A chunk that is not the one the index names is a frame that cannot be decoded.
  std::vector<std::uint8_t> wrong = good;
  // Searching from movi finds the chunk itself, ahead of the index entries that carry the same
  // code. Changing its third letter leaves the index whole, so the file still opens and the
  // mismatch shows only when the frame is wanted.
  wrong[FindCode(wrong, "00db", FindCode(wrong, "movi")) + 2] = 'x';
  LE_VIDEO_PlayerRecord* p = Open(wrong, 0, 0);
  ASSERT_NE(p, nullptr);
  std::int32_t frame = 0;
  int finished = 0;
  std::vector<std::uint32_t> bits(kW * kH, 0);
  EXPECT_EQ(LE_VIDEO_PresentFrame(p, &frame, bits.data(), 0, 0, 0, 0, 0, &finished), 0);
}

TEST_F(Video, AMissingCodecIsNamedInABoxAndNothingOpens) {
  std::vector<std::uint8_t> b = Avi(Plan(false));
  const std::size_t strh = FindCode(b, "strh");
  // The codec is named in two places, the handler in strh and the compression field in strf, and
  // both get the unknown code. Copying exactly four bytes leaves out the string's terminating
  // zero.
  std::memcpy(b.data() + strh + 8 + 4, "QZ9x", 4);
  std::memcpy(b.data() + FindCode(b, "strf") + 8 + 16, "QZ9x", 4);
  std::vector<std::string> shown;
  plat::SetBoxPresenter([&](const plat::BoxRequest& r) {
    shown.push_back(r.text);
    return plat::IDOK;
  });
  EXPECT_EQ(Open(b, 0, 0), nullptr);
  // An ASSERT, because the next check reads shown[0].
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0],
            "Unable to locate the required video codec (QZ9x). Please install the video codec and play "
            "the video again.\n");
}

// A video element of the sequencer: its frames decoded into its own bitmap
// every tick, its clock the sound's; it ends with its notice when the sound
// and the frames have played, the frame bitmap holding the last frame.
TEST_F(Video, AVideoElementPlaysToItsEndWithItsNotice) {
  // A 16-bit screen, whose format the frame bitmap takes.
  grafix_screen_depth = 16;
  // These masks are 5 bits of red, 6 of green and 5 of blue, which fits the depth of 16 set above.
  LI_BLT_SetScreenMasks(0xF800, 0x07E0, 0x001F);
  File(Avi(Plan(true)));
  // Names in sequences are found along the search paths.
  ASSERT_TRUE(LE_DIRINI_AddPath((temp_.path() + "/").c_str(), &dirini_global_paths));
  // This matches the name File gave the first file of this test; a call to File placed before that
  // one would shift the number.
  const std::string file = "v0.avi";
  for (int audio_sync : {1, 0}) {
    SCOPED_TRACE(audio_sync);
    const std::uint8_t settings[10] = {1, 0, 255, 1, static_cast<std::uint8_t>(audio_sync), 0, 0, 0, 0, 0};
    chunkwriter::Timing t;
    t.end_mode = 1;
    const LE_DATA_DataId id = Chunky(
        chunkwriter::Video(t, settings).Add(chunkwriter::FileName(file)).Add(chunkwriter::NotifyCode(9)));
    Notices();
    timers_clock = 0;
    LE_SEQNCR_Start(id, 1);
    Frame();
    LE_SEQNCR_ElementRecord* e = Find(id, 1);
    ASSERT_NE(e, nullptr);
    auto* v = static_cast<LE_SEQNCR_VideoRecord*>(e->type_record);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->frame_count, kFrames);
    // The sequencer's end time counts 60 ticks to the second: 30 * 60 / 15 = 120. At 16 ms a tick
    // that is 1.92 seconds, inside the tolerance of the final check.
    EXPECT_EQ(e->end_time, static_cast<std::int32_t>(kFrames * 60 / kFps));
    EXPECT_EQ(e->frame_step, 2);  // half a frame's time at 15 frames a second
    const LE_DATA_DataId bitmap = v->frame_bitmap;
    ASSERT_NE(bitmap, LED_EI);
    // A volume command reaches the video's sound.
    LE_VIDEO_PlaybackInfo info;
    ASSERT_TRUE(LE_VIDEO_GetPlaybackInfo(v->player, &info));
    if (audio_sync) {
      ASSERT_NE(info.audio_stream, nullptr);
      ASSERT_EQ(LE_SEQNCR_SetVolume(id, 1, 40), 1);
      Frame(0);
      std::int32_t volume = 0;
      ASSERT_TRUE(info.audio_stream->buffer->GetVolume(&volume));
      EXPECT_EQ(volume, LE_SOUND_VolumeToHundredths(40));
    }
    bool ended = false;
    std::uint32_t last_frame = 0;
    for (int tick = 0; tick < 300 && !ended; ++tick) {
      ++timers_clock;
      // The element is looked up again on each tick because it disappears when the video ends. Its
      // frame is read before Frame runs, since that call may be the one that removes it.
      if (LE_SEQNCR_ElementRecord* now = Find(id, 1)) {
        last_frame = static_cast<LE_SEQNCR_VideoRecord*>(now->type_record)->current_frame;
      }
      Frame(1);
      // The code 9 is the one given to NotifyCode above, so the ending of another element would
      // not count.
      for (const Notice& n : Notices()) ended |= n.type == UIMSG_ELEMENT_ENDED && n.c == 9;
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(Find(id, 1), nullptr);
    // The frame was read before the last update and frames are updated every two ticks, so the
    // last one seen may be 28 rather than 29.
    EXPECT_GE(last_frame, kFrames - 2);
    // Two seconds, in 16 ms ticks, give or take the last update's step.
    EXPECT_NEAR(static_cast<double>(timers_clock.load()) * LE_TIMERS_TICK_MS / 1000.0,
                static_cast<double>(kFrames) / kFps, 0.1);
  }
}

// A video whose frames cannot be decoded ends at once with its notice.
TEST_F(Video, AnUndecodableVideoElementEndsWithItsNotice) {
  grafix_screen_depth = 16;
  LI_BLT_SetScreenMasks(0xF800, 0x07E0, 0x001F);
  std::vector<std::uint8_t> bad = Avi(Plan(true));
  const std::size_t index = FindCode(bad, "idx1");
  // Stops at the index, so its entries keep the name 00db while every such chunk in the movie
  // loses it. No frame is left that could be decoded.
  for (std::size_t at = FindCode(bad, "movi"); at < index; ++at)
    if (std::memcmp(bad.data() + at, "00db", 4) == 0) bad[at + 2] = 'x';  // no chunk is what the index says
  File(bad);
  ASSERT_TRUE(LE_DIRINI_AddPath((temp_.path() + "/").c_str(), &dirini_global_paths));
  const std::uint8_t settings[10] = {1, 0, 255, 1, 1, 0, 0, 0, 0, 0};
  chunkwriter::Timing t;
  t.end_mode = 1;
  const LE_DATA_DataId id = Chunky(
      chunkwriter::Video(t, settings).Add(chunkwriter::FileName("v0.avi")).Add(chunkwriter::NotifyCode(9)));
  Notices();
  LE_SEQNCR_Start(id, 1);
  bool ended = false;
  // Ten ticks are 160 ms, far less than the two seconds the video would last, so a normal end
  // cannot pass for the early one.
  for (int tick = 0; tick < 10 && !ended; ++tick) {
    ++timers_clock;
    Frame(1);
    for (const Notice& n : Notices()) ended |= n.type == UIMSG_ELEMENT_ENDED && n.c == 9;
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(Find(id, 1), nullptr);
}

// A full-screen video plays centred, at twice its size, to its last frame;
// a key press cuts it short and is taken from the queue, other messages left.
TEST_F(Video, AFullScreenVideoPlaysToItsEndOrUntilAKeyIsPressed) {
  plat::SelectBackend(plat::Backend::Null);
  plat::ResetWindowing();
  ASSERT_TRUE(plat::RegisterWindowClass({"Test", 0, plat::DefWindowProc, 0}));
  ASSERT_EQ(TwoSurfaceDisplay::Start(32, 64, 48), 1);
  main_window = plat::CreateMainWindow("Test", "Estatory", 0, 0, 0, 64, 48);
  ASSERT_NE(main_window, nullptr);
  videowriter::AviPlan plan = Plan(false);
  plan.frames = 3;
  plan.frame_rate = 30;
  const std::vector<std::uint8_t> avi = Avi(plan);
  // The bytes are an AVI under another extension, and the call below still plays them.
  std::ofstream(temp_.path() + "/intro.bik", std::ios::binary)
      .write(reinterpret_cast<const char*>(avi.data()), static_cast<std::streamsize>(avi.size()));
  ASSERT_TRUE(LE_DIRINI_AddPath((temp_.path() + "/").c_str(), &dirini_global_paths));
  EXPECT_EQ(LE_SEQNCR_PlayBinkVideo("missing.bik", 1), 0);
  EXPECT_EQ(LE_SEQNCR_PlayBinkVideo("intro.bik", 1), 1);
  const plat::RgbaImage shown = TwoSurfaceDisplay::Primary()->ToRgba();
  std::uint8_t last[3];
  Colour(2, last);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      // Doubled, the frame is 32 x 16. Centred on 64 x 48 it starts at (64 - 32) / 2 = 16 across
      // and (48 - 16) / 2 = 16 down. Everything around it must be black.
      const bool inside = x >= 16 && x < 16 + 2 * kW && y >= 16 && y < 16 + 2 * kH;
      const std::uint8_t* px = &shown.pixels[(static_cast<std::size_t>(y) * 64 + x) * 4];
      for (int c = 0; c < 3; ++c) ASSERT_EQ(px[c], inside ? last[c] : 0) << x << "," << y << " channel " << c;
    }
  // Both messages are waiting before playback begins, so the key is there to be found however fast
  // the three frames would pass.
  ASSERT_TRUE(plat::PostMessage(main_window, plat::WM_MOUSEMOVE, 0, 0));
  ASSERT_TRUE(plat::PostMessage(main_window, plat::WM_KEYDOWN, 0x20, 0));
  EXPECT_EQ(LE_SEQNCR_PlayBinkVideo("intro.bik", 0), 0);
  std::vector<std::uint32_t> left;
  // Passing true removes each message as it is read, so the loop ends when the queue is empty.
  for (plat::Msg m; plat::PeekMessage(m, true);) left.push_back(m.message);
  EXPECT_EQ(std::count(left.begin(), left.end(), plat::WM_MOUSEMOVE), 1);
  EXPECT_EQ(std::count(left.begin(), left.end(), plat::WM_KEYDOWN), 0);
  TwoSurfaceDisplay::Stop();
  main_window = nullptr;
  plat::ResetWindowing();
}

TEST_F(Video, AVideoThatCannotBeReadMakesNoElementAndSaysSo) {
  std::vector<std::string> shown;
  plat::SetBoxPresenter([&](const plat::BoxRequest& r) {
    shown.push_back(r.title + ": " + r.text);
    return plat::IDOK;
  });
  const std::string file = "missing.avi";
  // A sequence is made even though the file does not exist. What is missing after the start is its
  // element, which Find no longer returns once a frame has run.
  const LE_DATA_DataId id = LE_SEQNCR_CreateAVISequence(file.c_str(), 1, 255, nullptr, 0, 1, 1, 0, 0, 0, 0, 0);
  ASSERT_NE(id, LED_EI);
  LE_SEQNCR_Start(id, 1);
  Frame();
  EXPECT_EQ(Find(id, 1), nullptr);
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown[0].find("Video Warning"), std::string::npos);
  EXPECT_NE(shown[0].find("missing.avi\", error code 1."), std::string::npos);
  // The full-screen form of the other video library cannot play here.
  EXPECT_EQ(LE_SEQNCR_PlayBinkVideo(file.c_str(), 0), 0);
}

}  // namespace
