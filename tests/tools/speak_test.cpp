// The speech worker: one run speaks each line as the espeak-ng program
// speaks it alone, whatever was spoken before it in the run, and stops at
// the first line it cannot speak.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/process.h"

namespace {

struct Line {
  std::string voice, speed, pitch, text;
};

// The worker's answers: a length, then a wave file, for each line.
std::vector<std::vector<std::uint8_t>> Waves(const std::vector<std::uint8_t>& out) {
  std::vector<std::vector<std::uint8_t>> waves;
  for (std::size_t at = 0; at + 4 <= out.size();) {
    const std::uint32_t size = plat::GetLE32(out.data() + at);
    if (size > out.size() - at - 4) break;
    waves.emplace_back(out.begin() + static_cast<std::ptrdiff_t>(at + 4),
                       out.begin() + static_cast<std::ptrdiff_t>(at + 4 + size));
    at += 4 + size;
  }
  return waves;
}

std::string Input(const std::vector<Line>& lines) {
  std::string input;
  for (const Line& l : lines) input += l.voice + '\t' + l.speed + '\t' + l.pitch + '\t' + l.text + '\n';
  return input;
}

TEST(SpeechWorker, EachLineOfARunSoundsAsTheProgramSpeaksItAlone) {
  // Voices change, come back and keep their voice over other speeds and
  // pitches; a line repeats after others; one is a language, not a voice.
  const std::vector<Line> lines = {
      {"en-gb-x-rp+m1", "160", "45", "Welcome to the board. Who rolls first?"},
      {"en-gb-x-rp+m1", "160", "45", "Go to jail!"},
      {"en-gb-scotland+m7", "140", "22", "Hmm."},
      {"en-gb+f2", "155", "60", "Sold, to the lady with the lantern, for two hundred."},
      {"en-gb-x-rp+m1", "200", "70", "Go to jail!"},
      {"en-gb-x-rp+m1", "160", "45", "Go to jail!"},
      {"en", "175", "50", "Twelve houses; four hotels."},
  };
  std::vector<std::uint8_t> out;
  ASSERT_EQ(plat::RunProgram({ESTATORY_SPEAK_PROGRAM}, Input(lines), &out), 0);
  const auto waves = Waves(out);
  ASSERT_EQ(waves.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i].voice + " " + lines[i].text);
    std::vector<std::uint8_t> alone;
    ASSERT_EQ(plat::RunProgram({"espeak-ng", "-v", lines[i].voice, "-s", lines[i].speed, "-p", lines[i].pitch,
                                "--stdout", "--", lines[i].text},
                               "", &alone),
              0);
    ASSERT_GT(alone.size(), 44u);
    ASSERT_GT(waves[i].size(), 44u);
    // The program writes to a pipe, so its sizes are unknown; the worker's
    // are the file's.
    EXPECT_EQ(plat::GetLE32(waves[i].data() + 4), waves[i].size() - 8);
    EXPECT_EQ(plat::GetLE32(waves[i].data() + 40), waves[i].size() - 44);
    EXPECT_TRUE(std::equal(alone.begin() + 8, alone.begin() + 40, waves[i].begin() + 8));
    EXPECT_TRUE(std::vector<std::uint8_t>(alone.begin() + 44, alone.end()) ==
                std::vector<std::uint8_t>(waves[i].begin() + 44, waves[i].end()));
  }
}

TEST(SpeechWorker, StopsAtTheFirstLineItCannotSpeak) {
  struct Case {
    const char* what;
    std::string input;
  };
  const std::string good = "en-gb+f2\t155\t60\tGo.\n";
  const Case cases[] = {
      {"no such voice", good + "xx-no-such-voice\t150\t50\tGo.\n" + good},
      {"too few fields", good + "en-gb+f2\t155\n" + good},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> out;
    EXPECT_EQ(plat::RunProgram({ESTATORY_SPEAK_PROGRAM}, c.input, &out), 1);
    const auto waves = Waves(out);
    ASSERT_EQ(waves.size(), 1u);
    EXPECT_EQ(std::string(waves[0].begin(), waves[0].begin() + 4), "RIFF");
  }
}

}  // namespace
