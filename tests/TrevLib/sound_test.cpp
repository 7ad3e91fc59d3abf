// Sound streams and wave playback on the null sound device, whose positions
// follow timers_clock: the control laws, wave checks, whole and streamed
// sounds, refilling, ends, the buffer cache, conversion, and sound elements
// of the sequencer that play to their end.
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/audio_convert.h"
#include "platform/riff.h"
#include "seqncr_fixture.h"
#include "temp_folder.h"
#include "tools/datawriter/Synth.h"

namespace {

namespace cw = chunkwriter;

// Packs samples as 16-bit little-endian PCM, low byte first. Going through an unsigned value keeps
// the shift free of sign bits: -2 becomes 0xFFFE and is stored as FE FF. The sample source is a
// plain function pointer, so only lambdas without captures can be passed.
std::vector<std::uint8_t> Pcm16(std::size_t frames, std::int16_t (*sample)(std::size_t)) {
  std::vector<std::uint8_t> out(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto v = static_cast<std::uint16_t>(sample(i));
    out[2 * i] = static_cast<std::uint8_t>(v);
    out[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  return out;
}

// Owns the wave records of a test, so that their streams are closed even when an ASSERT leaves the
// test early.
class Sound : public SeqncrFixture {
 protected:
  void TearDown() override {
    // Records whose open failed, or which the test has closed already, come through here too, so
    // closing a wave twice must do no harm. The waves go before the base fixture is torn down.
    for (LE_SOUND_WaveRecord& w : waves_) LE_SOUND_CloseWave(&w);
    // Tests turn capture on but none turns it off again; without this the next test would begin
    // with capture still running.
    plat::NullSoundCapture(false);
    SeqncrFixture::TearDown();
  }
  LE_SOUND_WaveRecord* NewWave() {
    waves_.emplace_back();
    return &waves_.back();
  }
  static LE_DATA_DataId WaveData(const WaveFields& w, const std::vector<std::uint8_t>& data) {
    return Item(WaveBytes(w, data), LE_DATA_DataWave);
  }
  // One engine tick: the clock moves and the wave is fed.
  static void Tick(LE_SOUND_WaveRecord* w, int looping = 0) {
    ++timers_clock;
    // The clock moves first because the null device takes its positions from it. The result is
    // dropped here, so a test that needs to see a failed update calls LE_SOUND_UpdateWave itself.
    LE_SOUND_UpdateWave(w, looping);
  }
  static std::int32_t BufferVolume(LE_SOUND_StreamRecord* s) {
    // Starts at 1, which none of the expected volumes equals, as they run from -10000 to 0. A
    // value that was never written therefore shows up as a mismatch.
    std::int32_t v = 1;
    EXPECT_TRUE(s->buffer->GetVolume(&v));
    return v;
  }

  // A deque, because tests keep pointers from NewWave while adding more records. Growing at the
  // end leaves the existing elements where they are, whereas a vector could move them.
  std::deque<LE_SOUND_WaveRecord> waves_;
};

TEST_F(Sound, VolumePanAndFrequencyReachTheBufferByTheirTables) {
  LE_SOUND_WaveRecord* w = NewWave();
  ASSERT_EQ(LE_SOUND_OpenWave(w, nullptr, WaveItem(60), 0), 1);
  LE_SOUND_StreamRecord* s = w->stream;
  struct Level {
    int value;
    std::int32_t hundredths;
  };
  // The expected volumes fit 600 * log2(value / 100) in whole hundredths of a decibel: 50 gives
  // -600, 71 gives -296 and 1 gives -3986. Zero has no logarithm and takes the floor of -10000,
  // and values above 100 count as 100.
  for (const Level& c : {Level{0, -10000}, Level{1, -3986}, Level{50, -600}, Level{71, -296}, Level{100, 0},
                         Level{101, 0}, Level{255, 0}}) {
    SCOPED_TRACE(c.value);
    ASSERT_EQ(LE_SOUND_SetStreamVolume(s, c.value), 1);
    EXPECT_EQ(BufferVolume(s), c.hundredths);
  }
  // Pan uses the same curve on what is left of 100: 50 leaves 50 and gives 600, 99 leaves 1 and
  // gives 3986. The sign picks the side, and -128 is held at -100.
  for (const Level& c : {Level{-100, -10000}, Level{-128, -10000}, Level{-50, -600}, Level{0, 0}, Level{50, 600},
                         Level{99, 3986}, Level{100, 10000}}) {
    SCOPED_TRACE(c.value);
    ASSERT_EQ(LE_SOUND_SetStreamPan(s, c.value), 1);
    std::int32_t pan = 1;
    ASSERT_TRUE(s->buffer->GetPan(&pan));
    EXPECT_EQ(pan, c.hundredths);
  }
  struct Rate {
    std::uint32_t asked, got;
  };
  // Rates are held between 100 and 100000. Zero asks for the wave's own rate, 6000 here, and comes
  // last so that it has to undo the 22050 set just before it.
  for (const Rate& c : {Rate{50, 100}, Rate{1, 100}, Rate{200000, 100000}, Rate{22050, 22050}, Rate{0, 6000}}) {
    SCOPED_TRACE(c.asked);
    ASSERT_EQ(LE_SOUND_SetStreamFrequency(s, c.asked), 1);
    std::uint32_t hz = 0;
    ASSERT_TRUE(s->buffer->GetFrequency(&hz));
    EXPECT_EQ(hz, c.got);
  }
  EXPECT_EQ(LE_SOUND_SetStreamVolume(nullptr, 50), 0);
  EXPECT_EQ(LE_SOUND_GetStreamTime(nullptr), -1);
}

// Each case changes the fields of a plain 8-bit mono wave at 6000 Hz with 600 data bytes, then
// states whether it opens and how many data bytes remain usable.
TEST_F(Sound, WaveDataIsCheckedAgainstItsLengthAndFormatBeforeItPlays) {
  const std::vector<std::uint8_t> data(600, 0x90);
  // The length field says 3, but the chunk takes 8 + 3 + 1 = 12 bytes. A reader that stepped only
  // 11 would land on the pad byte and miss the data chunk that follows.
  const std::vector<std::uint8_t> odd_chunk = {'j', 'u', 'n', 'k', 3, 0, 0, 0, 1, 2, 3, 0};
  struct Case {
    const char* name;
    WaveFields fields;
    int opens;
    std::int32_t data_bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"plain", WaveFields{}, 1, 600});
  WaveFields s;
  s.fmt_size = 530;
  cases.push_back({"fmt of 530 bytes", s, 1, 600});
  // Together with the case above this pins the limit: 530 bytes of format are taken, one more is
  // refused.
  s.fmt_size = 531;
  cases.push_back({"fmt of 531 bytes", s, 0, 0});
  s = WaveFields{};
  s.before_data = odd_chunk;
  cases.push_back({"odd chunk with its pad byte", s, 1, 600});
  s = WaveFields{};
  s.has_data = false;
  cases.push_back({"no data", s, 0, 0});
  s = WaveFields{};
  s.data_size_field = 0;
  cases.push_back({"empty data", s, 0, 0});
  s = WaveFields{};
  s.data_size_field = 601;
  cases.push_back({"data past the bytes", s, 0, 0});
  s = WaveFields{};
  // A form of 100 bytes ends at byte 108 of the wave, while the data starts at byte 44 and runs
  // for 600, so it would reach past its container although the bytes are there.
  s.form_size = 100;
  cases.push_back({"data past the form", s, 0, 0});
  s = WaveFields{};
  s.block_align = 2;
  cases.push_back({"block align not the channels' samples", s, 0, 0});
  s = WaveFields{};
  s.bytes_per_second = 12000;
  cases.push_back({"bytes a second not rate by block", s, 0, 0});
  s = WaveFields{};
  s.channels = 0;
  s.block_align = 0;
  cases.push_back({"no channels", s, 0, 0});
  s = WaveFields{};
  // Both are zeroed together so that bytes a second still equals rate times block align. Only a
  // check on the rate itself can refuse this one.
  s.rate = s.bytes_per_second = 0;
  cases.push_back({"rate 0", s, 0, 0});
  s = WaveFields{};
  s.bits = 0;
  cases.push_back({"0 bits", s, 0, 0});
  s = WaveFields{};
  s.tag = 2;
  cases.push_back({"a coded format", s, 0, 0});
  s = WaveFields{};
  s.channels = 2;
  s.bits = 16;
  s.block_align = 4;
  s.bytes_per_second = 24000;
  // A block is 4 bytes here, and 599 = 149 * 4 + 3. The 3 stray bytes are dropped, which leaves
  // 596.
  s.data_size_field = 599;
  // The form size covers the form type (4), the format chunk with its header (24), the data header
  // (8) and the data, so the form agrees with the shortened data field.
  s.form_size = 4 + 24 + 8 + 599;
  cases.push_back({"a torn last block is left out", s, 1, 596});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LE_SOUND_WaveRecord* w = NewWave();
    EXPECT_EQ(LE_SOUND_OpenWave(w, nullptr, WaveData(c.fields, data), 0), c.opens);
    // A refused open must leave no stream behind in the record.
    EXPECT_EQ(w->stream != nullptr, c.opens == 1);
    if (c.opens) {
      EXPECT_EQ(w->data_end - w->data_start, c.data_bytes);
    }
  }
  // A file is checked against its own length.
  TempFolder folder;
  WaveFields longer;
  // The header claims 6000 data bytes while the file holds 600, so only a comparison with the real
  // file length can find the mismatch.
  longer.data_size_field = 6000;
  const std::vector<std::uint8_t> short_file = WaveBytes(longer, data);
  folder.Write("short.wav", std::string_view(reinterpret_cast<const char*>(short_file.data()), short_file.size()));
  const std::vector<std::uint8_t> good = WaveBytes(WaveFields{}, data);
  folder.Write("good.wav", std::string_view(reinterpret_cast<const char*>(good.data()), good.size()));
  LE_SOUND_WaveRecord* w = NewWave();
  EXPECT_EQ(LE_SOUND_OpenWave(w, (folder.path() + "short.wav").c_str(), LED_EI, 0), 0);
  // The failed open has to let go of its file, since the same record is used for the next open.
  EXPECT_EQ(w->file, nullptr);
  EXPECT_EQ(LE_SOUND_OpenWave(w, (folder.path() + "good.wav").c_str(), LED_EI, 0), 1);
  // 600 bytes at 6000 bytes a second last a tenth of a second, which is 6 sixtieths.
  EXPECT_EQ(w->duration, 6);
  EXPECT_EQ(LE_SOUND_OpenWave(NewWave(), (folder.path() + "none.wav").c_str(), LED_EI, 0), 0);
  EXPECT_EQ(LE_SOUND_OpenWave(NewWave(), nullptr, LED_EI, 0), 0);
}

TEST_F(Sound, ShortSoundsAreHeldWholeAndLongOnesStreamedThroughARing) {
  struct Case {
    int seconds;
    int force_whole;
    std::int32_t whole;
    std::uint32_t buffer;
    std::int32_t feed;
  };
  // 8-bit mono at 6000 Hz: 100 bytes a sixtieth.
  const Case cases[] = {
      {60, 0, 1, 3601 * 100, 3000},
      {120, 0, 0, 421 * 100, 3000},
      {120, 1, 1, 7201 * 100, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds * 10 + c.force_whole);
    LE_SOUND_WaveRecord* w = NewWave();
    const LE_DATA_DataId id = WaveData(WaveFields{}, std::vector<std::uint8_t>(c.seconds * 6000, 0x90));
    ASSERT_EQ(LE_SOUND_OpenWave(w, nullptr, id, 0, 0, c.force_whole), 1);
    EXPECT_EQ(w->duration, c.seconds * 60);
    EXPECT_EQ(w->whole_sound, c.whole);
    EXPECT_EQ(w->stream->buffer_size, c.buffer);
    EXPECT_EQ(w->feed_size, c.feed);
    // A whole sound is all written at once, a streamed one fills its ring.
    // A whole sound is all written and flushed at once; a streamed one fills its ring.
    const LE_SOUND_StreamRecord* s = w->stream;
    if (c.whole) {
      EXPECT_EQ(s->end_time, w->duration);
      ASSERT_GT(s->stamp_count, 0);
      // The last stamp lies just after the final data byte, for example at 360000 for 60 seconds,
      // so the play time can reach the full duration.
      EXPECT_EQ(s->stamps[s->stamp_count - 1].position, static_cast<std::uint32_t>(c.seconds * 6000));
    } else {
      // The end stays unset while data is still to come; a stream that already had an end would
      // stop its clock there.
      EXPECT_EQ(s->end_time, LE_SOUND_UNSET_TIME);
      // Filling may leave up to one feed and one byte free: 42100 - 3000 - 1 = 39099 bytes is the
      // least that must have been written.
      EXPECT_GE(s->write_position, c.buffer - 3000 - 1);
    }
    LE_SOUND_CloseWave(w);
  }
}

TEST_F(Sound, AStreamedSoundIsRefilledAndPlaysEverySampleInOrderThenSilence) {
  // 100 s of 16-bit mono at the device's rate: the mixed samples are the
  // sound's own.
  constexpr std::size_t kFrames = 22050 * 100;
  // Neighbouring samples differ and the pattern repeats only after 30000 frames, so a lost,
  // repeated or swapped feed shows as a mismatch at the exact frame.
  const auto sample = [](std::size_t i) {
    return static_cast<std::int16_t>(static_cast<int>((i * 37) % 30000) - 15000);
  };
  WaveFields fields;
  fields.rate = 22050;
  fields.bits = 16;
  fields.block_align = 2;
  fields.bytes_per_second = 44100;
  const LE_DATA_DataId id = WaveData(fields, Pcm16(kFrames, sample));
  // Capture is on before the wave opens, so that frame 0 of the mix lines up with frame 0 of the
  // sound.
  plat::NullSoundCapture(true);
  LE_SOUND_WaveRecord* w = NewWave();
  ASSERT_EQ(LE_SOUND_OpenWave(w, nullptr, id, 0), 1);
  ASSERT_EQ(w->whole_sound, 0);
  std::vector<std::int16_t> left;
  std::int32_t last_time = 0;
  // Long enough after the end for the ring to come round: old data never plays again.
  for (int tick = 0; tick < 7000; ++tick) {
    Tick(w);
    ASSERT_GE(w->play_time, last_time) << "tick " << tick;
    last_time = w->play_time;
    const std::vector<std::int16_t> mixed = plat::NullSoundTakeCaptured();
    // The mix is interleaved stereo, so every second value is the left channel.
    for (std::size_t i = 0; i < mixed.size(); i += 2) left.push_back(mixed[i]);
  }
  // The time stops at the sound's end, 100 s * 60, although the ring goes on turning through
  // silence.
  EXPECT_EQ(w->play_time, 6000);
  ASSERT_GT(left.size(), kFrames + 22050);
  for (std::size_t i = 0; i < kFrames; ++i) ASSERT_EQ(left[i], sample(i)) << "frame " << i;
  for (std::size_t i = kFrames; i < left.size(); ++i) ASSERT_EQ(left[i], 0) << "frame " << i;
}

TEST_F(Sound, AStreamWhoseBufferIsLostCarriesOnFromTheDataItTook) {
  WaveFields fields;
  fields.rate = 22050;
  fields.bits = 16;
  fields.block_align = 2;
  fields.bytes_per_second = 44100;
  constexpr std::size_t kFrames = 22050 * 95;
  // The samples run from 1000 to 20999 and are never 0, so a zero in the mix can only be a gap.
  const auto sample = [](std::size_t i) { return static_cast<std::int16_t>(1000 + i % 20000); };
  LE_SOUND_WaveRecord* w = NewWave();
  ASSERT_EQ(LE_SOUND_OpenWave(w, nullptr, WaveData(fields, Pcm16(kFrames, sample)), 0), 1);
  for (int tick = 0; tick < 300; ++tick) Tick(w);
  const std::int32_t before = w->play_time;
  const std::int32_t taken = w->stream->data_end_time;
  ASSERT_GT(taken, before + 60);  // the ring runs ahead of playback
  plat::NullSoundLoseBuffers();
  Tick(w);
  // Restored and written again: the time goes on from the end of the data
  // taken, and the sound plays to its end.
  EXPECT_GE(w->play_time, taken);
  std::uint32_t status = 0;
  ASSERT_TRUE(w->stream->buffer->GetStatus(&status));
  // The restored buffer has to be playing again, and looping, because a ring that does not loop
  // would stop after its first pass.
  EXPECT_EQ(status, plat::kSoundPlaying | plat::kSoundLooping);
  // Capture begins only after the buffer has been restored, so the check for gaps below covers the
  // first second that follows the recovery.
  plat::NullSoundCapture(true);
  std::int32_t last = w->play_time;
  for (int tick = 0; tick < 6000 && w->play_time < w->duration; ++tick) {
    Tick(w);
    ASSERT_GE(w->play_time, last);
    last = w->play_time;
  }
  EXPECT_EQ(w->play_time, w->duration);
  const std::vector<std::int16_t> out = plat::NullSoundTakeCaptured();
  ASSERT_FALSE(out.empty());
  for (std::size_t i = 0; i < 2 * 22050; i += 2) ASSERT_NE(out[i], 0) << "frame " << i / 2;
}

TEST_F(Sound, ALoopedStreamGoesBackToItsStart) {
  WaveFields fields;
  fields.rate = 22050;
  fields.bits = 16;
  fields.block_align = 2;
  fields.bytes_per_second = 44100;
  constexpr std::size_t kFrames = 22050 * 91;  // just long enough to stream
  // The sound's length is no multiple of 20000: 2006550 frames leave 6550, so its last sample is
  // 6549 and the next must be 0. A frame lost or doubled at the join would shift everything after
  // it.
  const auto sample = [](std::size_t i) { return static_cast<std::int16_t>(i % 20000); };
  plat::NullSoundCapture(true);
  LE_SOUND_WaveRecord* w = NewWave();
  ASSERT_EQ(LE_SOUND_OpenWave(w, nullptr, WaveData(fields, Pcm16(kFrames, sample)), 0), 1);
  std::vector<std::int16_t> left;
  for (int tick = 0; tick < 6000; ++tick) {
    Tick(w, 1);
    const std::vector<std::int16_t> mixed = plat::NullSoundTakeCaptured();
    for (std::size_t i = 0; i < mixed.size(); i += 2) left.push_back(mixed[i]);
  }
  ASSERT_GT(left.size(), kFrames + 22050);
  for (std::size_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], sample(i % kFrames)) << "frame " << i;
}

