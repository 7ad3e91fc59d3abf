// The rules engine's entry: sender checks, activity stamps, dispatch by code,
// and the two refusals every handler shares.
#include <algorithm>

#include "game/core/GameState.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/Random.h"
#include "game/rules/RuleHost.h"
#include "game/rules/Rules.h"
#include "game/rules/RulePending.h"
#include "game/rules/RuleSeats.h"
#include "game/rules/RuleState.h"

RULE_ActionHandler rule_action_handlers[GAME_LAST_ACTION + 1] = {
    nullptr,
    RULE_SeatToComputer,         // 1
    RULE_HostTick,               // 2
    nullptr,                     // 3 ACTION_SEED_RANDOM: the dispatcher
    RULE_ResolvePending,         // 4
    RULE_ResyncSeat,             // 5
    RULE_ResetGame,              // 6
    RULE_RequestSave,            // 7
    RULE_LoadGame,               // 8
    RULE_EditLobbySeat,          // 9
    RULE_ProposeRules,           // 10
    RULE_StartGame,              // 11
    RULE_StartTurn,              // 12
    RULE_EndTurn,                // 13
    RULE_RollDice,               // 14
    RULE_RollDice,               // 15
    RULE_CheatSetCash,           // 16
    RULE_CheatSetOwner,          // 17
    RULE_CheatEndAuction,        // 18
    RULE_MoveForward,            // 19
    RULE_MoveBackward,           // 20
    RULE_MoveDirect,             // 21
    RULE_LandOnSquare,           // 22
    RULE_JailChoice,             // 23
    RULE_ApplyCard,              // 24
    RULE_DeclareBankruptcy,      // 25
    RULE_BuyOrDecline,           // 26
    RULE_PlaceBid,               // 27
    RULE_FinishReceivedLots,     // 28
    RULE_Build,                  // 29
    RULE_SellBuilding,           // 30
    RULE_ToggleMortgage,         // 31
    RULE_ChooseIncomeTax,        // 32
    RULE_OpenTrade,              // 33
    RULE_ClearTrade,             // 34
    RULE_SetTradeItem,           // 35
    RULE_SubmitTrade,            // 36
    RULE_AnswerTrade,            // 37
    RULE_RelayToSeat,            // 38
    RULE_RelayToSeat,            // 39
    RULE_SendRules,              // 40
    RULE_ReceiveSeatBlob,        // 41
    RULE_StartRaiseCash,         // 42
    RULE_StopRaiseCash,          // 43
    RULE_UndoBuilding,           // 44
    RULE_DemandBuildingAuction,  // 45
    RULE_RelayToAll126,          // 46
    RULE_RelayToAll130,          // 47
    RULE_TogglePause,            // 48
    RULE_Acknowledge,            // 49
    RULE_ClearTradeDeals,        // 50
};

namespace {

// A message from another machine must come from the machine of the seat it
// names; messages posted here carry the empty address of local seats.
bool SenderMatchesSeat(const GameMessage* m) {
  if (!is_networked) return true;
  if (m->from >= RULE_SeatCount() && m->from != SEAT_HOST) return true;  // the handlers decide
  PeerAddress stored;
  NET_GetSeatAddress(m->from, &stored);
  return stored == m->sender;
}

// Refusals a seat's machine is answered in a burst, and then a second; the
// machines without a seat share one rate. Beyond it a refused action goes
// unanswered, so a flood of them costs the others nothing.
constexpr std::uint32_t kRefusalBurst = 20;
constexpr std::uint32_t kRefusalsPerSecond = 4;
RULE_Rate refusal_rates[GAME_MAX_SEATS + 1];

void Refuse(const GameMessage* m, int text_number) {
  if (!RULE_SenderIsHostMachine(m)) {
    RULE_Rate& rate = refusal_rates[RULE_SenderIsSeat(m) ? m->from : GAME_MAX_SEATS];
    if (!rate.Take(rule_tick_source(), kRefusalBurst, kRefusalsPerSecond)) return;
  }
  NET_Post(SEAT_HOST, SEAT_ALL, NotifyActionResult{.action = m->code, .accepted = 0, .seat = m->from});
  if (m->from == SEAT_HOST) return;
  std::uint8_t to = RULE_SenderIsSeat(m) ? m->from : SEAT_ALL;
  NET_Post(
      SEAT_HOST, to,
      NotifyText{.text = text_number, .value1 = m->code, .value2 = m->from, .value3 = RULE_Host().pending[0].type});
  NET_Post(ACTION_RESOLVE, SEAT_HOST, SEAT_HOST);
}

}  // namespace

bool RULE_Rate::Take(std::uint32_t now, std::uint32_t burst, std::uint32_t per_second) {
  const std::uint32_t full = burst * 1000u;
  if (!started) {
    started = true;
    credit = full;
  } else {
    const std::uint64_t gained = std::uint64_t{now - at} * per_second;
    credit = static_cast<std::uint32_t>(std::min<std::uint64_t>(full, credit + gained));
  }
  at = now;
  if (credit < 1000u) return false;
  credit -= 1000u;
  return true;
}

bool RULE_SenderIsSeat(const GameMessage* m) { return m && m->from < RULE_SeatCount(); }

bool RULE_SenderIsHostMachine(const GameMessage* m) { return m && m->sender.IsEmpty(); }

bool RULE_SenderOwnsSeat(const GameMessage* m, int seat) {
  if (!m || seat < 0 || seat >= RULE_SeatCount()) return false;
  if (RULE_SenderIsHostMachine(m)) return true;
  PeerAddress stored;
  NET_GetSeatAddress(static_cast<std::uint8_t>(seat), &stored);
  return stored == m->sender;
}

bool RULE_SenderHoldsASeat(const GameMessage* m) {
  if (!m) return false;
  if (RULE_SenderIsHostMachine(m)) return true;
  return NET_FindSeatByAddress(m->sender) < RULE_SeatCount();
}

int RULE_HandleAction(const GameMessage* m) {
  if (!m) return 0;
  // A seat asked back goes to its machine before anything is done at the
  // roll prompt (a computer player's roll for it included).
  RULE_TakeBackLeftSeats();
  if (!SenderMatchesSeat(m)) return 0;
  if (RULE_SenderIsSeat(m)) {
    SeatRecord& seat = RULE_Host().seats[m->from];
    seat.last_activity = RULE_Host().game_clock;
    seat.idle_strikes = 0;
  }
  if (m->code < GAME_FIRST_ACTION || m->code > GAME_LAST_ACTION) return 0;
  switch (m->code) {
    case ACTION_SEED_RANDOM:
      // The dice are the host's alone to seed.
      if (m->from == SEAT_HOST) GAME_SeedRandom(static_cast<std::uint32_t>(GAME_Read<ActionSeedRandom>(*m).seed));
      return 1;
    case ACTION_RESET_GAME:
      // Only the host and the seats of the game may reset it, whatever the
      // rules; a game under way only the host machine's.
      if ((m->from != SEAT_HOST && !RULE_SenderIsSeat(m)) ||
          (RULE_SeatCount() > 0 && RULE_TopPending().type != PENDING_GAME_OVER && !RULE_SenderIsHostMachine(m))) {
        RULE_RejectSender(m);
        return 1;
      }
      break;
    default:
      break;
  }
  if (RULE_ActionHandler handler = rule_action_handlers[m->code]) handler(m);
  return 1;
}

void RULE_RejectSender(const GameMessage* m) {
  if (m) Refuse(m, TEXT_REFUSED_SENDER);
}

void RULE_RejectWrongState(const GameMessage* m) {
  if (m) Refuse(m, TEXT_REFUSED_WRONG_STATE);
}
