#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ai_fixture.h"
#include "game/ai/AISeries.h"
#include "game/core/AILink.h"
#include "game/rules/Rules.h"
#include "rules_harness.h"

namespace {

class Series : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    AI_InstallLink();
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ESTATORY_CONTENT_DIR) + "/ai"))
      std::filesystem::copy_file(entry.path(), folder_.path() + entry.path().filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override {
    ai_link = AI_LinkHooks{};
    AITest::TearDown();
  }
  std::vector<std::string> ResultLines() {
    std::ifstream in(folder_.path() + "drone.res");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Plays the series with the harness's invariants checked after every message.
  AISeriesResult PlayChecked(AISeriesOptions options, std::vector<rules_test::InvariantFailure>* failures) {
    std::uint64_t index = 0;
    rules_test::ResetInvariantLedger();
    options.print_summary = false;
    options.on_message = [&](const GameMessage& m) {
      ++index;
      if (m.code >= GAME_FIRST_NOTIFY) rules_test::ObserveForInvariants(m);
      if (failures->size() < 20) rules_test::CheckHostInvariants(index, failures);
    };
    return AI_RunSeries(options);
  }
};

TEST_F(Series, TheCommandLineSwitchesTheSeriesOnWithItsSeedGamesAndLevels) {
  AISeriesOptions o;
  EXPECT_FALSE(AI_ParseSeriesOptions(u"estatory -server", &o));
  EXPECT_FALSE(AI_ParseSeriesOptions(u"estatory -dronex", &o));
  ASSERT_TRUE(AI_ParseSeriesOptions(u"estatory -DRONE -droneseed 77 -dronegames 12 -dronelevels 3131", &o));
  EXPECT_EQ(o.seed, 77u);
  EXPECT_EQ(o.games, 12);
  EXPECT_EQ(o.levels, (std::vector<int>{3, 1, 3, 1}));
  AISeriesOptions d;
  ASSERT_TRUE(AI_ParseSeriesOptions(u"estatory -drone -droneseed x", &d));
  EXPECT_EQ(d.seed, 1u);
  EXPECT_EQ(d.games, 0);
}

TEST_F(Series, WithoutTokensItPlaysNothingAndSaysSo) {
  std::filesystem::remove(folder_.path() + "drone.cfg");
  AISeriesOptions o;
  o.print_summary = false;
  const AISeriesResult r = AI_RunSeries(o);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.games.empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Estatory Error!");
}

}  // namespace