TEST_F(Sound, AStreamWhoseFileEndsEarlyStopsCleanly) {
  TempFolder folder;
  // 100 s at 6000 Hz, 8-bit: never silent while it has data.
  const std::vector<std::uint8_t> bytes = WaveBytes(WaveFields{}, std::vector<std::uint8_t>(600000, 0xA0));
  folder.Write("long.wav", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  const std::string path = folder.path() + "long.wav";
  LE_SOUND_WaveRecord* w = NewWave();
  ASSERT_EQ(LE_SOUND_OpenWave(w, path.c_str(), LED_EI, 0), 1);
  ASSERT_EQ(w->whole_sound, 0);
  for (int tick = 0; tick < 300; ++tick) Tick(w);
  // The file loses everything after its 20th second.
  std::filesystem::resize_file(path, 44 + 20 * 6000);
  int failed_at = -1;
  // The failure comes while earlier data is still playing, since the ring is filled ahead of the
  // cursor. The loop therefore waits for the first update that returns 0.
  for (int tick = 0; tick < 2000 && failed_at < 0; ++tick) {
    ++timers_clock;
    if (LE_SOUND_UpdateWave(w, 0) == 0) failed_at = tick;
  }
  ASSERT_GE(failed_at, 0);
  // What was written plays out, then silence: nothing old comes round again.
  plat::NullSoundCapture(true);
  std::int32_t time = 0;
  for (int tick = 0; tick < 1000; ++tick) {
    Tick(w);
    time = w->play_time;
  }
  // The time may not run past the data that exists: it stops at second 20, or one sixtieth short
  // of it.
  EXPECT_LE(time, 20 * 60);
  EXPECT_GE(time, 20 * 60 - 1);
  const std::vector<std::int16_t> tail = plat::NullSoundTakeCaptured();
  ASSERT_GT(tail.size(), 2u * 22050 * 8);
  // Up to about 7 seconds of written data may still play after the failure. The check skips the
  // first 8 seconds, counted in samples of both channels, and wants silence from there on.
  for (std::size_t i = 2 * 22050 * 8; i < tail.size(); ++i) ASSERT_EQ(tail[i], 0) << "sample " << i;
}

TEST_F(Sound, AWholeSoundFromAnItemIsCachedAndTheLongestParkedMakesWay) {
  const LE_DATA_DataId first = WaveItem(30);
  LE_SOUND_WaveRecord* w = NewWave();
  ASSERT_EQ(LE_SOUND_OpenWave(w, nullptr, first, 0), 1);
  EXPECT_EQ(w->cache_hit, 0);
  plat::SoundBuffer* buffer = w->stream->buffer;
  const std::int32_t first_time = w->stream->first_time, end_time = w->stream->end_time;
  // Sets a low volume on purpose, so that a buffer handed out again with its old settings would be
  // noticed further down.
  ASSERT_EQ(LE_SOUND_SetStreamVolume(w->stream, 10), 1);
  LE_SOUND_CloseWave(w);
  EXPECT_EQ(sound_shared_channels[0].key, first);
  ASSERT_EQ(LE_SOUND_OpenWave(w, nullptr, first, 0), 1);
  EXPECT_EQ(w->cache_hit, 1);
  EXPECT_EQ(w->whole_sound, 1);
  // The same buffer with the same times means that the sound was taken back from its slot and not
  // written afresh.
  EXPECT_EQ(w->stream->buffer, buffer);
  EXPECT_EQ(w->stream->first_time, first_time);
  EXPECT_EQ(w->stream->end_time, end_time);
  EXPECT_EQ(BufferVolume(w->stream), 0);  // not the last user's
  // It plays from its start and ends.
  std::uint32_t play = 1;
  ASSERT_TRUE(w->stream->buffer->GetCurrentPosition(&play, nullptr));
  EXPECT_EQ(play, 0u);
  for (int tick = 0; tick < 40; ++tick) Tick(w);
  EXPECT_EQ(w->play_time, 30);
  // A file's sound is never parked, and neither is a second open of the same item.
  LE_SOUND_WaveRecord* other = NewWave();
  // The first wave still holds the cached buffer, so a second open of the same item has to make
  // one of its own.
  ASSERT_EQ(LE_SOUND_OpenWave(other, nullptr, first, 0), 1);
  EXPECT_EQ(other->cache_hit, 0);
  LE_SOUND_CloseWave(other);
  LE_SOUND_CloseWave(w);

  // Eight more sounds parked: those parked longest make way in turn.
  std::vector<LE_DATA_DataId> ids = {first};
  for (int i = 0; i < 8; ++i) {
    ids.push_back(WaveItem(10 + i));
    LE_SOUND_WaveRecord* x = NewWave();
    ASSERT_EQ(LE_SOUND_OpenWave(x, nullptr, ids.back(), 0), 1);
    LE_SOUND_CloseWave(x);
  }
  std::vector<LE_DATA_DataId> parked;
  for (const LE_SOUND_CacheSlot& slot : sound_shared_channels) parked.push_back(slot.key);
  std::sort(parked.begin(), parked.end());
  // Nine sounds have been parked and seven keys remain, so the two parked first are gone. Only the
  // parked keys are sorted, so the comparison relies on WaveItem handing out rising ids.
  EXPECT_EQ(parked, std::vector<LE_DATA_DataId>(ids.begin() + 2, ids.end()));
}

TEST_F(Sound, FormatsThatDifferOnlyInTheirExtraBytesNeedAConversion) {
  LE_SOUND_WaveFormat a;
  a.format_tag = 1;
  a.channels = 1;
  a.samples_per_second = a.bytes_per_second = 8000;
  a.block_align = 1;
  a.bits_per_sample = 8;
  LE_SOUND_WaveFormat b = a;
  LE_SOUND_StreamRecord* same = LE_SOUND_CreateStream(&a, &b, nullptr, 0, 0, 0, nullptr, 0, 10, 30);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->converter, nullptr);
  // With equal formats there is nothing to convert, and source and output share one staging area.
  EXPECT_EQ(same->source_staging, same->output_staging);
  b.extra_size = 2;
  // The formats still agree in rate, channels and bits; the extra bytes alone must be enough to
  // call for a converter.
  b.extra[1] = 7;
  LE_SOUND_StreamRecord* other = LE_SOUND_CreateStream(&a, &b, nullptr, 0, 0, 0, nullptr, 0, 10, 30);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other->converter, nullptr);
  EXPECT_EQ(LE_SOUND_CloseStream(same), 1);
  EXPECT_EQ(LE_SOUND_CloseStream(other), 1);
  // A format nothing converts makes no stream.
  b = a;
  b.format_tag = 49;
  EXPECT_EQ(LE_SOUND_CreateStream(&b, &a, nullptr, 0, 0, 0, nullptr, 0, 10, 30), nullptr);
}

