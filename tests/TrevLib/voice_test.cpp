// Voice chat between two endpoints connected directly, on the null sound
// device (whose positions follow timers_clock) and a scripted capture
// device: a tone crosses GSM 6.10 and comes out within the codec's error;
// utterances, packets from peers that do not hold together, talker slots
// keyed by the sender, and the settings.
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Voice.h"
#include "platform/audio_capture.h"
#include "seqncr_fixture.h"
#include "temp_folder.h"

namespace {

// Sound runs from a scripted microphone through endpoint a_, whose packets Take appends to the
// running fixture's packets_ by way of this pointer, and on to b_, whose mixed output comes back
// as samples. Run drives that path tick by tick, while the packet tests feed b_ hand-made blocks
// instead. Settings are loaded from an ini file in a temporary folder before recording starts. The
// pointer has to be set before a recording starts and stay set until it has stopped, since
// stopping sends a packet too.
std::vector<std::vector<std::uint8_t>>* sent = nullptr;

int Take(const void* packet, std::uint32_t size, int) {
  const auto* p = static_cast<const std::uint8_t*>(packet);
  sent->emplace_back(p, p + size);
  return 1;
}

// A packet under four bytes gives an empty string, which equals none of the tags the tests look
// for.
std::string TagOf(const std::vector<std::uint8_t>& packet) {
  return packet.size() >= 4 ? std::string(packet.begin(), packet.begin() + 4) : std::string();
}

plat::WaveFormat Format(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels) {
  return plat::PcmFormat(rate, bits, channels);
}

class Voice : public SeqncrFixture {
 protected:
  void SetUp() override {
    SeqncrFixture::SetUp();
    sent = &packets_;
    WriteIni("[Voice Chat]\nEnable=1\n");
  }
  // Recording stops first, while sent still points at packets_: stopping sends a STOP through
  // Take, which would otherwise dereference null. The device script, capture flag and ini path are
  // global and would leak into the next test.
  void TearDown() override {
    LE_VOICE_StopRecording(&a_);
    LE_VOICE_StopAllPlayback(&b_);
    LE_VOICE_StopAllPlayback(&a_);
    plat::ScriptCaptureDevice({});
    plat::NullSoundCapture(false);
    dirini_ini_path[0] = '\0';
    sent = nullptr;
    SeqncrFixture::TearDown();
  }
  // Replaces the whole file. The stream is a temporary, so the text is flushed and closed before a
  // load can read it.
  void WriteIni(const std::string& text) {
    const std::string path = temp_.path() + "/Estatory.ini";
    std::ofstream(path) << text;
    std::snprintf(dirini_ini_path, sizeof dirini_ini_path, "%s", path.c_str());
  }
  std::string ReadIni() {
    std::ifstream in(temp_.path() + "/Estatory.ini");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Plays the capture device for ticks: tone(t) in -1..1 at the device's
  // format; every packet A sends reaches B from sender 7.
  void Run(const plat::WaveFormat& f, std::uint32_t ticks, double (*tone)(double), std::vector<std::int16_t>* heard) {
    double carried = 0;
    for (std::uint32_t i = 0; i < ticks; ++i) {
      // A tick need not hold a whole number of frames, so the fraction is carried over. With a
      // tick of 20 ms, 11025 Hz would give 220.5 frames, written as 220 and then 221.
      carried += f.samples_per_second * LE_TIMERS_TICK_MS / 1000.0;
      const auto frames = static_cast<std::uint32_t>(carried);
      carried -= frames;
      std::vector<std::uint8_t> bytes;
      // frame_ is not reset here, so a second Run carries the tone on from where the last one
      // ended.
      for (std::uint32_t k = 0; k < frames; ++k, ++frame_) {
        const double v = tone(static_cast<double>(frame_) / f.samples_per_second);
        for (int c = 0; c < f.channels; ++c) {
          if (f.bits_per_sample == 8) {
            // 8-bit samples are unsigned around 128 and 16-bit ones signed, low byte first. A peak
            // of 0.6 gives 60 of 128 here and 15000 of 32768 below, nearly the same level, so one
            // amplitude check serves both formats.
            bytes.push_back(static_cast<std::uint8_t>(std::lround(128 + 100 * v)));
          } else {
            const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(25000 * v)));
            bytes.push_back(static_cast<std::uint8_t>(s));
            bytes.push_back(static_cast<std::uint8_t>(s >> 8));
          }
        }
      }
      plat::ScriptedCaptureWrite(bytes);
      ++timers_clock;
      // A failed assertion leaves Run but not its caller, which has to ask HasFatalFailure itself.
      ASSERT_EQ(LE_VOICE_Poll(&a_), 1);
      // delivered_ counts the packets already handed to B, so it must go back to 0 whenever
      // packets_ is cleared after a delivery.
      for (; delivered_ < packets_.size(); ++delivered_)
        LE_VOICE_ReceivePacket(packets_[delivered_].data(), static_cast<std::uint32_t>(packets_[delivered_].size()), 7,
                               &b_);
      if (heard) {
        const std::vector<std::int16_t> mixed = plat::NullSoundTakeCaptured();
        // The mix is interleaved stereo; every second sample is the left channel.
        for (std::size_t k = 0; k < mixed.size(); k += 2) heard->push_back(mixed[k]);
      }
    }
  }
  int Talkers() const {
    int n = 0;
    for (const LE_VOICE_Talker& t : b_.talkers) n += t.stream != nullptr;
    return n;
  }
  // Returns the packet that opens a recording, and leaves a_ recording so that Run can follow.
  // packets_ is emptied again, so this chat does not reach B or show up among the later tags.
  std::vector<std::uint8_t> Chat() {
    packets_.clear();
    EXPECT_EQ(LI_VOICE_LoadSettings(&a_), 1);
    plat::ScriptCaptureDevice({Format(11025, 8, 1)});
    EXPECT_EQ(LE_VOICE_StartRecording(Take, 0, &a_), 1);
    EXPECT_EQ(packets_.size(), 1u);
    std::vector<std::uint8_t> chat = packets_.empty() ? std::vector<std::uint8_t>() : packets_[0];
    packets_.clear();
    return chat;
  }

