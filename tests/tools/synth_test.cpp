// Wave files and the synthesiser: the file layouts, the tone and note
// arithmetic, the description syntax and its faults, and the game's own
// sounds table.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "tools/datawriter/Synth.h"

namespace {

using datawriter::WaveLayout;

// Neither helper checks bounds, so the size of the bytes has to be asserted before they are used.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) { return plat::GetLE32(b.data() + at); }
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) { return plat::GetLE16(b.data() + at); }

TEST(Synth, WaveFilesHoldEveryLayoutTheGameUses) {
  struct Case {
    WaveLayout layout;
    std::vector<std::uint8_t> first_frame;  // of the samples 0.5, -1
  };
  // Half of full scale is 63.5 in 8 bits and 16383.5 in 16, and the fraction is dropped: 128 + 63
  // = 191, and 16383 is 0x3FFF, low byte first. Stereo repeats the one sample in both channels.
  const Case cases[] = {
      {{11025, 8, 1}, {191}},
      {{22050, 8, 2}, {191, 191}},
      {{44100, 16, 1}, {0xFF, 0x3F}},
      {{22050, 16, 2}, {0xFF, 0x3F, 0xFF, 0x3F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout.rate * 100 + c.layout.bits * 10 + c.layout.channels);
    const std::vector<std::uint8_t> w = datawriter::WaveFile(c.layout, {0.5, -1.0, 2.0});
    const std::uint32_t block = c.layout.channels * c.layout.bits / 8u;
    // The data is padded to an even length: three 8-bit mono samples take 3 bytes and one of
    // padding, 48 in all. The size at 4 counts that padding, the data size at 40 does not.
    ASSERT_EQ(w.size(), 44 + 3 * block + ((3 * block) & 1));
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
    EXPECT_EQ(U32(w, 4), w.size() - 8);
    EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(U16(w, 20), 1);  // PCM
    EXPECT_EQ(U16(w, 22), c.layout.channels);
    EXPECT_EQ(U32(w, 24), c.layout.rate);
    EXPECT_EQ(U32(w, 28), c.layout.rate * block);
    EXPECT_EQ(U16(w, 32), block);
    EXPECT_EQ(U16(w, 34), c.layout.bits);
    EXPECT_EQ(U32(w, 40), 3 * block);
    EXPECT_EQ(std::vector<std::uint8_t>(w.begin() + 44, w.begin() + 44 + block), c.first_frame);
    // -1 and the clipped 2 reach the ends of the range.
    if (c.layout.bits == 8) {
      EXPECT_EQ(w[44 + block], 1);
      EXPECT_EQ(w[44 + 2 * block], 255);
    } else {
      // The scale is symmetric, so -1 becomes -32767 (0x8001) and -32768 is not reached.
      EXPECT_EQ(U16(w, 44 + block), 0x8001);
      EXPECT_EQ(U16(w, 44 + 2 * block), 0x7FFF);
    }
  }
  // Each layout has one wrong value: the rate, then the bits, then the channels.
  EXPECT_FALSE(datawriter::ValidWaveLayout({8000, 16, 1}));
  EXPECT_FALSE(datawriter::ValidWaveLayout({22050, 12, 1}));
  EXPECT_FALSE(datawriter::ValidWaveLayout({22050, 16, 3}));
}

TEST(Synth, TonesAndNotesHaveTheirPitchLengthAndLevel) {
  std::vector<double> s;
  std::string error;
  // 441 Hz at 44100: a period of 100 samples, full level without envelope.
  ASSERT_TRUE(datawriter::Synthesise("tone sine 441 100 v=100 a=0 r=0", 44100, &s, &error)) << error;
  ASSERT_EQ(s.size(), 4410u);
  EXPECT_NEAR(s[0], 0.0, 1e-7);
  EXPECT_NEAR(s[25], 1.0, 1e-7);
  EXPECT_NEAR(s[50], 0.0, 1e-7);
  EXPECT_NEAR(s[75], -1.0, 1e-7);
  // Ten whole periods on, the phase has not drifted.
  EXPECT_NEAR(s[1000 + 12], std::sin(2 * 3.14159265358979 * 12 / 100.0), 1e-7);
  // At 120 beats a minute a quarter is half a second; A4 is 440 Hz, A5 880.
  ASSERT_TRUE(datawriter::Synthesise("notes square 120 v=50 a=0 r=0 A4/4 R/8 A5/8.", 44000, &s, &error)) << error;
  // The quarter is 22000 samples at this rate, the eighth rest 11000 and the dotted eighth 1.5
  // times that, 16500. The exact size also shows that the earlier tone's samples were replaced,
  // not added to.
  ASSERT_EQ(s.size(), 22000u + 11000 + 16500);
  // 440 Hz over half a second is 220 periods with two sign changes each; the tolerance covers the
  // note's ends.
  int flips = 0;
  for (std::size_t i = 1; i < 22000; ++i) flips += (s[i] > 0) != (s[i - 1] > 0);
  EXPECT_NEAR(flips, 2 * 220, 2);
  for (std::size_t i = 22000; i < 33000; ++i) ASSERT_EQ(s[i], 0.0);
  // With no attack the note starts at its full level, v=50 being half.
  EXPECT_EQ(s[33000], 0.5);
  // Layers are mixed, the longer one sets the length.
  ASSERT_TRUE(datawriter::Synthesise("rest 10 | tone square 100 20 v=50 a=0 r=0", 1000, &s, &error));
  // At 1000 samples a second a sample is a millisecond, so the layers are 10 and 20 long.
  EXPECT_EQ(s.size(), 20u);
  // The same description makes the same samples.
  std::vector<double> again;
  ASSERT_TRUE(datawriter::Synthesise("tone noise 100 20", 8000, &s, &error));
  ASSERT_TRUE(datawriter::Synthesise("tone noise 100 20", 8000, &again, &error));
  EXPECT_EQ(s, again);
}

TEST(Synth, FaultyDescriptionsAreRefusedWithAReason) {
  // Most entries are one step from a valid description, so the refusal points at that step: v=101
  // is just past the v=100 used above.
  const char* bad[] = {
      "",
      "hum 440 100",
      "tone sine 440",
      "tone buzz 440 100",
      "tone sine 440:0 100",
      "tone sine 440 100 v=101",
      "tone sine 440 100 q=3",
      "rest",
      "notes sine 120",
      "notes sine 120 H4/4",
      "notes sine 120 C4/3",
      "notes sine 120 C9/4",
      "notes sine 5 C4/4",
  };
  for (const char* d : bad) {
    SCOPED_TRACE(d);
    std::vector<double> s;
    // Declared afresh for each description, so a message left by the one before cannot pass for
    // this one's.
    std::string error;
    EXPECT_FALSE(datawriter::Synthesise(d, 22050, &s, &error));
    EXPECT_FALSE(error.empty());
  }
  datawriter::SoundTable table;
  std::string error;
  EXPECT_FALSE(datawriter::ParseSoundTable("a\t22050 16\ttone sine 440 10\n", &table, &error));
  EXPECT_FALSE(datawriter::ParseSoundTable("a\t8000 16 1\ttone sine 440 10\n", &table, &error));
  // The name a is given twice, and the error points at the second line.
  EXPECT_FALSE(datawriter::ParseSoundTable("a\t22050 16 1\ttone sine 440 10\na\t22050 16 1\trest 5\n", &table, &error));
  EXPECT_NE(error.find("line 2"), std::string::npos);
  std::vector<std::uint8_t> wave;
  table.clear();
  ASSERT_TRUE(datawriter::ParseSoundTable("# comment\nb\t11025 8 1\ttone sine 440 x\n", &table, &error));
  EXPECT_FALSE(datawriter::MakeSound(table, "b", &wave, &error));
  EXPECT_NE(error.find("line 2"), std::string::npos);
  EXPECT_FALSE(datawriter::MakeSound(table, "c", &wave, &error));
}

TEST(Synth, EveryGameSoundIsMadeAndStaysInRange) {
  // A file that cannot be opened leaves the text empty, which the assertions on the table then
  // catch.
  std::ifstream in(std::string(ESTATORY_CONTENT_DIR) + "/sounds.tsv");
  std::stringstream text;
  text << in.rdbuf();
  datawriter::SoundTable table;
  std::string error;
  ASSERT_TRUE(datawriter::ParseSoundTable(text.str(), &table, &error)) << error;
  ASSERT_FALSE(table.empty());
  for (const auto& [name, source] : table) {
    SCOPED_TRACE(name);
    std::vector<double> s;
    // The raw samples are measured because a wave file clips them, which would hide a mix that is
    // too loud.
    ASSERT_TRUE(datawriter::Synthesise(source.description, source.layout.rate, &s, &error)) << error;
    double peak = 0;
    for (double v : s) peak = std::fmax(peak, std::fabs(v));
    EXPECT_GT(peak, 0.1) << "audible";
    EXPECT_LE(peak, 1.0) << "mixed layers must not clip";
    EXPECT_LE(s.size(), 60u * source.layout.rate) << "at most a minute";
  }
}

}  // namespace