TEST_F(Sound, AStreamWithoutABufferIsAConverterWhoseOutputIsCopiedOut) {
  LE_SOUND_WaveFormat in;
  in.format_tag = 1;
  in.channels = 1;
  in.samples_per_second = in.bytes_per_second = 8000;
  in.block_align = 1;
  in.bits_per_sample = 8;
  LE_SOUND_WaveFormat out = in;
  out.bits_per_sample = 16;
  out.block_align = 2;
  out.bytes_per_second = 16000;
  // The final 0 asks for no ring, so the stream has no sound buffer and its output can only be
  // copied out or dumped.
  LE_SOUND_StreamRecord* s = LE_SOUND_CreateStream(&in, &out, nullptr, 0, 0, 0, nullptr, 0, 6, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->buffer, nullptr);
  const std::uint8_t samples[4] = {0x80, 0x81, 0x7F, 0xFF};
  std::uint8_t copy[8] = {};
  // Starts at 1 so that the 0 expected later must have been written by the call.
  std::int32_t accepted = 0, waiting = 1;
  std::uint32_t copied = 0;
  ASSERT_EQ(LE_SOUND_FeedStream(s, 4, samples, &accepted, sizeof copy, copy, &copied, &waiting, 0, 4, 0), 1);
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(copied, 8u);
  EXPECT_EQ(waiting, 0);
  // Unsigned 8-bit samples are centred on 0x80, and the distance from it becomes the high byte:
  // 0x80 gives 0x0000, 0x81 gives 0x0100, 0x7F gives 0xFF00 and 0xFF gives 0x7F00, each stored low
  // byte first.
  const std::uint8_t expected[8] = {0, 0, 0, 1, 0, 0xFF, 0, 0x7F};
  EXPECT_EQ(std::memcmp(copy, expected, 8), 0);
  EXPECT_EQ(LE_SOUND_GetStreamTime(s), 4);
  // Too small a copy-out fails; so do the buffer's controls.
  EXPECT_EQ(LE_SOUND_FeedStream(s, 4, samples, &accepted, 7, copy, &copied, &waiting, 4, 8, 0), 0);
  EXPECT_EQ(LE_SOUND_SetStreamVolume(s, 50), 0);
  EXPECT_EQ(LE_SOUND_PauseStream(s, 1), 0);
  // More than the staging holds is refused.
  std::vector<std::uint8_t> big(s->source_capacity + 1, 0x80);
  EXPECT_EQ(LE_SOUND_FeedStream(s, static_cast<std::uint32_t>(big.size()), big.data(), &accepted, 0, nullptr, nullptr,
                                &waiting, 0, 1, 0),
            0);
  EXPECT_EQ(LE_SOUND_CloseStream(s), 1);

  // With a dump file, the converted output is also written as a wave file.
  TempFolder folder;
  const std::string dump = folder.path() + "dump.wav";
  s = LE_SOUND_CreateStream(&in, &out, dump.c_str(), 0, 0, 0, nullptr, 0, 6, 0);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(LE_SOUND_FeedStream(s, 4, samples, &accepted, 0, nullptr, nullptr, &waiting, 0, 4, 0), 1);
  ASSERT_EQ(LE_SOUND_FeedStream(s, 2, samples, &accepted, 0, nullptr, nullptr, &waiting, 4, 6, 0), 1);
  // The dump is closed along with the stream, and only then read back and parsed.
  EXPECT_EQ(LE_SOUND_CloseStream(s), 1);
  std::ifstream file(dump, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  LE_SOUND_WaveFormat format;
  std::uint32_t start = 0, size = 0;
  ASSERT_TRUE(LE_SOUND_ParseWaveBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &format, &start, &size));
  EXPECT_TRUE(LE_SOUND_SameFormat(format, out));
  EXPECT_EQ(plat::GetLE32(bytes.data() + 4), bytes.size() - 8);
  // The two feeds of 4 and 2 samples give 6 samples of 2 bytes. The second feed repeats the first
  // two samples, which is why its 4 bytes match the start of the expected output.
  ASSERT_EQ(size, 12u);
  EXPECT_EQ(std::memcmp(bytes.data() + start, expected, 8), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + start + 8, expected, 4), 0);
}

