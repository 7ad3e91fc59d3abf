// Whole games as the game runs them: seats played by fixed policies that
// buy, build, mortgage, raise cash, trade and go bankrupt, driven through
// the game's own message pump and its host tick on a clock of the test's.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/core/GameState.h"
#include "platform/log.h"
#include "rules_harness.h"

class TempFolder;

namespace rules_test {

// A seat that plays a whole game by simple rules; the fields vary the play.
class PolicyScript : public PlayerScript {
 public:
  std::int32_t reserve = 150;     // cash kept back when building or lifting mortgages
  bool raise_in_session = false;  // pays debts through a raise-cash session
  int trade_every = 0;            // turns between trade offers; 0 never
  bool demands_auctions = false;  // asks for an auction of the bank's last buildings
  bool offers_deals = false;      // adds rent deals to its offers when the rules allow
  int accept_percent = 120;       // sells a lot for at least this share of its price

  void OnNotify(RulesHost& host, int seat, const GameMessage& m) override;

 private:
  void DecideAtTurnEnd(RulesHost& host, std::uint8_t me);
  // One step towards paying a debt; false when nothing is left to sell or mortgage.
  bool RaiseCash(RulesHost& host, std::uint8_t me, bool in_session);
  void EditTrade(RulesHost& host, std::uint8_t me);
  void ReviewTrade(RulesHost& host, std::uint8_t me);

  int turns_ = 0;
  int traded_on_turn_ = -1;
  int plan_lot_ = -1;  // the lot this seat asks for in its open trade
  int plan_owner_ = -1;
};

// A game between policy seats, started and played through GAME_PumpStep.
class PumpedGame {
 public:
  // The seats get policies made by make (seat number given). Without
  // start_game the host waits in the lobby with no seats (for a load).
  PumpedGame(std::uint32_t seed, int seats, const HouseRules& rules,
             const std::function<std::shared_ptr<SeatScript>(int seat)>& make, bool start_game = true);
  ~PumpedGame();

  // Pump steps of step_ms each until done() holds after a step or the
  // budget runs out; true when done() held.
  bool Run(const std::function<bool()>& done, int max_steps);
  // Runs until the game is over and everything it said delivered, or the budget is spent.
  bool RunToEnd(int max_steps) { return Run(GameOver, max_steps); }
  static bool GameOver();

  RulesHost& host() { return *host_; }
  std::uint32_t now_ms() const { return now_ms_; }
  std::uint32_t step_ms = 50;

 private:
  std::unique_ptr<TempFolder> home_;
  std::unique_ptr<RulesHost> host_;
  std::string saved_home_;
  plat::LogLevel saved_log_level_ = plat::LogLevel::Info;
  std::uint32_t now_ms_ = 0;
};

// The default rules of the whole-game tests: short games with every rule in play.
HouseRules QuickGameRules(std::uint32_t seed);
// The default policies, varied by seat and seed.
std::shared_ptr<SeatScript> MakePolicy(std::uint32_t seed, int seat);

}  // namespace rules_test
