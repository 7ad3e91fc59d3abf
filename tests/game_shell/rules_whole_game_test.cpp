// Whole games between policy seats, started and played through the game's
// own pump and host tick, with the invariants checked after every message.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/core/MessageCodes.h"
#include "game/rules/RulePending.h"
#include "rules_policy.h"

namespace {

using rules_test::PumpedGame;

// What the games did, so the test knows the policies reach every rule.
struct Tally {
  // A text 24 or 25 lands here when its i1 is below GAME_MAX_SEATS, and in to_bank otherwise.
  int to_seat = 0;
  int to_bank = 0;
  int undone = 0;
  int executed_trades = 0;
  int deals = 0;
  int builds = 0;
  int mortgages = 0;
  int raise_sessions = 0;
  int break_ups = 0;
  int by_time = 0;
  int by_last_seat = 0;
};

// Adds to the tally without resetting it, so it must run once per game, after the game's last
// note; a second call would count the same notes again.
void Count(const rules_test::RulesHost& host, Tally* t) {
  for (const GameMessage& m : host.notes) {
    if (m.code == NOTIFY_TEXT) {
      // The conditional picks which counter grows. Text 25 is counted here and again in undone, so
      // undone is a subset of the two sums.
      if (m.i0 == 24 || m.i0 == 25) (m.i1 < GAME_MAX_SEATS ? t->to_seat : t->to_bank) += 1;
      if (m.i0 == 25) ++t->undone;
      if (m.i0 == 55 || m.i0 == 74) ++t->deals;
      if (m.i0 == 60) ++t->builds;
      if (m.i0 == 37) ++t->mortgages;
      if (m.i0 == 57) ++t->by_last_seat;
      if (m.i0 == 58) ++t->by_time;
    }
    if (m.code == NOTIFY_TRADE_CLOSED && m.i0 == 1) ++t->executed_trades;
    if (m.code == NOTIFY_PROMPT_RAISE_CASH && m.i0 < GAME_MAX_SEATS) ++t->raise_sessions;
    if (m.code == NOTIFY_PROMPT_BREAK_UP) ++t->break_ups;
  }
}

TEST(WholeGames, TwoHundredSeededGamesOfTwoToSixSeatsEachRunToTheirEnd) {
  Tally tally;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Seed 4 gives six seats and seed 5 gives two, so 200 seeds play 40 games of each size.
    const int seats = 2 + static_cast<int>(seed % 5);
    HouseRules rules = rules_test::QuickGameRules(seed);
    // Seeds 8, 16 and so on to 200 get this limit, 25 games in all.
    if (seed % 8 == 0) rules.time_limit = 300;
    PumpedGame game(seed, seats, rules, [seed](int seat) { return rules_test::MakePolicy(seed, seat); });
    // At the default step of 50 ms the budget is 20,000 seconds of the test's clock.
    const bool ended = game.RunToEnd(400000);
    if (!ended) {
      const auto& notes = game.host().notes;
      // The size is compared first because subtracting 40 from a shorter unsigned count would wrap
      // round.
      for (std::size_t i = notes.size() > 40 ? notes.size() - 40 : 0; i < notes.size(); ++i)
        std::printf("%s %d %d %d %d %d\n", GAME_MessageCodeName(notes[i].code), notes[i].i0, notes[i].i1, notes[i].i2,
                    notes[i].i3, notes[i].i4);
    }
    ASSERT_TRUE(ended) << "stalled at pending type " << rules_test::TopType() << ", game clock "
                       << host_game_state.game_clock;
    for (const auto& f : game.host().failures) ADD_FAILURE() << "message " << f.message_index << ": " << f.what;
    // ADD_FAILURE does not leave the test, so every failure of this game is listed before the
    // remaining seeds are dropped.
    if (!game.host().failures.empty()) return;
    Count(game.host(), &tally);
  }
  // Holds when each game announces one ending; a game announcing both would push the sum to 201.
  EXPECT_EQ(tally.by_last_seat + tally.by_time, 200);
  EXPECT_GT(tally.by_time, 0);
  EXPECT_GT(tally.to_seat, 0);
  EXPECT_GT(tally.to_bank, 0);
  EXPECT_GT(tally.executed_trades, 0);
  EXPECT_GT(tally.deals, 0);
  EXPECT_GT(tally.builds, 0);
  EXPECT_GT(tally.mortgages, 0);
  EXPECT_GT(tally.raise_sessions, 0);
  EXPECT_GT(tally.break_ups, 0);
}

}  // namespace