TEST_F(Sound, FeedingNothingAtTheEndFillsTheFreeRingWithSilence) {
  LE_SOUND_WaveFormat f;
  f.format_tag = 1;
  f.channels = 1;
  f.samples_per_second = f.bytes_per_second = 6000;
  f.block_align = 1;
  f.bits_per_sample = 8;
  LE_SOUND_StreamRecord* s = LE_SOUND_CreateStream(&f, &f, nullptr, 0, 0, 0, nullptr, 0, 10, 60);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->buffer_size, 6000u);
  // Old data everywhere, then 500 bytes of the sound.
  void *p1, *p2;
  std::uint32_t n1, n2;
  ASSERT_TRUE(s->buffer->Lock(0, 6000, &p1, &n1, &p2, &n2));
  // 0x11 is neither the sound (0xC0) nor 8-bit silence (0x80), so any byte that the stream fails
  // to overwrite can be told apart.
  std::memset(p1, 0x11, n1);
  ASSERT_TRUE(s->buffer->Unlock(p1, n1, p2, n2));
  const std::vector<std::uint8_t> data(500, 0xC0);
  std::int32_t accepted = 0, waiting = 0;
  ASSERT_EQ(LE_SOUND_FeedStream(s, 500, data.data(), &accepted, 0, nullptr, nullptr, &waiting, 0, 5, 0), 1);
  EXPECT_EQ(s->end_time, LE_SOUND_UNSET_TIME);
  // An empty feed marks the end of the sound. It sets the end time to 5, as 500 bytes at 6000 a
  // second are 5 sixtieths, and fills the free space so that the old bytes are not heard.
  ASSERT_EQ(LE_SOUND_FeedStream(s, 0, nullptr, &accepted, 0, nullptr, nullptr, &waiting, 5, 5, 0), 1);
  EXPECT_EQ(s->end_time, 5);
  ASSERT_TRUE(s->buffer->Lock(0, 6000, &p1, &n1, &p2, &n2));
  const auto* ring = static_cast<const std::uint8_t*>(p1);
  std::uint32_t play = 0;
  ASSERT_TRUE(s->buffer->GetCurrentPosition(&play, nullptr));
  // Written data from 0, silence after it up to a block before the cursor.
  for (std::uint32_t i = 0; i < 500; ++i) ASSERT_EQ(ring[i], 0xC0) << i;
  // The cursor is still at 0, so byte 5999 is the block just before it and is left out of the
  // check.
  for (std::uint32_t i = 500; i + 1 < 6000; ++i) ASSERT_EQ(ring[i], 0x80) << i;
  ASSERT_TRUE(s->buffer->Unlock(p1, n1, p2, n2));
  EXPECT_EQ(LE_SOUND_CloseStream(s), 1);
}

