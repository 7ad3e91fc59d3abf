#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "series_fixture.h"
#include "game/ai/AISeries.h"
#include "game/core/AILink.h"
#include "game/rules/Rules.h"
#include "game/screens/UDFRONT.h"
#include "platform/log.h"
#include "rules_harness.h"

namespace {

class Games : public SeriesTest {};

// Two hundred computer-only games of two to six seats, trading, run to the
// last bankruptcy with every invariant of the rules holding after each message.
TEST_F(Games, TwoHundredGamesOfTwoToSixSeatsEndWithAWinner) {
  int games = 0;
  int with_trades = 0;
  for (int seats = 2; seats <= 6; ++seats) {
    AISeriesOptions o;
    o.seed = static_cast<std::uint32_t>(1000 + seats);
    o.games = 40;
    for (int s = 0; s < seats; ++s) {
      o.tokens.push_back((s * 3 + seats) % AI_STRATEGY_FILES);
      o.levels.push_back(1 + (s + seats) % 3);
    }
    o.cycle_players = 1;
    o.max_game_seconds = 7200;  // two hours of play end a game that no bankruptcy ends
    std::vector<rules_test::InvariantFailure> failures;
    const AISeriesResult r = PlayChecked(o, &failures);
    ASSERT_EQ(r.games.size(), 40u);
    for (const AIGameResult& g : r.games) {
      EXPECT_FALSE(g.stalled) << seats << " seats, game " << games;
      EXPECT_GE(g.winner, 0);
      EXPECT_LT(g.winner, seats);
      if (g.trades_executed > 0) ++with_trades;
      ++games;
    }
    for (const auto& f : failures) ADD_FAILURE() << seats << " seats, message " << f.message_index << ": " << f.what;
  }
  EXPECT_EQ(ResultLines().size(), static_cast<std::size_t>(games));
  // The computer players trade in most games.
  EXPECT_GT(2 * with_trades, games) << with_trades << " of " << games << " games had a trade";
}

// Every house-rules preset the front end offers, as a person picks it there
// (the quick one also at the lowest start cash): computer-only games of two to
// six seats keep every invariant, a purchase charged included. The suite plays
// a share of each; ESTATORY_PRESET_GAMES sets how many (200 as a measurement).
struct Preset {
  const char* name;
  HouseRules (*make)(HouseRules);
  std::int32_t start_cash;  // 0: the preset's
};

constexpr Preset kPresets[] = {
    {"Standard", UDFRONT_SetDefaultRules, 0},
    {"Quick", UDFRONT_SetAlternateRules, 0},
    {"QuickLowCash", UDFRONT_SetAlternateRules, 1000},
};

class PresetGames : public SeriesTest, public ::testing::WithParamInterface<Preset> {};

TEST_P(PresetGames, KeepEveryInvariant) {
  const char* asked = std::getenv("ESTATORY_PRESET_GAMES");
  const int total = asked ? std::max(5, std::atoi(asked)) : 25;
  HouseRules rules;
  OPTS_SetDefaultRules(&rules);
  rules = GetParam().make(rules);
  if (GetParam().start_cash) rules.start_cash = GetParam().start_cash;
  int games = 0;
  for (int seats = 2; seats <= 6 && games < total; ++seats) {
    AISeriesOptions o;
    o.seed = static_cast<std::uint32_t>(2000 + seats);
    o.games = std::max(1, (total - games) / (7 - seats));
    o.rules = rules;
    o.paced = std::getenv("ESTATORY_PRESET_PACED") != nullptr;
    for (int s = 0; s < seats; ++s) {
      o.tokens.push_back((s * 5 + seats) % AI_STRATEGY_FILES);
      o.levels.push_back(1 + (s + seats) % 3);
    }
    o.cycle_players = 1;
    o.max_game_seconds = 7200;
    std::vector<rules_test::InvariantFailure> failures;
    const AISeriesResult r = PlayChecked(o, &failures);
    ASSERT_EQ(r.games.size(), static_cast<std::size_t>(o.games));
    for (const AIGameResult& g : r.games) EXPECT_FALSE(g.stalled) << seats << " seats, game " << games;
    games += o.games;
    for (const auto& f : failures) ADD_FAILURE() << seats << " seats, message " << f.message_index << ": " << f.what;
  }
  EXPECT_EQ(games, total);
}

INSTANTIATE_TEST_SUITE_P(FrontEnd, PresetGames, ::testing::ValuesIn(kPresets),
                         [](const auto& i) { return std::string(i.param.name); });

// Two level-3 seats against two level-1 seats, the seats moving round each game.
TEST_F(Games, LevelThreeBeatsLevelOne) {
  AISeriesOptions o;
  o.seed = 4242;
  o.games = 400;
  o.tokens = {0, 1, 2, 3};
  o.levels = {3, 1, 3, 1};
  o.cycle_players = 1;
  o.print_summary = false;
  const AISeriesResult r = AI_RunSeries(o);
  int level3 = 0;
  int ended = 0;
  for (const AIGameResult& g : r.games) {
    if (g.winner < 0) continue;
    ++ended;
    if (g.level == 3) ++level3;
  }
  EXPECT_EQ(ended, 400);
  EXPECT_GE(level3 * 100, 65 * 400) << level3 << " of " << ended;
}

// Two-seat series in which, before the seats gave way in stalemates, games
// with every group split went on, a turn a second, until the rules' time
// limit ended them: every game now ends by play.
TEST_F(Games, TwoSeatGamesWithEveryGroupSplitEndByPlay) {
  for (const std::vector<int>& levels : {std::vector<int>{1, 1}, std::vector<int>{2, 2}}) {
    SCOPED_TRACE(levels[0]);
    AISeriesOptions o;
    o.seed = 1618033;
    o.games = 80;
    o.tokens = {0, 1};
    o.levels = levels;
    o.cycle_players = 1;
    o.print_summary = false;
    const AISeriesResult r = AI_RunSeries(o);
    ASSERT_EQ(r.games.size(), 80u);
    int game = 0;
    for (const AIGameResult& g : r.games) {
      ++game;
      EXPECT_FALSE(g.time_limit) << "game " << game << " ran " << g.game_seconds << " s, " << g.turns << " turns";
      EXPECT_GE(g.winner, 0);
    }
  }
}

// A series keeps its games' turn-by-turn lines out of the log and gives the
// log back at the level it found; its warnings and errors still show.
TEST_F(Games, ASeriesLogsNoTurnLinesAndLeavesTheLevelAsItWas) {
  AISeriesOptions o;
  o.seed = 77;
  o.games = 2;
  o.tokens = {0, 1};
  o.levels = {3, 3};
  o.print_summary = false;
  ASSERT_EQ(plat::GetLogLevel(), plat::LogLevel::Info);
  testing::internal::CaptureStderr();
  const AISeriesResult r = AI_RunSeries(o);
  LOG_Warning("after the series");
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_EQ(r.games.size(), 2u);
  EXPECT_EQ(log.find("the turn of"), std::string::npos);
  EXPECT_EQ(log.find("the position at seat"), std::string::npos);
  EXPECT_NE(log.find("after the series"), std::string::npos);
  EXPECT_EQ(plat::GetLogLevel(), plat::LogLevel::Info);
}

}  // namespace
