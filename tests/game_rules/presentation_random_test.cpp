// What a machine shows never changes the game: seats that draw the
// presentation generator heavily on every notification see the same dice.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "game/core/MessageCodes.h"
#include "game/core/Presentation.h"
#include "rules_harness.h"

namespace {

// A player whose machine animates everything it is told.
class PresentingScript : public rules_test::PlayerScript {
 public:
  explicit PresentingScript(bool present) : present_(present) {}
  void OnNotify(rules_test::RulesHost& host, int seat, const GameMessage& m) override {
    if (present_) {
      for (int i = 0; i < 257; ++i) GAME_PresentRandom();
      if (m.code == NOTIFY_DICE) GAME_SeedPresentRandom(static_cast<std::uint32_t>(m.i0 * 7 + m.i1));
    }
    PlayerScript::OnNotify(host, seat, m);
  }

 private:
  bool present_;
};

std::vector<std::array<std::int32_t, 3>> Rolls(bool present) {
  GAME_SeedPresentRandom(5);
  HouseRules rules = rules_test::TestRules();
  rules.start_cash = 200000;
  rules_test::RulesHost host(31);
  host.SetAllScripts([&] {
    auto script = std::make_shared<PresentingScript>(present);
    script->buys = [](int, int square) { return square % 2 == 1; };
    return script;
  });
  host.StartGame(3, rules);
  EXPECT_TRUE(host.RunUntil([&] { return host.Count(NOTIFY_TURN_START) >= 60; }, 100000));
  std::vector<std::array<std::int32_t, 3>> rolls;
  for (const GameMessage* m : host.Notes(NOTIFY_DICE)) rolls.push_back({m->i0, m->i1, m->i2});
  return rolls;
}

TEST(PresentationRandom, DrawingItHeavilyLeavesTheDiceAlone) {
  const auto quiet = Rolls(false);
  const std::uint32_t untouched = present_random_state;
  const auto busy = Rolls(true);
  EXPECT_NE(present_random_state, untouched);  // the presentation did draw
  ASSERT_GE(quiet.size(), 60u);
  EXPECT_EQ(busy, quiet);
}

}  // namespace