TEST_F(Sound, TimeStampsFollowTheCursorAndStopAtTheQueueLimit) {
  LE_SOUND_StreamRecord s;
  s.buffer_size = 1000;
  // Pushes five stamps too many; those beyond the limit must be dropped and not written past the
  // array.
  for (int i = 0; i < LE_SOUND_TIME_STAMPS + 5; ++i) LI_SOUND_PushTimeStamp(&s, i, static_cast<std::uint32_t>(i));
  EXPECT_EQ(s.stamp_count, LE_SOUND_TIME_STAMPS);
  s.stamp_count = 0;
  // Pairs at 800, 900, 100, 200 of a 1000-byte ring; the cursor wraps.
  const std::uint32_t at[4] = {800, 900, 100, 200};
  for (int i = 0; i < 4; ++i) LI_SOUND_PushTimeStamp(&s, 10 * (i + 1), at[i]);
  s.last_play_position = 700;
  struct Step {
    std::uint32_t cursor;
    std::int32_t count, last_time;
  };
  // From 700 to 850 the cursor passes 800. From 850 to 150 it wraps and passes 900 and 100. The
  // repeated 150 passes nothing, so a cursor that stands still is not taken for a full lap. The
  // last step passes 200 and leaves the queue empty, with time 40 kept.
  for (const Step& c : {Step{850, 3, 10}, Step{150, 1, 30}, Step{150, 1, 30}, Step{250, 0, 40}}) {
    LI_SOUND_DropPlayedTimeStamps(&s, c.cursor);
    EXPECT_EQ(s.stamp_count, c.count) << c.cursor;
    EXPECT_EQ(s.last_passed.time, c.last_time) << c.cursor;
  }
}