  TempFolder temp_;
  LE_VOICE_Endpoint a_, b_;
  std::vector<std::vector<std::uint8_t>> packets_;
  std::size_t delivered_ = 0;
  std::uint64_t frame_ = 0;
};

double Tone440(double t) { return t < 4.0 ? 0.6 * std::sin(2 * M_PI * 440 * t) : 0.0; }

TEST_F(Voice, AToneCrossesTheCodecWithinItsError) {
  for (const plat::WaveFormat& device : {Format(11025, 8, 1), Format(22050, 16, 2)}) {
    SCOPED_TRACE(device.samples_per_second);
    packets_.clear();
    delivered_ = 0;
    frame_ = 0;
    ASSERT_EQ(LI_VOICE_LoadSettings(&a_), 1);
    plat::ScriptCaptureDevice({device});
    ASSERT_EQ(LE_VOICE_StartRecording(Take, 0, &a_), 1);
    plat::NullSoundTakeCaptured();
    plat::NullSoundCapture(true);
    std::vector<std::int16_t> heard;  // the mixer's left channel
    Run(device, 500, Tone440, &heard);
    plat::NullSoundCapture(false);
    ASSERT_FALSE(HasFatalFailure());
    // Fit a 440 Hz sine to a second of what was heard, well after the
    // herald; the rest is the codec's (and the 8-bit path's) error.
    std::size_t first = 0;
    while (first < heard.size() && std::abs(heard[first]) < 500) ++first;
    const double rate = sound_primary_rate;
    // The window starts one second after the first loud sample and lasts one second. At a rate of
    // 22050 with first at 1000 it covers samples 23050 up to 45100.
    const std::size_t from = first + static_cast<std::size_t>(rate), to = from + static_cast<std::size_t>(rate);
    ASSERT_LT(to, heard.size());
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (std::size_t i = from; i < to; ++i) {
      const double s = std::sin(2 * M_PI * 440 * i / rate), c = std::cos(2 * M_PI * 440 * i / rate);
      ss += s * s, sc += s * c, cc += c * c, ys += heard[i] * s, yc += heard[i] * c;
    }
    // Least squares for ka * sin + kb * cos; using both terms absorbs the unknown delay of the
    // path. Over a second of 440 whole periods ss and cc are each about rate / 2 and sc about 0,
    // so det is far from zero.
    const double det = ss * cc - sc * sc;
    const double ka = (ys * cc - yc * sc) / det, kb = (yc * ss - ys * sc) / det;
    double signal = 0, noise = 0;
    for (std::size_t i = from; i < to; ++i) {
      const double fit = ka * std::sin(2 * M_PI * 440 * i / rate) + kb * std::cos(2 * M_PI * 440 * i / rate);
      signal += fit * fit;
      noise += (heard[i] - fit) * (heard[i] - fit);
    }
    const double snr = 10 * std::log10(signal / noise);
    std::printf("voice loopback at %u Hz capture: signal-to-noise %.1f dB\n", device.samples_per_second, snr);
    EXPECT_GT(snr, 10.0);
    // The tone keeps its level: 0.6 of full scale in 8 bits, within 3 dB.
    const double amplitude = std::sqrt(ka * ka + kb * kb) / 32768.0;
    // 0.6 * 100 / 128 is 0.469, so the amplitude must lie between about 0.33 and 0.66.
    EXPECT_GT(amplitude, 0.6 * 100 / 128 / 1.41);
    EXPECT_LT(amplitude, 0.6 * 100 / 128 * 1.41);
    // Stopping is what sends the STOP. Run has ended, so B does not get it, and on the second pass
    // sender 7's new chat arrives without a stop before it.
    LE_VOICE_StopRecording(&a_);
    ASSERT_FALSE(packets_.empty());
    EXPECT_EQ(TagOf(packets_.back()), "STOP");
  }
}

