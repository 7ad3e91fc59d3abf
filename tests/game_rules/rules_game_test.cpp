// Whole games between scripted seats, with the invariants checked after
// every message.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/core/MessageCodes.h"
#include "game/rules/RulePending.h"
#include "rules_harness.h"

namespace {

// One game's setup. The last three fields are copied into the house rules of the same names.
struct GameCase {
  int seats;
  std::uint32_t seed;
  int free_parking;
  int order_roll;
  int lots_per_seat;
};

class ScriptedGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(ScriptedGame, Runs500TurnsWithoutARefusedActionAndTheInvariantsHold) {
  const GameCase& c = GetParam();
  HouseRules rules = rules_test::TestRules();
  rules.start_cash = 200000;  // no seat runs out of cash: raising cash is not scripted
  rules.free_parking = c.free_parking;
  rules.order_roll = c.order_roll;
  rules.lots_per_seat = static_cast<std::uint8_t>(c.lots_per_seat);
  rules.auction_pace = 2;
  rules_test::RulesHost host(c.seed);
  int made = 0;
  host.SetAllScripts([&] {
    auto script = std::make_shared<rules_test::PlayerScript>();
    // SetAllScripts calls this once per seat slot in seat order, so n is the seat number and each
    // seat gets its own mix of policies.
    const int n = made++;
    script->jail = static_cast<rules_test::PlayerScript::JailPolicy>(n % 3);
    script->income_tax_choice = n % 2;
    // Seat 0 bids up to 40 percent of the price, seat 1 up to 65, and from seat 3 on, at 115, more
    // than the price.
    script->bid_percent = 40 + 25 * n;
    // Buys about two lots in three, the others go to auction.
    script->buys = [n](int, int square) { return (square * 7 + n) % 3 != 0; };
    return script;
  });
  host.StartGame(c.seats, rules);
  const bool done = host.RunUntil([&] { return host.Count(NOTIFY_TURN_START) >= 500; }, 100000);
  EXPECT_TRUE(done) << "stopped at pending type " << rules_test::TopType() << " after " << host.Count(NOTIFY_TURN_START)
                    << " turns";
  EXPECT_EQ(host.RefusedSeatActions(), 0);
  for (const auto& f : host.failures) ADD_FAILURE() << "message " << f.message_index << ": " << f.what;
  // These counts show that the game really went through auctions, cards and jail, so the
  // invariants were tested there too.
  EXPECT_GT(host.Count(NOTIFY_AUCTION_STEP), 0);
  EXPECT_GT(host.Count(NOTIFY_CARD_DRAWN), 0);
  EXPECT_GT(host.Count(NOTIFY_PROMPT_JAIL), 0);
  int sold = 0;
  // Lots of nobody, of the host or being handed over have owner values that are no seat number and
  // do not count.
  for (int q = 0; q < 40; ++q) sold += host_game_state.lots[q].owner < c.seats ? 1 : 0;
  EXPECT_GT(sold, 10);
}

// The test name holds only the seat count, so each count may appear once.
INSTANTIATE_TEST_SUITE_P(TwoToSixSeats, ScriptedGame,
                         ::testing::Values(GameCase{2, 11, 0, 0, 0}, GameCase{3, 12, 1, 1, 0}, GameCase{4, 13, 0, 1, 2},
                                           GameCase{5, 14, 1, 0, 1}, GameCase{6, 15, 0, 1, 3}),
                         [](const auto& test_info) { return std::to_string(test_info.param.seats) + "_seats"; });

}  // namespace