TEST_F(Sound, TwelveBitSamplesPlayThroughTheDevicesBits) {
  WaveFields fields;
  fields.bits = 12;
  fields.block_align = 2;
  fields.bytes_per_second = 12000;
  LE_SOUND_WaveRecord* w = NewWave();
  // 1200 bytes in 2-byte blocks are 600 frames, a tenth of a second at 6000 Hz, hence the play
  // time of 6.
  ASSERT_EQ(LE_SOUND_OpenWave(w, nullptr, WaveData(fields, std::vector<std::uint8_t>(1200, 0x10)), 0), 1);
  EXPECT_EQ(w->stream->output_format->bits_per_sample, sound_primary_bits);
  EXPECT_EQ(sound_primary_bits, 16);
  EXPECT_NE(w->stream->converter, nullptr);
  for (int tick = 0; tick < 10; ++tick) Tick(w);
  EXPECT_EQ(w->play_time, 6);
}

TEST_F(Sound, WavesOfTheDataBuilderPlayInEveryLayoutToTheirEnd) {
  const datawriter::WaveLayout layouts[] = {{11025, 8, 1}, {22050, 8, 2}, {44100, 16, 1}, {22050, 16, 2}};
  for (const datawriter::WaveLayout& layout : layouts) {
    SCOPED_TRACE(layout.rate * 100 + layout.bits * 10 + layout.channels);
    std::vector<double> samples;
    std::string error;
    ASSERT_TRUE(datawriter::Synthesise("tone square 300 250 v=50 a=0 r=0", layout.rate, &samples, &error));
    const LE_DATA_DataId id = Item(datawriter::WaveFile(layout, samples), LE_DATA_DataWave);
    plat::NullSoundCapture(true);
    // Throws away what the previous layout left in the capture, which stays on from one pass to
    // the next.
    plat::NullSoundTakeCaptured();
    LE_SOUND_WaveRecord* w = NewWave();
    ASSERT_EQ(LE_SOUND_OpenWave(w, nullptr, id, 0), 1);
    // The duration counts whole sixtieths, and a part of one at the end is cut off.
    const auto duration = static_cast<std::int32_t>(samples.size() * 60 / layout.rate);
    EXPECT_EQ(w->duration, duration);
    for (int tick = 0; tick < 20; ++tick) Tick(w);
    EXPECT_EQ(w->play_time, duration);
    // A square wave at half volume: both channels at +-half of full scale
    // (the mixer plays the device's 22050 Hz, so only levels are compared).
    const std::vector<std::int16_t> out = plat::NullSoundTakeCaptured();
    int loud = 0;
    for (std::size_t i = 0; i < out.size(); i += 2) {
      ASSERT_EQ(out[i], out[i + 1]);
      ASSERT_LE(std::abs(out[i]), 16384 + 64);
      loud += std::abs(out[i]) > 16000;
    }
    // At least a fifth of a second of frames must be near full level, so a silent or very faint
    // mix cannot pass the upper limit checked above.
    EXPECT_GT(loud, 22050 / 5);
    LE_SOUND_CloseWave(w);
  }
}