// Eight seconds of quiet separate the two bursts.
double Bursts(double t) { return (t < 1.0 || (t > 9.0 && t < 10.0)) ? 0.6 * std::sin(2 * M_PI * 300 * t) : 0.0; }

TEST_F(Voice, QuietEndsAnUtteranceAndTheNextStartsWithItsCollection) {
  Chat();
  Run(Format(11025, 8, 1), 900, Bursts, nullptr);
  std::vector<std::string> tags;
  // Drops a DATN that follows another DATN and keeps everything else, so a doubled DAT1 would
  // still show. DAT1 DATN DATN DAT1 becomes DAT1 DATN DAT1.
  for (const auto& p : packets_)
    if (tags.empty() || TagOf(p) != tags.back() || TagOf(p) != "DATN") tags.push_back(TagOf(p));
  EXPECT_EQ(tags, (std::vector<std::string>{"DAT1", "DATN", "DAT1", "DATN"}));
}

TEST_F(Voice, WithoutACaptureDeviceRecordingIsSilent) {
  ASSERT_EQ(LI_VOICE_LoadSettings(&a_), 1);
  plat::ScriptCaptureDevice({});
  // Starting succeeds and still announces the chat; the hundred polls after it must add no packet.
  ASSERT_EQ(LE_VOICE_StartRecording(Take, 0, &a_), 1);
  for (int i = 0; i < 100; ++i) {
    ++timers_clock;
    EXPECT_EQ(LE_VOICE_Poll(&a_), 1);
  }
  ASSERT_EQ(packets_.size(), 1u);
  EXPECT_EQ(TagOf(packets_[0]), "CHAT");
}

TEST_F(Voice, PacketsFromPeersAreCheckedAndKeyedByTheirSender) {
  const std::vector<std::uint8_t> chat = Chat();
  ASSERT_GE(chat.size(), 16u + 18u);
  // A chunk is a four-byte tag, a little-endian payload length and the payload, here zeros.
  const auto data = [](const char* tag, std::uint32_t n) {
    std::vector<std::uint8_t> b(8 + n, 0);
    std::memcpy(b.data(), tag, 4);
    plat::PutLE32(b.data() + 4, n);
    return b;
  };
  const auto join = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> block;
    int result;
    int talkers;
  };
  std::vector<std::uint8_t> short_fmt = chat, big_extra = chat, pcm = chat, truncated = chat, huge_rate = chat,
                            slow_rate = chat;
  // The format's length is at byte 12 and the format itself starts at 16, so the patches below are
  // offsets into that structure.
  plat::PutLE32(short_fmt.data() + 12, 10);
  plat::PutLE32(huge_rate.data() + 16 + 8, 0xFFFFFFFFu);
  plat::PutLE32(slow_rate.data() + 16 + 8, plat::GetLE32(chat.data() + 16 + 8) / 2);
  plat::PutLE16(big_extra.data() + 16 + 16, 400);
  plat::PutLE16(pcm.data() + 16, 1);
  // The stated length now runs one byte past the block. The call still returns 1, but no talker is
  // seated.
  truncated.resize(truncated.size() - 1);
  const std::vector<Case> cases = {
      {"speech without a chat", data("DAT1", 130), 1, 0},
      {"a chat", chat, 1, 1},
      {"a chat cut short", truncated, 1, 0},
      {"a format shorter than its fields", short_fmt, 0, 0},
      {"extra bytes past the format", big_extra, 0, 0},
      {"a codec we do not take", pcm, 0, 0},
      {"a byte rate far above its sample rate's", huge_rate, 0, 0},
      {"a byte rate below its sample rate's", slow_rate, 0, 0},
      {"a chat, speech and a stop", join(join(chat, data("DAT1", 130)), data("STOP", 0)), 1, 0},
      // Longer than 16 bits can count: the stop at the end is still read.
      {"a long block", join(join(chat, data("DATN", 70000)), data("STOP", 0)), 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case uses sender 7, so a talker left from the case before would spoil the count.
    LE_VOICE_StopAllPlayback(&b_);
    EXPECT_EQ(LE_VOICE_ReceivePacket(c.block.data(), static_cast<std::uint32_t>(c.block.size()), 7, &b_), c.result);
    EXPECT_EQ(Talkers(), c.talkers);
  }
  EXPECT_EQ(LE_VOICE_ReceivePacket(nullptr, 10, 7, &b_), 0);
  EXPECT_EQ(LE_VOICE_ReceivePacket(chat.data(), 0, 7, &b_), 0);

  // Ten talkers at most; a stop from one sender leaves the others playing.
  LE_VOICE_StopAllPlayback(&b_);
  // Senders 100 to 110 ask for a seat and the last finds none; its STOP further down must not free
  // another's.
  for (int s = 0; s < 11; ++s)
    LE_VOICE_ReceivePacket(chat.data(), static_cast<std::uint32_t>(chat.size()), 100 + s, &b_);
  EXPECT_EQ(Talkers(), LE_VOICE_TALKERS);
  const std::vector<std::uint8_t> stop = data("STOP", 0);
  LE_VOICE_ReceivePacket(stop.data(), 8, 100 + LE_VOICE_TALKERS, &b_);  // never seated
  EXPECT_EQ(Talkers(), LE_VOICE_TALKERS);
  LE_VOICE_ReceivePacket(stop.data(), 8, 103, &b_);
  EXPECT_EQ(Talkers(), LE_VOICE_TALKERS - 1);
  // The count alone would not tell whose slot was freed.
  for (const LE_VOICE_Talker& t : b_.talkers) EXPECT_NE(t.stream != nullptr && t.sender == 103, true);
}

