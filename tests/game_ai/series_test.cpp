#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "series_fixture.h"
#include "game/ai/AISeries.h"
#include "game/ai/AIStrategy.h"
#include "platform/process.h"
#include "platform/wstr.h"
#include "game/core/AILink.h"
#include "game/rules/Rules.h"
#include "rules_harness.h"

namespace {

class Series : public SeriesTest {};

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

TEST_F(Series, TheGameSeedSwitchGivesANumberAboveZero) {
  struct Case {
    const char16_t* line;
    bool given;
    std::uint32_t seed;
  };
  const Case cases[] = {
      {u"estatory -drone -droneseed 7", false, 0},     {u"estatory -gameseedx 7", false, 0},
      {u"estatory -GAMESEED 37 -watchgame", true, 37}, {u"estatory -gameseed 0", false, 0},
      {u"estatory -gameseed seven", false, 0},         {u"estatory -gameseed 99999999999", false, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t seed = 0;
    ASSERT_EQ(AI_ParseGameSeed(c.line, &seed), c.given) << plat::WideToUtf8(c.line);
    if (c.given) {
      EXPECT_EQ(seed, c.seed) << plat::WideToUtf8(c.line);
    }
  }
}

TEST_F(Series, TheTestOfferSwitchIsAWordOfItsOwn) {
  EXPECT_TRUE(AI_ParseTestOffer(u"estatory -gameseed 35 -TESTOFFER"));
  EXPECT_TRUE(AI_ParseTestOffer(u"-testoffer -gameseed 35"));
  EXPECT_FALSE(AI_ParseTestOffer(u"estatory -testoffers"));
  EXPECT_FALSE(AI_ParseTestOffer(u"estatory x-testoffer"));
  EXPECT_FALSE(AI_ParseTestOffer(nullptr));
}

TEST_F(Series, TheWatchSwitchGivesItsSeatsTimeLimitAndGames) {
  struct Case {
    const char16_t* line;
    bool watched;
    std::vector<int> levels;
    int time_limit, games;
  };
  const Case cases[] = {
      {u"estatory -drone", false, {}, 0, 1},
      {u"estatory -watchgamex", false, {}, 0, 1},
      {u"estatory -WATCHGAME", true, {3, 3}, 0, 1},
      {u"estatory -watchgame -watchlevels 123 -watchseconds 90 -watchgames 2", true, {1, 2, 3}, 90, 2},
      // A seat a level 1-3, six at most; fewer than two seats: two of level 3.
      {u"estatory -watchgame -watchlevels 1x4213333", true, {1, 2, 1, 3, 3, 3}, 0, 1},
      {u"estatory -watchgame -watchlevels 2", true, {3, 3}, 0, 1},
      // Numbers past the rules' longest limit are cut; a word is none.
      {u"estatory -watchgame -watchseconds 99999 -watchgames 0", true, {3, 3}, 43200, 1},
      {u"estatory -watchgame -watchseconds ten -watchgames many", true, {3, 3}, 0, 1},
  };
  for (const Case& c : cases) {
    AIWatchOptions o;
    ASSERT_EQ(AI_ParseWatchOptions(c.line, &o), c.watched) << plat::WideToUtf8(c.line);
    if (!c.watched) continue;
    EXPECT_EQ(o.levels, c.levels) << plat::WideToUtf8(c.line);
    EXPECT_EQ(o.time_limit, c.time_limit) << plat::WideToUtf8(c.line);
    EXPECT_EQ(o.games, c.games) << plat::WideToUtf8(c.line);
  }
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

// A result file that cannot be written stops the series with a failure
// rather than playing on with nothing recorded.
TEST_F(Series, AResultFileThatCannotBeWrittenStopsTheSeriesAndFails) {
  std::filesystem::create_directory(folder_.path() + "drone.res");  // a folder: no file opens there
  AISeriesOptions o;
  o.seed = 5;
  o.games = 3;
  o.tokens = {0, 1};
  o.print_summary = false;
  testing::internal::CaptureStderr();
  const AISeriesResult r = AI_RunSeries(o);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.games.size(), 1u);
  EXPECT_NE(said.find("cannot write its result file \"drone.res\""), std::string::npos) << said;
}

// Without its strategy files a computer player cannot play: the series
// names the file and fails rather than counting games without a winner.
TEST_F(Series, AMissingStrategyFileIsNamedAndTheSeriesFails) {
  for (int f = 0; f < AI_STRATEGY_FILES; ++f) std::filesystem::remove(folder_.path() + ai_strategy_files[f]);
  AISeriesOptions o;
  o.seed = 5;
  o.games = 3;
  o.tokens = {0, 1};
  o.print_summary = false;
  o.max_game_seconds = 60;
  testing::internal::CaptureStderr();
  const AISeriesResult r = AI_RunSeries(o);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.exit_code, AI_SERIES_EXIT_FAULT);
  EXPECT_EQ(r.games.size(), 1u);
  EXPECT_NE(said.find(std::string("strategy file \"") + ai_strategy_files[0] + "\" is missing"), std::string::npos)
      << said;
}

// A game the rules end at the time limit counts as such, not as played out.
TEST_F(Series, AGameEndedByTheTimeLimitIsToldApart) {
  AISeriesOptions o;
  o.seed = 5;
  o.games = 2;
  o.tokens = {0, 1, 2, 3, 4, 5};
  o.print_summary = false;
  o.max_game_seconds = 60;  // the rules' shortest limit: no six-seat game is over by then
  const AISeriesResult r = AI_RunSeries(o);
  ASSERT_EQ(r.games.size(), 2u);
  for (const AIGameResult& g : r.games) {
    EXPECT_TRUE(g.time_limit) << g.game_seconds;
    EXPECT_GE(g.winner, 0) << "the richest seat wins";
  }
}

// A stop asked for by a signal ends the series at once, in the middle of a
// game: no message of it is delivered after the signal, the finished game's
// result stays whole and the unfinished one is not written.
TEST_F(Series, AStopSignalEndsTheSeriesAtOnceKeepingTheFinishedGames) {
  plat::InstallStopSignals();
  AISeriesOptions o;
  o.seed = 5;
  o.games = 3;
  o.tokens = {0, 1};
  o.print_summary = false;
  int games_over = 0;
  int after_signal = -1;  // messages delivered after the signal
  o.on_message = [&](const GameMessage& m) {
    if (after_signal >= 0) ++after_signal;
    if (m.code == NOTIFY_GAME_OVER) ++games_over;
    if (after_signal < 0 && games_over == 1 && m.code == NOTIFY_TURN_START) {
      after_signal = 0;
      std::raise(SIGTERM);
    }
  };
  testing::internal::CaptureStderr();
  const AISeriesResult r = AI_RunSeries(o);
  const std::string said = testing::internal::GetCapturedStderr();
  plat::ClearStopRequest();
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal_number, SIG_DFL);
  EXPECT_EQ(r.exit_code, AI_SERIES_EXIT_STOPPED);
  EXPECT_EQ(after_signal, 0) << "the game under way went on after the signal";
  ASSERT_EQ(r.games.size(), 1u);
  EXPECT_FALSE(r.games[0].stalled);
  const std::vector<std::string> lines = ResultLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("game 1 winner ", 0), 0u) << lines[0];
  EXPECT_NE(said.find("stopped during game 2"), std::string::npos) << said;
}

}  // namespace