TEST_F(Sound, AWholeSoundJumpsBackAtItsLoopPointOnceInItsOwnBlocks) {
  // One second of 24-bit mono at 6000 Hz, played through a 16-bit buffer.
  WaveFields fields;
  fields.bits = 24;
  fields.block_align = 3;
  fields.bytes_per_second = 18000;
  LE_SOUND_WaveRecord* w = NewWave();
  ASSERT_EQ(LE_SOUND_OpenWave(w, nullptr, WaveData(fields, std::vector<std::uint8_t>(18000, 0x40)), 0), 1);
  ASSERT_EQ(w->whole_sound, 1);
  // Byte 9001 is rounded down to 9000, frame 3000, which is 30 sixtieths in. The target 4500 is
  // frame 1500, or 15 sixtieths. The buffer has 2 bytes a frame, so these points become its bytes
  // 6000 and 3000; using 4500 unconverted would land near 22 sixtieths, outside the range checked
  // below.
  w->loop_from = w->data_start + 9000 + 1;  // half way (rounded down to its block)
  w->loop_to = w->data_start + 4500;        // back to a quarter
  w->loop_count = 1;
  std::vector<std::int32_t> times;
  for (int tick = 0; tick < 120 && (times.empty() || times.back() < 60); ++tick) {
    Tick(w);
    times.push_back(w->play_time);
  }
  // Zero means that no jump has been found. The search starts at index 1, so a real jump can never
  // be stored as 0.
  std::size_t jump = 0;
  for (std::size_t i = 1; i < times.size(); ++i)
    if (times[i] < times[i - 1]) {
      EXPECT_EQ(jump, 0u) << "one jump only";
      jump = i;
    }
  ASSERT_GT(jump, 0u);
  EXPECT_GE(times[jump - 1], 29);
  EXPECT_LE(times[jump - 1], 31);
  EXPECT_GE(times[jump], 14);  // a quarter of the way, in the buffer's own bytes
  EXPECT_LE(times[jump], 16);
  EXPECT_EQ(times.back(), 60);
  // The jump uses up the single repeat, and with the count at 0 the second pass runs through the
  // loop point to the end.
  EXPECT_EQ(w->loop_count, 0);
}