TEST_F(Voice, SettingsAreClampedAndOnlyEnableIsWrittenWhileDisabled) {
  WriteIni(
      "[Voice Chat]\nEnable=1\nSilence Threshold=-0.5\nHerald Delay=500\nVolume=-3\nPost-Silence Delay=999\n"
      "Codec Number=7\n");
  // Codec 7 is no codec we have: voice chat stays off, the clamps hold.
  EXPECT_EQ(LI_VOICE_LoadSettings(&a_), 0);
  EXPECT_EQ(a_.settings.silence_threshold, 0.0f);
  EXPECT_EQ(a_.settings.herald_delay, 120);
  EXPECT_EQ(a_.settings.volume, 0);
  EXPECT_EQ(a_.settings.post_silence_delay, 240);
  WriteIni("[Voice Chat]\nEnable=1\nSilence Threshold=1.7\n");
  EXPECT_EQ(LI_VOICE_LoadSettings(&b_), 1);
  EXPECT_EQ(b_.settings.silence_threshold, 1.0f);
  // GSM 6.10 wave data packs 320 samples into 65 bytes: 11025 * 65 / 320 is 2239.45, kept as 2239.
  EXPECT_EQ(b_.settings.data_rate, 2239);  // the codec's rate nearest the wish

  LE_VOICE_Endpoint off;
  WriteIni("[Voice Chat]\nEnable=0\nVolume=50\n");
  EXPECT_EQ(LI_VOICE_LoadSettings(&off), 0);
  // The file is emptied so that whatever is found afterwards was written by the save.
  WriteIni("");
  LI_VOICE_SaveSettings(&off);
  EXPECT_EQ(ReadIni().find("Volume"), std::string::npos);
  EXPECT_NE(ReadIni().find("Enable=0"), std::string::npos);
  LI_VOICE_SaveSettings(&b_);
  EXPECT_NE(ReadIni().find("Silence Threshold=1.000000"), std::string::npos);
}

TEST(VoiceHerald, TwoToneHeraldHasThreePartsOfPeriods32And16And32) {
  std::vector<std::uint8_t> h(3 * 320);
  LI_VOICE_MakeHerald(0, static_cast<std::uint32_t>(h.size()), h.data());
  for (int part = 0; part < 3; ++part) {
    const int period = part == 1 ? 16 : 32;
    for (int i = 0; i < 320; ++i) {
      // A square wave 20 either side of the 128 midpoint, high half first. 320 is a multiple of
      // both periods, so each part ends on a whole period.
      const std::uint8_t want = (i % period) < period / 2 ? 148 : 108;
      ASSERT_EQ(h[part * 320 + i], want) << part << " " << i;
    }
  }
  std::vector<std::uint8_t> quiet(50);
  LI_VOICE_MakeHerald(5, 50, quiet.data());
  for (std::uint8_t s : quiet) EXPECT_EQ(s, 128);
}

}  // namespace
