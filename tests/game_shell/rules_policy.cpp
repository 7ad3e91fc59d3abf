/*
 * Plays whole games through the real message pump, with a script deciding for each seat. A script
 * answers a notification by looking at the host's state and its pending stack and posting an
 * action, so a decision takes effect only once a later delivery handles it. PumpedGame swaps the
 * global clocks, home folder, log level and delivery observer for its own and advances time by a
 * fixed amount per step, which makes a run depend on its seed rather than on the machine. As those
 * are globals, one PumpedGame may live at a time.
 */
#include "rules_policy.h"

#include <algorithm>
#include <string>

#include "game/shell/Game.h"
#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/core/Presentation.h"
#include "game/rules/RuleBuild.h"
#include "game/scene/UDSCENE.h"
#include "game/screens/UDIBAR.h"
#include "game/rules/RuleHost.h"
#include "game/rules/RuleMoney.h"
#include "game/rules/RulePending.h"
#include "game/rules/Rules.h"
#include "platform/files.h"
#include "platform/timer.h"
#include "TrevLib/L_Timers.h"
#include "game_fixture.h"
#include "temp_folder.h"

namespace rules_test {

namespace {

const GameState& G() { return host_game_state; }

// The delivery observer is a plain function without a context argument, so the game it reports to
// has to be reachable from here. Null means no game is listening.
RulesHost* pumped_host = nullptr;
// Read by both the rules and the pump. It moves only between pump steps, so a step sees a clock
// that stands still and its time budget is not used up by slow deliveries.
std::uint32_t pumped_clock_ms = 0;
std::uint32_t PumpedClock() { return pumped_clock_ms; }
void ObserveDelivery(const GameMessage* m) {
  if (pumped_host && m) pumped_host->Observe(*m);
}

void Act(RulesHost& host, int code, std::uint8_t me, std::int32_t i0 = 0, std::int32_t i1 = 0, std::int32_t i2 = 0,
         std::int32_t i3 = 0, std::int32_t i4 = 0) {
  host.Post(code, me, i0, i1, i2, i3, i4);
}

bool GroupHasBuildings(int square) {
  for (int q = 0; q < GAME_SQUARES; ++q)
    if (lot_info_table[q].kind == lot_info_table[square].kind && G().lots[q].level > 0) return true;
  return false;
}

// The range test comes first because callers pass in lots taken from message masks, and the table
// must not be read outside the board.
bool IsOwnable(int q) { return q >= 0 && q < 40 && lot_info_table[q].kind < SQUARE_DECK2_CARD; }

// Mortgage value plus interest in percent, rounded to the nearest unit by the added 50. With a
// value of 75 and 10 percent, (750 + 50) / 100 gives 8, so the cost is 83.
std::int32_t MortgageCost(int q) {
  const std::int64_t value = lot_info_table[q].mortgage;
  return static_cast<std::int32_t>(value + (value * G().rules.mortgage_interest + 50) / 100);
}

}  // namespace

// A notification may describe a state that has since moved on, so most cases compare it with the
// top pending entry before acting. The Queued checks stop a repeated prompt from posting a second
// answer while the first still waits. A case that returns keeps the message from the base script
// even when this seat does nothing.
void PolicyScript::OnNotify(RulesHost& host, int seat, const GameMessage& m) {
  if (m.to != SEAT_ALL && m.to != seat) return;
  const auto me = static_cast<std::uint8_t>(seat);
  const PendingState top = RULE_TopPending();
  const bool my_turn = RULE_CurrentSeat() == me;
  const bool playing = RULE_SeatPlays(me);
  switch (m.code) {
    case NOTIFY_TURN_START:
      if (m.i0 == seat) ++turns_;
      return;
    case NOTIFY_RULES:
      if (m.i1 & (1 << seat)) {
        if (!RulesHost::Queued(ACTION_SET_RULES, me)) Act(host, ACTION_SET_RULES, me, 0, 0, 1, 0);
      }
      return;
    case NOTIFY_ACK_REQUEST:
      // For this pending type the seat field is a mask of seats, not a seat number. The argument
      // must match too, so a request that is no longer the current one gets no answer.
      if (top.type == PENDING_ACKNOWLEDGE && (top.seat & (1u << seat)) && top.argument == m.i1 &&
          !RulesHost::Queued(ACTION_ACKNOWLEDGE, me))
        Act(host, ACTION_ACKNOWLEDGE, me, m.i1);
      return;
    case NOTIFY_PROMPT_END_TURN:
      if (m.i0 == seat && my_turn && top.type == PENDING_TURN_END) DecideAtTurnEnd(host, me);
      return;
    case NOTIFY_ACTION_RESULT:
      if (m.i2 != seat) return;
      // A result of 1 leads to another decision, so one turn can hold a chain of builds and lifted
      // mortgages. Any other result ends the turn, which keeps a refused action from being tried
      // again and again.
      if ((m.i0 == ACTION_BUILD || m.i0 == ACTION_TOGGLE_MORTGAGE) && my_turn && top.type == PENDING_TURN_END) {
        if (m.i1 == 1) {
          DecideAtTurnEnd(host, me);
        } else if (!RulesHost::Queued(ACTION_END_TURN, me)) {
          Act(host, ACTION_END_TURN, me);
        }
      }
      if ((m.i0 == ACTION_TOGGLE_MORTGAGE || m.i0 == ACTION_SELL_BUILDING) && top.type == PENDING_RAISE_CASH &&
          top.seat == me) {
        // During a cash session the debt lies one entry below the top. With a debt of 200 and cash
        // of 150 another asset goes; at 200 the session ends. RaiseCash posts the next sale
        // itself, so the end is posted only when it is not called or finds nothing to sell.
        const bool covered = G().pending_depth > 1 && G().pending[1].type == PENDING_DEBT &&
                             G().seats[me].cash >= G().pending[1].argument;
        if (m.i1 != 1 || covered || !RaiseCash(host, me, true)) Act(host, ACTION_END_RAISE_CASH, me);
      }
      return;
    case NOTIFY_PROMPT_PAY:
      if (m.i0 != seat || top.type != PENDING_DEBT || top.seat != me || !playing) return;
      if (RulesHost::Queued(ACTION_GO_BANKRUPT, me) || RulesHost::Queued(ACTION_RAISE_CASH, me)) return;
      if (m.i4 == 1) {
        Act(host, ACTION_GO_BANKRUPT, me);
      } else if (raise_in_session) {
        // Two ways to pay: open a session and sell there, or sell one asset directly. In the
        // direct way the action result is not acted on while the debt is on top, so a further sale
        // waits for the next pay prompt.
        Act(host, ACTION_RAISE_CASH, me, 0, m.i3);
      } else if (!RaiseCash(host, me, false)) {
        Act(host, ACTION_GO_BANKRUPT, me);
      }
      return;
    case NOTIFY_PROMPT_RAISE_CASH:
      if (m.i0 != seat || top.type != PENDING_RAISE_CASH || top.seat != me) return;
      if (!RaiseCash(host, me, true)) Act(host, ACTION_END_RAISE_CASH, me);
      return;
    case NOTIFY_PROMPT_BREAK_UP: {
      if (m.i0 != seat || top.type != PENDING_HOTEL_BREAKUP || top.seat != me) return;
      for (int q = 0; q < 40; ++q) {
        // Only a plain BUILD_OK counts here, unlike in RaiseCash. If no lot can give up a building
        // that way, the break-up is undone.
        if (RULE_CheckBuildSell(&G(), me, q, 0, nullptr, nullptr, nullptr) == BUILD_OK) {
          Act(host, ACTION_SELL_BUILDING, me, q, 0, 0, 0);
          return;
        }
      }
      Act(host, ACTION_UNDO_BREAK_UP, me);
      return;
    }
    case NOTIFY_PROMPT_PLACE_BUILDING:
      if (m.i0 == seat && top.type == PENDING_PLACE_BUILDING && top.seat == me && m.i2 != 0)
        Act(host, ACTION_BUILD, me, RULE_LowestLotInMask(m.i2), 0, 0, 0);
      return;
    case NOTIFY_PROMPT_RECEIVED_LOTS: {
      if (m.i0 != seat || top.type != PENDING_RECEIVED_MORTGAGES || top.second_seat != me) return;
      if (RulesHost::Queued(ACTION_DONE_RECEIVED_LOTS, me) || RulesHost::Queued(ACTION_TOGGLE_MORTGAGE, me)) return;
      const int lot = RULE_LowestLotInMask(m.i1);
      // Lifts the mortgage only if more than the reserve stays: with cash 200, mortgage 60 and
      // reserve 100, 140 is left and it is lifted. Otherwise the seat declares itself done with
      // the lots.
      if (IsOwnable(lot) && G().seats[me].cash - lot_info_table[lot].mortgage > reserve) {
        Act(host, ACTION_TOGGLE_MORTGAGE, me, lot, 0, 0, 0);
      } else {
        Act(host, ACTION_DONE_RECEIVED_LOTS, me);
      }
      return;
    }
    case NOTIFY_BUILDING_SHORTAGE:
      if (demands_auctions && m.i0 != seat && (m.i4 & (1 << seat)) && m.i3 == 0 &&
          top.type == PENDING_BUILDING_AUCTION_OFFER && !RulesHost::Queued(ACTION_JOIN_BUILDING_AUCTION, me))
        Act(host, ACTION_JOIN_BUILDING_AUCTION, me);
      return;
    case NOTIFY_TRADE_EDITOR:
      if (m.i0 == seat && top.type == PENDING_TRADE_EDIT && top.second_seat == me) EditTrade(host, me);
      return;
    case NOTIFY_TRADE_REVIEW:
      if ((m.i0 & (1 << seat)) && top.type == PENDING_TRADE_REVIEW) ReviewTrade(host, me);
      return;
    default:
      break;
  }
  PlayerScript::OnNotify(host, seat, m);
}

// Posts at most one action, in the order lift a mortgage, build, open a trade, end the turn. It
// must not post more, because each choice rests on cash and levels that change only when the
// action is delivered.
void PolicyScript::DecideAtTurnEnd(RulesHost& host, std::uint8_t me) {
  if (RulesHost::Queued(ACTION_END_TURN, me) || RulesHost::Queued(ACTION_BUILD, me) ||
      RulesHost::Queued(ACTION_TOGGLE_MORTGAGE, me) || RulesHost::Queued(ACTION_OPEN_TRADE, me))
    return;
  const std::int32_t cash = G().seats[me].cash;
  // Lifts a mortgage when rich.
  for (int q = 0; q < 40; ++q) {
    const LotState& lot = G().lots[q];
    // With a reserve of 100 and a cost of 66, cash must be above 466. The wide margin keeps the
    // seat from lifting a mortgage it would soon need again.
    if (lot.owner == me && lot.mortgaged && !GroupHasBuildings(q) && cash - MortgageCost(q) > 4 * reserve) {
      Act(host, ACTION_TOGGLE_MORTGAGE, me, q, 0, 0, 1);
      return;
    }
  }
  // Builds on the lowest lot it can.
  int best = -1;
  for (int q = 0; q < 40; ++q) {
    if (RULE_CheckBuildSell(&G(), me, q, 1, nullptr, nullptr, nullptr) != BUILD_OK) continue;
    if (cash - lot_info_table[q].building_cost < reserve) continue;
    // The strict comparison leaves ties to the lowest square and spreads buildings evenly over the
    // lots.
    if (best < 0 || G().lots[q].level < G().lots[best].level) best = q;
  }
  if (best >= 0) {
    Act(host, ACTION_BUILD, me, best, 0, 0, 1);
    return;
  }
  // Offers to buy the lot that completes one of its groups.
  if (trade_every > 0 && turns_ % trade_every == 0 && traded_on_turn_ != turns_ && !G().trade_open) {
    // Stops at the first fitting lot. A plan that is still set skips the search and is offered
    // again.
    for (int q = 0; q < 40 && plan_lot_ < 0; ++q) {
      const std::uint8_t owner = G().lots[q].owner;
      if (!IsOwnable(q) || lot_info_table[q].kind > 7 || owner == me || !RULE_SeatPlays(owner)) continue;
      bool completes = true;
      for (int r = 0; r < 40; ++r)
        if (r != q && lot_info_table[r].kind == lot_info_table[q].kind && G().lots[r].owner != me) completes = false;
      // The offer will be one and a half times the price, so cash must exceed twice the price: a
      // lot of 200 costs 300 and needs more than 400 in hand.
      if (completes && !GroupHasBuildings(q) && cash > 2 * lot_info_table[q].price) {
        plan_lot_ = q;
        plan_owner_ = owner;
      }
    }
    if (plan_lot_ >= 0) {
      // Remembered so that a later decision in the same turn does not open another trade.
      traded_on_turn_ = turns_;
      Act(host, ACTION_OPEN_TRADE, me);
      return;
    }
  }
  Act(host, ACTION_END_TURN, me);
}

// Posts one sale and returns true, or returns false when nothing is left to sell. Lots in groups
// without buildings are mortgaged first; after that buildings go, which in time frees their lots
// for mortgaging.
bool PolicyScript::RaiseCash(RulesHost& host, std::uint8_t me, bool in_session) {
  const std::int32_t outside = in_session ? 0 : 1;
  for (int q = 0; q < 40; ++q) {
    const LotState& lot = G().lots[q];
    if (lot.owner == me && !lot.mortgaged && IsOwnable(q) && !GroupHasBuildings(q)) {
      Act(host, ACTION_TOGGLE_MORTGAGE, me, q, 0, 0, outside);
      return true;
    }
  }
  int best = -1;
  for (int q = 0; q < 40; ++q) {
    const int code = RULE_CheckBuildSell(&G(), me, q, 0, nullptr, nullptr, nullptr);
    if (code != BUILD_OK && code != BUILD_HOTEL_NEEDS_HOUSES) continue;
    // Takes from the highest level first, the opposite of building, so a group comes down evenly.
    if (best < 0 || G().lots[q].level > G().lots[best].level) best = q;
  }
  if (best < 0) return false;
  Act(host, ACTION_SELL_BUILDING, me, best, 0, 0, outside);
  return true;
}

void PolicyScript::EditTrade(RulesHost& host, std::uint8_t me) {
  if (RulesHost::Queued(ACTION_SUBMIT_TRADE, me)) return;
  const int lot = plan_lot_;
  const int owner = plan_owner_;
  // Cleared before the checks, so a plan is used once whether or not it still holds.
  plan_lot_ = plan_owner_ = -1;
  if (lot < 0 || G().lots[lot].owner != owner || !RULE_SeatPlays(owner)) {
    Act(host, ACTION_SUBMIT_TRADE, me, 2);
    return;
  }
  const std::int32_t price = lot_info_table[lot].price;
  Act(host, ACTION_SET_TRADE_ITEM, me, owner, me, TRADE_ITEM_LOT, lot);
  // Integer arithmetic: a price of 150 makes an offer of 225.
  Act(host, ACTION_SET_TRADE_ITEM, me, me, owner, TRADE_ITEM_CASH, price * 3 / 2);
  if (offers_deals && G().rules.immunity_deals)
    Act(host, ACTION_SET_TRADE_ITEM, me, me, owner, TRADE_ITEM_IMMUNITY, 2, lot_bit_table[lot]);
  if (offers_deals && G().rules.future_rent_deals) {
    for (int q = 0; q < 40; ++q) {
      if (G().lots[q].owner == me && q != lot) {
        Act(host, ACTION_SET_TRADE_ITEM, me, me, owner, TRADE_ITEM_FUTURE_RENT, 1, lot_bit_table[q]);
        break;
      }
    }
  }
  // Posted last, so that the items are in the trade before it is submitted.
  Act(host, ACTION_SUBMIT_TRADE, me, 0, 1);
}

// Weighs lots at list price plus cash on both sides. Immunity and future rent count for nothing,
// though EditTrade may offer them.
void PolicyScript::ReviewTrade(RulesHost& host, std::uint8_t me) {
  if (G().seats[me].trade_answered || RulesHost::Queued(ACTION_ANSWER_TRADE, me)) return;
  std::int64_t gives = 0;
  std::int64_t receives = 0;
  for (int q = 0; q < 40; ++q) {
    const LotState& lot = G().lots[q];
    if (lot.owner == me && lot.receiver != SEAT_NONE) gives += lot_info_table[q].price;
    if (lot.owner < GAME_MAX_SEATS && lot.receiver == me) receives += lot_info_table[q].price;
  }
  for (int s = 0; s < GAME_MAX_SEATS; ++s) {
    receives += G().seats[s].trade_cash[me];
    gives += G().seats[me].trade_cash[s];
  }
  // Giving a lot of 200 for 300 in cash compares 30000 with 200 times the percentage, so it is
  // accepted up to and including 150 percent. An exchange worth nothing on both sides is accepted
  // as well.
  const bool accept = receives * 100 >= gives * accept_percent;
  Act(host, ACTION_ANSWER_TRADE, me, accept ? 1 : 0, accept ? 1 : 0);
}

PumpedGame::PumpedGame(std::uint32_t seed, int seats, const HouseRules& rules,
                       const std::function<std::shared_ptr<SeatScript>(int seat)>& make, bool start_game) {
  home_ = std::make_unique<TempFolder>();
  saved_home_ = plat::HomeFolder();
  plat::SetHomeFolder(home_->path());
  // Whole games would log two lines a turn: only warnings and errors show.
  saved_log_level_ = plat::GetLogLevel();
  plat::SetLogLevel(std::min(saved_log_level_, plat::LogLevel::Warning));
  host_ = std::make_unique<RulesHost>(seed);
  // These flags and the roster are globals and may hold seats from an earlier game.
  for (int s = 0; s < GAME_MAX_SEATS; ++s) seat_is_local[s] = local_human_seats[s] = computer_seats[s] = 0;
  while (roster_count > 0) GAME_RemoveRosterName(roster_names[0]);
  mirror_set_up = 0;
  ResetShell();
  busy_count = 0;
  // No spoken line would ever end and release the pump here: these games
  // are played without the host's and tokens' voices. The scene runs a
  // frame a step without animations, so each move's presentation ends in it.
  option_host_lines = option_token_voices = 0;
  option_animations = 0;
  pumped_host = host_.get();
  pumped_clock_ms = now_ms_ = 1000000;
  last_host_tick = now_ms_;
  // Both sources are replaced before RULE_StartClock, so the rules' clock starts on pumped time.
  rule_tick_source = PumpedClock;
  game_pump_clock = PumpedClock;
  RULE_StartClock();
  game_delivery_observer = ObserveDelivery;
  for (int s = 0; s < seats; ++s) host_->SetScript(s, make(s));
  // Without a start the scripts and clocks are in place, but no seat has been filled.
  if (!start_game) return;
  for (int s = 0; s < seats; ++s) {
    const std::u16string name = u"Seat " + std::u16string(1, static_cast<char16_t>(u'A' + s));
    GAME_AddRosterPlayer(name.c_str(), s, s, SEAT_KIND_HUMAN, 0);
    GameMessage m = GAME_MakeMessage(ACTION_SET_SEAT, SEAT_UNSEATED, SEAT_HOST, SEAT_ALL, 0, s, s);
    GAME_SetMessageText(&m, name.c_str());
    NET_QueueMessage(&m);
  }
  // The seat messages are pumped through before the game is asked to start, so that the rules know
  // the players by then.
  Run([] { return NET_QueueCount() == 0; }, 1000);
  host_->Post(ACTION_START_GAME, SEAT_HOST);
  GameMessage proposal = GAME_MakeMessage(ACTION_SET_RULES, 0, SEAT_HOST, 0, 0, 1, 1);
  OPTS_AttachRulesBlob(&rules, &proposal);
  NET_QueueMessage(&proposal);
}

PumpedGame::~PumpedGame() {
  option_host_lines = option_token_voices = option_animations = 1;
  // The observer and the pointer go before the host is destroyed; a delivery in between would
  // otherwise reach a dead object.
  game_delivery_observer = nullptr;
  pumped_host = nullptr;
  host_.reset();
  rule_tick_source = plat::GetTickCount;
  game_pump_clock = plat::GetTickCount;
  while (roster_count > 0) GAME_RemoveRosterName(roster_names[0]);
  for (int s = 0; s < GAME_MAX_SEATS; ++s) seat_is_local[s] = local_human_seats[s] = computer_seats[s] = 0;
  plat::SetHomeFolder(saved_home_);
  plat::SetLogLevel(saved_log_level_);
}

// Tests the condition after each step, so at least one step runs even if it already holds. False
// means max_steps ran out first.
bool PumpedGame::Run(const std::function<bool()>& done, int max_steps) {
  for (int step = 0; step < max_steps; ++step) {
    now_ms_ += step_ms;
    pumped_clock_ms = now_ms_;
    timers_clock = static_cast<std::uint32_t>(now_ms_ / 16);  // the engine's ticks follow the pumped clock
    const std::uint64_t before = host_->messages_handled;
    GAME_PumpStep(now_ms_);
    UDSCENE_Update();
    // A step that handled no message gets its check here, since the count did not move.
    if (before == host_->messages_handled) host_->CheckAfterMessage();
    if (done()) return true;
  }
  return false;
}

// The empty queue matters too: the final messages must have been delivered before the game counts
// as over.
bool PumpedGame::GameOver() { return RULE_TopPending().type == PENDING_GAME_OVER && NET_QueueCount() == 0; }

// The remainders by 3, by 2 and of the halved seed make twelve seeds in a row cover every
// combination of the three settings. Seed 5 gives 2 lots per seat, free parking 1 and order roll
// 0.
HouseRules QuickGameRules(std::uint32_t seed) {
  HouseRules rules = TestRules();
  rules.start_cash = 1000;
  rules.lots_per_seat = static_cast<std::uint8_t>(seed % 3);
  rules.free_parking = static_cast<std::int32_t>(seed % 2);
  rules.order_roll = static_cast<std::int32_t>((seed / 2) % 2);
  rules.immunity_deals = 1;
  rules.future_rent_deals = 1;
  rules.auction_pace = 2;
  rules.time_limit = 3600;
  return rules;
}

std::shared_ptr<SeatScript> MakePolicy(std::uint32_t seed, int seat) {
  auto p = std::make_shared<PolicyScript>();
  // The same seed and seat give the same policy. Seed 1 and seat 2 make v 33: a bid percentage of
  // 110, a reserve of 100, a trade every second turn and acceptance at 110 percent.
  const std::uint32_t v = seed * 7 + static_cast<std::uint32_t>(seat) * 13;
  p->jail = static_cast<PlayerScript::JailPolicy>(v % 3);
  p->income_tax_choice = static_cast<int>(v % 2);
  p->bid_percent = 50 + static_cast<int>(v % 5) * 20;
  p->reserve = 50 + static_cast<std::int32_t>(v % 4) * 50;
  p->raise_in_session = (v / 3) % 2 == 1;
  p->trade_every = 1 + static_cast<int>(v % 4);
  p->demands_auctions = (v / 5) % 2 == 1;
  p->offers_deals = (v / 7) % 2 == 0;
  p->accept_percent = 110 + static_cast<int>(v % 3) * 20;
  return p;
}

}  // namespace rules_test