// Sound elements of the sequencer.

TEST_F(Sound, ASoundInsideAGroupingPlaysToItsEndAndSendsItsEndNotice) {
  ASSERT_EQ(LE_SOUND_InitRenderer(3), 1);
  const LE_DATA_DataId wave = WaveItem(45);
  struct Case {
    const char* name;
    cw::Chunk placement;
  };
  // Three kinds of neighbour for the sound: a 3D offset, a 2D offset and a chunk that gives no
  // position. The sound must end in the same way with each.
  const Case cases[] = {{"3D", cw::Offset3D(0, 0, 0)}, {"2D", cw::Offset2D(0, 0)}, {"no place", cw::NotifyCode(0)}};
  std::uint16_t label = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cw::Timing group;
    group.end = 0;
    group.parent_clock = true;
    cw::Timing sound;
    sound.end_mode = 1;
    const LE_DATA_DataId id = Chunky(
        cw::Grouping(group).Add(c.placement).Add(cw::Sound(sound, Rel(wave)).Add(cw::NotifyCode(7))));
    Notices();
    LE_SEQNCR_StartXYAfter(id, label, LED_EI, 0, 0, 0, 0, 0x8);
    Frame();
    LE_SEQNCR_ElementRecord* g = Find(id, label);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->first_child, nullptr);
    // Mask 0x8 is bit 3, the renderer set up at the start of the test. The child must carry the
    // mask given to the grouping.
    EXPECT_EQ(g->first_child->renderer_mask, 0x8);
    bool ended = false;
    for (int tick = 0; tick < 120 && !ended; ++tick) {
      ++timers_clock;
      Frame(1);
      // The code 7 is the one placed inside the sound chunk, so an end notice with another code
      // does not count.
      for (const Notice& n : Notices()) ended |= n.type == UIMSG_ELEMENT_ENDED && n.c == 7;
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(g->first_child, nullptr);
    // About three quarters of a second: 45 sixtieths, in 16 ms ticks.
    EXPECT_GE(timers_clock.load(), 45u * 1000 / 60 / 16);
    EXPECT_LE(timers_clock.load(), 45u * 1000 / 60 / 16 + 8);
    LE_SEQNCR_Stop(id, label);
    Frame();
    // The tick limits above count from 0, so the clock goes back for the next case, after the
    // grouping has been stopped and a frame has run.
    timers_clock = 0;
    ++label;
  }
}

}  // namespace
