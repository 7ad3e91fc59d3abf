// A host for rules-engine tests: the real ring and dispatcher, seats played
// by scripts, dice preset through the game's one generator, a recorder of
// every notification delivered, and the invariants checked after every
// message.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/core/GameMessage.h"
#include "game/core/GameState.h"

namespace rules_test {

// The game's rules for tests: the defaults with room to set fields.
HouseRules TestRules();

// A seat played by a script: it answers the prompts addressed to its seat.
class SeatScript {
 public:
  virtual ~SeatScript() = default;
  // Every notification delivered to the seat (to SEAT_ALL or to the seat).
  virtual void OnNotify(class RulesHost& host, int seat, const GameMessage& m) = 0;
};

// What a plain player does; the choices are fields the test sets.
class PlayerScript : public SeatScript {
 public:
  enum JailPolicy { JAIL_PAY, JAIL_ROLL, JAIL_CARD_THEN_PAY };
  JailPolicy jail = JAIL_PAY;
  int income_tax_choice = 0;  // 0 fixed, 1 percent
  // Buys when this returns true (by default: when cash stays above the margin).
  std::function<bool(int seat, int square)> buys;
  std::int32_t cash_margin = 0;
  // Bids up to this share (percent) of the lot's price, in steps of 10.
  int bid_percent = 0;

  void OnNotify(RulesHost& host, int seat, const GameMessage& m) override;
};

// A seat that only acknowledges what the host asks it to.
class AckScript : public SeatScript {
 public:
  void OnNotify(RulesHost& host, int seat, const GameMessage& m) override;
};

struct InvariantFailure {
  std::uint64_t message_index;
  std::string what;
};

class RulesHost {
 public:
  explicit RulesHost(std::uint32_t seed);
  ~RulesHost();

  // Seats through ACTION_SET_SEAT, rules through ACTION_SET_RULES, then the
  // start; runs until the first seat is asked to roll.
  void StartGame(int seats, const HouseRules& rules);

  void SetScript(int seat, std::shared_ptr<SeatScript> script);
  void SetAllScripts(const std::function<std::shared_ptr<SeatScript>()>& make);

  // Posts an action to the host.
  void Post(int code, std::uint8_t from, std::int32_t i0 = 0, std::int32_t i1 = 0, std::int32_t i2 = 0,
            std::int32_t i3 = 0, std::int32_t i4 = 0);
  // An action of the code from the seat waits in the ring.
  static bool Queued(int code, std::uint8_t from);
  // Delivers waiting messages until the ring is empty (at most limit).
  // Returns the messages delivered.
  int Pump(int limit = 100000);
  // What the host tick does for the turn start and the auction countdowns.
  void Tick();
  // Pumps and ticks until the predicate holds (checked whenever the ring is
  // empty) or the tick budget runs out; true when it held.
  bool RunUntil(const std::function<bool()>& done, int max_ticks = 1000);
  // Runs until the top decision is one a seat must answer (a prompt or a
  // decision the scripts leave alone).
  bool RunToDecision(int max_ticks = 1000);

  // The next roll of the game's generator gives these dice.
  static void PresetDice(int first, int second);
  // Preset dice for the coming rolls, in order, taken as seats roll.
  std::deque<std::pair<int, int>> dice_queue;

  // Recorded notifications, oldest first.
  std::vector<GameMessage> notes;
  std::vector<const GameMessage*> Notes(int code) const;
  int Count(int code) const;
  const GameMessage* Last(int code) const;
  void ClearNotes() { notes.clear(); }
  // Notifications of refused actions that seats sent.
  int RefusedSeatActions() const;

  // Sets a seat's cash outside the rules (a test's set-up); the money check
  // counts it as start cash.
  void SetCash(int seat, std::int32_t cash);

  // One message the game's own pump delivered: recorded and shown to the
  // scripts as Pump does; then the invariants are checked.
  void Observe(const GameMessage& m);
  void CheckAfterMessage();

  std::vector<InvariantFailure> failures;
  std::uint64_t messages_handled = 0;
  bool check_invariants = true;

 private:
  void Deliver(const GameMessage& m);
  void CheckInvariants();
  std::shared_ptr<SeatScript> scripts_[GAME_MAX_SEATS];
};

// The invariants on their own, for games the harness does not drive: a
// fresh ledger, every notification delivered, and the check of the host's
// state (with the messages still waiting in the ring) after each message.
void ResetInvariantLedger();
void ObserveForInvariants(const GameMessage& m);
void CheckHostInvariants(std::uint64_t message_index, std::vector<InvariantFailure>* failures);

// The game as a saved game gives it back: every saved field, and what
// belongs to the moment (dice, pot, trade, auction, activity, live-only
// records) cleared; activity stamps set to the stamp.
GameState WithoutTheMoment(GameState state, std::uint32_t stamp = 0);

// Pending type on top of the host's stack.
std::int32_t TopType();
// The address as the connection of a machine still there (a known peer,
// announced): the rules take seat requests only from such machines.
PeerAddress Connected(const PeerAddress& address);

}  // namespace rules_test
