// Computer seats: their control blocks, the pacing of their actions, the
// holding of building, selling and mortgaging until the host opens the
// seat's raise-cash session, their unprompted plans, and the handling of
// every notification delivered on this machine.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/ai/AI.h"
#include "game/ai/AITrade.h"
#include "game/ai/AISeries.h"
#include "game/core/AILink.h"
#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Presentation.h"
#include "game/core/Net.h"
#include "game/core/Random.h"
#include "platform/timer.h"
#include "game/core/Seats.h"

// Plays the computer seats from the notifications the host sends. A prompt passes through Answers
// to a handler, which picks an action and hands it to AI_QueueAction. The action is posted at
// once, or waits in the paced slot, or waits in the deferred slot until the seat's raise-cash
// session opens. AI_Tick counts the delays down and plans unprompted actions for idle seats. Each
// queued action raises the seat's outstanding count and its result lowers it; while the count is
// above zero, prompts are kept aside and no plans are made, so every path must keep that count
// balanced.
AIControlBlock ai_control[GAME_MAX_SEATS];

std::int32_t ai_auction_open = 0;
std::int32_t ai_auction_bid = 0;
std::int32_t ai_auction_bidder = SEAT_HOST;
std::int32_t ai_auction_lot = 0;
std::int32_t ai_bid_outstanding = 0;
std::int32_t ai_buy_prompt_seat = SEAT_NONE;
std::int32_t ai_buy_prompt_lot = 0;
std::int32_t ai_roll_prompt_seat = SEAT_NONE;
std::uint32_t ai_roll_prompt_time = 0;
// When a trade or raise-cash session last closed. AI_PlanTurn stays quiet for kQuietMs after it; 0
// means the wait is over as soon as the clock itself has passed that span.
std::uint32_t ai_quiet_since = 0;
std::int32_t ai_raise_cash_seat = SEAT_NONE;
std::int32_t ai_received_lots_busy = 0;
std::int32_t ai_shortage_offer_open = 0;
std::int32_t ai_placing_building = 0;
std::int32_t ai_trade_stage = 0;
// The author is the seat whose proposal stands, the editor the seat now changing it. They move
// apart when another seat takes over the editing and meet again when the trade goes to review.
std::int32_t ai_trade_author = SEAT_NONE;
std::int32_t ai_trade_editor = SEAT_NONE;
std::int32_t ai_trade_open_seen = 0;
std::int32_t ai_review_seen = 0;
std::int32_t ai_turn_counts[GAME_MAX_SEATS] = {};

namespace {

constexpr std::uint32_t kQuietMs = 10000;
// Compared with GAME_Random, whose draws are scaled by 32767 elsewhere here: 1092 of 32768 is
// about one chance in 30.
constexpr int kRemarkChance = 1092;

AI_ClockFunction ai_clock = nullptr;

// Queues the seat's reminder. One whose result will come back is counted
// like any action, so that result does not release something else in flight.
void SendReminder(AIControlBlock& c) {
  // The stored reminder is emptied before it is sent, so a later result cannot send it a second
  // time.
  GameMessage reminder = c.reminder;
  c.reminder = GameMessage{};
  if (reminder.code > 0 && reminder.code < GAME_FIRST_NOTIFY) {
    // ACTION_RESOLVE is left out of the count, just as AI_SendResolve posts it without counting.
    if (NET_QueueMessage(&reminder) && reminder.code != ACTION_RESOLVE) ++c.outstanding;
  } else {
    NET_FreeMessageBlob(&reminder);
  }
}

// The notification being handled, null outside AI_HandleNotification. Answers copies it when it
// must pass a prompt over.
const GameMessage* current_message = nullptr;
void HandleNotification(const GameMessage* m);

// A prompt is answered for a computer seat of this machine with nothing in
// flight; one passed over is kept, in case the host never answers what is.
bool Answers(int seat) {
  if (!AI_IsComputerSeat(seat)) return false;
  AIControlBlock& c = ai_control[seat];
  if (c.outstanding == 0) {
    c.passed_prompt.code = 0;
    return true;
  }
  // Only the latest prompt is kept. The copy drops its blob pointers because the blob belongs to
  // the message being handled and may not outlive it.
  if (current_message) {
    c.passed_prompt = *current_message;
    c.passed_prompt.blob = nullptr;
    c.passed_prompt.blob_data = nullptr;
  }
  return false;
}

void FreeSlot(PacedAction& slot) {
  if (slot.blob) GAME_BlockFree(slot.blob);
  slot.blob = nullptr;
}

// The blobs are released first, because assigning a fresh block would lose the only handles to
// them.
void ClearBlock(AIControlBlock& c) {
  FreeSlot(c.paced);
  FreeSlot(c.deferred);
  NET_FreeMessageBlob(&c.reminder);
  c = AIControlBlock{};
}

// Posts the slot's action; the slot's blob goes with it either way.
int PostSlot(PacedAction& slot) {
  MemBlock blob = slot.blob;
  // The handle is dropped before posting, so a later FreeSlot cannot free a blob that has already
  // been given away. The other values stay, which lets a failed post be tried again from the same
  // slot.
  slot.blob = nullptr;
  const void* text = slot.has_text ? slot.text : nullptr;
  const std::int32_t values[5] = {slot.i0, slot.i1, slot.i2, slot.i3, 0};
  return NET_PostValues(slot.type, slot.from, slot.to, values, text, static_cast<std::uint32_t>(slot.text_length),
                        blob);
}

// Takes over the blob and copies the text, so the caller's text need not outlive the call. A
// positive length means raw bytes, cut to the size of the slot; text with a length of zero or less
// is read as a wide string up to its terminator.
void FillSlot(PacedAction& slot, int type, std::uint8_t seat, std::uint8_t to, std::int32_t i0, std::int32_t i1,
              std::int32_t i2, std::int32_t i3, const void* text, std::int32_t length, MemBlock blob,
              std::int32_t delay) {
  FreeSlot(slot);
  slot.type = type;
  slot.from = seat;
  slot.to = to;
  slot.i0 = i0;
  slot.i1 = i1;
  slot.i2 = i2;
  slot.i3 = i3;
  std::memset(slot.text, 0, sizeof slot.text);
  slot.has_text = text != nullptr;
  slot.text_length = 0;
  if (text) {
    if (length > 0) {
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), sizeof slot.text);
      std::memcpy(slot.text, text, n);
      slot.text_length = static_cast<std::int32_t>(n);
    } else {
      // A wide string: its characters and terminator as little-endian bytes.
      const auto* wide = static_cast<const char16_t*>(text);
      std::size_t chars = 0;
      for (; chars < GAME_MESSAGE_TEXT_CHARS && wide[chars]; ++chars) {
        slot.text[2 * chars] = static_cast<std::uint8_t>(wide[chars] & 0xFF);
        slot.text[2 * chars + 1] = static_cast<std::uint8_t>(wide[chars] >> 8);
      }
      // The 2 is for the terminator, already zero from the memset: a string of two characters
      // gives 4 + 2 = 6 bytes.
      slot.text_length = static_cast<std::int32_t>(2 * chars + 2);
    }
  }
  slot.blob = blob;
  slot.delay = delay;
}

// Tells which actions need a raise-cash session of the seat. A build during an auction and a
// mortgage toggle while received lots are being settled go without one.
bool IsMortgageClass(int type) {
  return (type == ACTION_BUILD && !ai_auction_open) || type == ACTION_SELL_BUILDING ||
         (type == ACTION_TOGGLE_MORTGAGE && !ai_received_lots_busy);
}

void Defer(int type, std::uint8_t seat, std::uint8_t to, std::int32_t i0, std::int32_t i1, std::int32_t i2,
           std::int32_t i3, const void* text, std::int32_t length, MemBlock blob, std::int32_t delay) {
  AIControlBlock& c = ai_control[seat];
  // A new deferred action replaces the one still held. The old one gives back its count here
  // because the caller adds one for the new: 1 goes to 0 and back to 1.
  if (c.deferred_held && c.outstanding > 0) --c.outstanding;
  c.deferred_held = 1;
  FillSlot(c.deferred, type, seat, to, i0, i1, i2, i3, text, length, blob, delay);
}

int MirrorSeats() { return AI_SeatCount(mirror_game_state); }

// The person here has the in-game menu open and nobody at another machine
// plays: the computer players wait, as in a paused game (auction bids go on,
// the host's auction clock running).
bool MenuPausesTheGame() {
  if ((person_busy & PERSON_IN_MENU) == 0) return false;
  // A human seat that still plays but is not local sits at another machine, and one such seat is
  // enough to keep the game running.
  for (int s = 0; s < MirrorSeats(); ++s)
    if (mirror_game_state.seats[s].kind == SEAT_KIND_HUMAN && AI_SeatPlays(mirror_game_state, s) &&
        local_human_seats[s] == 0)
      return false;
  return true;
}

void RecordBuyPrompt(const GameMessage* m) {
  const auto prompt = GAME_Read<NotifyPromptBuy>(*m);
  ai_buy_prompt_seat = GAME_IsSeat(prompt.seat) ? prompt.seat : SEAT_NONE;
  ai_buy_prompt_lot = AI_IsOwnable(prompt.square) ? prompt.square : 0;
}

}  // namespace

void AI_SetClock(AI_ClockFunction clock) { ai_clock = clock; }

// Callers subtract these times as unsigned 32-bit values, so an elapsed time stays right even when
// the counter wraps around to zero.
std::uint32_t AI_Now() { return ai_clock ? ai_clock() : plat::GetTickCount(); }

// The range test comes first and guards the array index, so SEAT_NONE, SEAT_HOST or a raw value
// from a message may be passed in.
bool AI_IsComputerSeat(int seat) { return GAME_IsSeat(seat) && computer_seats[seat] != 0; }

void AI_InstallLink() {
  ai_link.handle_notification = AI_HandleNotification;
  ai_link.load_strategy_file = AI_LoadStrategyFile;
  ai_link.reset = AI_Reset;
}

// Forgets the prompts, the auction and the session, but not the control blocks: actions in flight
// stay counted until their results come or AI_Tick gives them up.
void AI_ResetTurnState() {
  ai_bid_outstanding = 0;
  ai_auction_open = 0;
  ai_buy_prompt_seat = SEAT_NONE;
  ai_roll_prompt_seat = SEAT_NONE;
  ai_roll_prompt_time = 0;
  ai_counter_pending = 0;
  ai_trade_author = SEAT_NONE;
  ai_trade_editor = SEAT_NONE;
  ai_raise_cash_seat = SEAT_NONE;
  AI_ForgetWaitingOffer();
}

// The strategies, the default one included, are emptied before the strategy file is loaded, so
// nothing from the last game mixes with it. The result of that load is what the caller gets.
int AI_Reset() {
  for (AIStrategy& block : ai_strategies) block = AIStrategy{};
  for (AIControlBlock& c : ai_control) ClearBlock(c);
  AI_OnTradeClosed();
  AI_ClearTradeTracking();
  AI_ResetStalemate();
  AI_ArmTestOffer();
  ai_placing_building = 0;
  ai_shortage_offer_open = 0;
  ai_received_lots_busy = 0;
  ai_quiet_since = 0;
  std::fill(std::begin(ai_turn_counts), std::end(ai_turn_counts), 0);
  AI_ResetTurnState();
  AI_SeriesStartUp();
  ai_default_strategy = AIStrategy{};
  const int loaded = AI_LoadStrategyFile(SEAT_HOST, 0, 3);
  ai_trade_stage = 0;
  return loaded;
}

bool AI_IsActionPaced(const GameState& state, int type, int seat) {
  if (!GAME_IsSeat(seat) || !mirror_game_state.rules.ai_pacing || ai_strategies[seat].minimum_pause == 0) return false;
  // Opening and closing a session is never paced, because a deferred action already serves its own
  // delay and then waits for the session.
  if (type == ACTION_RAISE_CASH || type == ACTION_END_RAISE_CASH) return false;
  // The seat on turn and the seat holding the session are paced; other seats only while a trade is
  // open.
  if (seat == state.current_seat || seat == ai_raise_cash_seat) return true;
  return state.trade_open != 0;
}

std::int32_t AI_GetActionPause(int type, int seat) {
  if (!GAME_IsSeat(seat)) return 0;
  const AIStrategy& st = ai_strategies[seat];
  if (type == ACTION_ANSWER_TRADE) return st.trade_pause;
  const float r = static_cast<float>(GAME_Random()) / 32767.0f;
  const float range = static_cast<float>(st.maximum_pause - st.minimum_pause + 1);
  // The +1 in the range lets the maximum come up. With pauses from 10 to 20 the range is 11: r = 0
  // gives 10, and r = 0.5 gives floor(5.5) + 10 = 15. The unit is one AI_Tick.
  return static_cast<std::int32_t>(std::floor(range * r)) + st.minimum_pause;
}

int AI_QueueAction(int type, std::uint8_t seat, std::uint8_t to, std::int32_t i0, std::int32_t i1, std::int32_t i2,
                   std::int32_t i3, const void* text, std::int32_t length, MemBlock blob) {
  const bool is_seat = GAME_IsSeat(seat);
  if (is_seat && AI_IsActionPaced(mirror_game_state, type, seat)) {
    AIControlBlock& c = ai_control[seat];
    // There is one paced slot per seat, so an action still waiting there is posted early to make
    // room, which also keeps the two in order.
    if (c.paced.delay != 0) {
      c.paced.delay = 0;
      const int type_before = c.paced.type;
      if (!PostSlot(c.paced)) {
        // The older action could not be posted, so no result will come for it: its count is taken
        // back and a lost bid no longer blocks bidding. The new action is dropped too, and its
        // blob is freed here because this function owns it by now.
        if (type_before == ACTION_BID && AI_IsComputerSeat(seat)) ai_bid_outstanding = 0;
        if (c.outstanding > 0) --c.outstanding;
        if (blob) GAME_BlockFree(blob);
        return 0;
      }
    }
    const std::int32_t pause = AI_GetActionPause(type, seat);
    if (pause <= 0 && !IsMortgageClass(type)) {
      // A pause of nothing holds nothing: the action goes now.
      const std::int32_t values[5] = {i0, i1, i2, i3, 0};
      const int posted = NET_PostValues(type, seat, to, values, text, static_cast<std::uint32_t>(length), blob);
      if (posted) {
        ++c.outstanding;
        // Only the type is noted; the delay stays 0, which is what marks the slot as empty.
        c.paced.type = type;
      }
      return posted;
    }
    // At least one tick, since a delay of 0 in the paced slot would read as empty and the action
    // would never be posted.
    const std::int32_t delay = std::max<std::int32_t>(pause, 1);
    if (IsMortgageClass(type)) Defer(type, seat, to, i0, i1, i2, i3, text, length, blob, delay);
    else FillSlot(c.paced, type, seat, to, i0, i1, i2, i3, text, length, blob, delay);
    // A held action counts from now on, not from when it is posted. That keeps the seat busy for
    // Answers and AI_PlanTurn, and it is why AI_Tick posts the slot without counting again.
    ++c.outstanding;
    return 1;
  }
  // Goes straight out when no session is needed, when the sender is not a seat, or when the seat's
  // own session is already open.
  if (!IsMortgageClass(type) || !is_seat || seat == ai_raise_cash_seat) {
    const std::int32_t values[5] = {i0, i1, i2, i3, 0};
    const int posted = NET_PostValues(type, seat, to, values, text, static_cast<std::uint32_t>(length), blob);
    if (posted && is_seat) {
      ++ai_control[seat].outstanding;
      ai_control[seat].paced.type = type;
      if (type == ACTION_RAISE_CASH) ai_control[seat].session_asked = 1;
    }
    return posted;
  }
  AIControlBlock& c = ai_control[seat];
  // With other actions in flight the session is not asked for yet; AI_Tick does so once the held
  // action is the only one counted.
  const bool first = c.outstanding == 0;
  Defer(type, seat, to, i0, i1, i2, i3, text, length, blob, 0);
  ++c.outstanding;
  // This inner call ends at once, because ACTION_RAISE_CASH is neither paced nor of the mortgage
  // class. The count is then 2, and the host's answer to the request brings it back to 1, the
  // value the session code looks for.
  if (first) AI_QueueAction(ACTION_RAISE_CASH, seat, SEAT_HOST);
  return 1;
}

bool AI_HasPendingDebt(const GameState& state, int seat) {
  // The depth is capped at the array size, so a larger value in the state cannot lead the loop
  // past the end.
  const int depth = std::min<int>(state.pending_depth, GAME_PENDING);
  for (int k = 0; k < depth; ++k)
    if (state.pending[k].type == PENDING_DEBT && state.pending[k].seat == seat) return true;
  return false;
}

void AI_Tick() {
  // Bidding and the series come before the menu test because they go on while the menu is open.
  // The result also keeps idle seats from planning during this tick.
  const bool auction = AI_AuctionBid(mirror_game_state);
  AI_SeriesTick();
  if (MenuPausesTheGame()) return;
  const std::uint32_t now = AI_Now();
  for (int s = 0; s < MirrorSeats(); ++s) {
    if (!AI_IsComputerSeat(s)) continue;
    AIControlBlock& c = ai_control[s];
    // Each seat takes one branch per tick: a paced action first, then a deferred one, then the
    // watch for lost results, and planning only when nothing is counted.
    if (c.paced.delay != 0) {
      // A failed post sets the delay back to 1, so it is tried again on the next tick.
      if (--c.paced.delay == 0 && !PostSlot(c.paced)) c.paced.delay = 1;
    } else if (c.deferred_held) {
      if (c.deferred.delay != 0) --c.deferred.delay;
      if (c.deferred.delay == 0) {
        if (s == ai_raise_cash_seat) {
          if (PostSlot(c.deferred)) c.deferred_held = 0;
          else c.deferred.delay = 1;
        } else if (ai_raise_cash_seat == SEAT_NONE && c.outstanding == 1) {
          // A count of 1 is the held action itself, so nothing else is in flight. The request
          // raises it to 2, which stops the next tick from asking again.
          AI_QueueAction(ACTION_RAISE_CASH, static_cast<std::uint8_t>(s), SEAT_HOST);
        }
      }
    } else if (c.outstanding > 0) {
      // Counted in flight with nothing waiting here: when the host answers
      // none of it, the count is given up and the prompt passed over meanwhile
      // is answered after all.
      if (++c.stale_ticks >= AI_STALE_TICKS) {
        c.stale_ticks = 0;
        c.outstanding = 0;
        // The prompt is copied and cleared before it is replayed, because handling it may store a
        // new one in the same place. The count is already 0, so Answers lets it through.
        GameMessage prompt = c.passed_prompt;
        c.passed_prompt.code = 0;
        if (prompt.code != 0) AI_HandleNotification(&prompt);
      }
    } else if (!auction && !AI_HasPendingDebt(mirror_game_state, s)) {
      AI_PlanTurn(mirror_game_state, s);
    }
    // The impatience remark hook does nothing; its timing is kept.
    if (ai_roll_prompt_seat != SEAT_NONE && AI_SeatPlays(mirror_game_state, s)) {
      // A negative patience is raised to 0 first; cast to unsigned it would become an enormous
      // wait.
      const std::uint32_t patience = static_cast<std::uint32_t>(std::max(0, ai_strategies[s].patience_ms));
      if (now - ai_roll_prompt_time > patience && now - c.last_remark_time > patience && GAME_Random() < kRemarkChance)
        c.last_remark_time = now;
    }
  }
}

// Takes at most one step per call, trying trades first, then building, then unmortgaging. True
// means something was started, and the caller must then hold back its roll or end of turn.
bool AI_PlanTurn(const GameState& state, int seat) {
  if (!GAME_IsSeat(seat)) return false;
  const AIControlBlock& c = ai_control[seat];
  if (c.outstanding != 0 || state.trade_open || ai_trade_stage != 0 || c.in_debt) return false;
  if (state.seats[seat].square >= SQUARE_OUT || ai_auction_open || ai_placing_building) return false;
  if ((ai_raise_cash_seat != SEAT_NONE && ai_raise_cash_seat != seat) || ai_shortage_offer_open) return false;
  if (state.rules.ai_pacing && AI_Now() - ai_quiet_since < kQuietMs) return false;
  // A waiting offer goes at a seat's roll prompt, a moment the host opens trades at.
  if (ai_waiting_offer_seat == seat && ai_roll_prompt_seat != SEAT_NONE && AI_PostWaitingOffer(state, seat))
    return true;
  if (AI_MakeTestOffer(state, seat)) return true;
  if (AI_WantsToTrade(state, seat, 0) && AI_ProposeTrade(state, seat, 0, SEAT_NONE)) return true;
  const int houses = AI_CanBuyHouses(state, seat);
  // A 2 ends the plan with nothing done, not even unmortgaging. A 1 tries to build and goes on to
  // unmortgaging if that does nothing.
  if (houses == 2) return false;
  if (houses == 1 && AI_BuyHouses(state, seat, 0)) return true;
  if (AI_WantsUnmortgage(state, seat)) {
    // Works on a copy, so whatever the call changes in its state does not reach the state passed
    // in.
    GameState scratch = state;
    const std::int32_t done = AI_Unmortgage(scratch, seat, false, false);
    return done != 0;
  }
  return false;
}

void AI_SendRoll(int seat) { AI_QueueAction(ACTION_ROLL, static_cast<std::uint8_t>(seat), SEAT_HOST); }
void AI_SendEndTurn(int seat) { AI_QueueAction(ACTION_END_TURN, static_cast<std::uint8_t>(seat), SEAT_HOST); }
// Posted directly, neither paced nor counted, unlike the roll and the end of turn above.
void AI_SendResolve(int seat) { NET_Post(ACTION_RESOLVE, static_cast<std::uint8_t>(seat), SEAT_HOST); }

void AI_OnPromptRaiseCash(int seat) {
  // Called both when a session opens and when it closes; a value that is not a seat means closed.
  ai_raise_cash_seat = GAME_IsSeat(seat) ? seat : SEAT_NONE;
  if (!GAME_IsSeat(seat)) {
    // The session closed: what waited for its close goes now.
    for (AIControlBlock& c : ai_control) {
      if (!c.session_asked) continue;
      c.session_asked = 0;
      if (c.reminder.code != 0) SendReminder(c);
    }
    for (int s = 0; s < MirrorSeats(); ++s) {
      const AIControlBlock& c = ai_control[s];
      if (AI_IsComputerSeat(s) && AI_SeatPlays(mirror_game_state, s) && c.deferred_held && c.outstanding == 1 &&
          c.deferred.delay == 0) {
        AI_QueueAction(ACTION_RAISE_CASH, static_cast<std::uint8_t>(s), SEAT_HOST);
        // Only one seat asks per close. The others get their chance at a later close or from
        // AI_Tick.
        break;
      }
    }
    return;
  }
  if (!AI_IsComputerSeat(seat)) return;
  AIControlBlock& c = ai_control[seat];
  if (c.deferred_held) {
    if (c.deferred.delay == 0) {
      if (PostSlot(c.deferred)) c.deferred_held = 0;
      else c.deferred.delay = 1;
    }
    // A held action with delay left is posted by AI_Tick, which sees that the session is now this
    // seat's. Either way the session stays open for it.
    return;
  }
  // With nothing held, the open session is used for one more purchase or for unmortgaging. When
  // neither starts anything, the session is ended below.
  if (c.outstanding == 0 && !ai_auction_open && !c.in_debt) {
    const int houses = AI_CanBuyHouses(mirror_game_state, seat);
    if (houses == 1 && AI_BuyHouses(mirror_game_state, seat, 0)) return;
    if (houses == 0 && AI_WantsUnmortgage(mirror_game_state, seat) &&
        AI_Unmortgage(mirror_game_state, seat, false, false) != 0)
      return;
  }
  AI_QueueAction(ACTION_END_RAISE_CASH, static_cast<std::uint8_t>(seat), SEAT_HOST);
}

void AI_OnActionResult(const GameMessage* m) {
  const auto result = GAME_Read<NotifyActionResult>(*m);
  const int code = result.action;
  const bool ok = result.accepted != 0;
  const int seat = result.seat;
  if (seat < 0 || seat > 5) return;
  // These two come before the computer-seat test because the prompts behind them are recorded for
  // people's seats as well.
  if (code == ACTION_ROLL) ai_roll_prompt_seat = SEAT_NONE;
  if (code == ACTION_BUILD) ai_placing_building = 0;
  if (!AI_IsComputerSeat(seat)) return;
  AIControlBlock& c = ai_control[seat];
  // This result reports a settled payment rather than a queued action, so it clears the debt and
  // leaves the count alone.
  if (code == NOTIFY_PROMPT_PAY) {
    c.in_debt = 0;
    c.debt_amount = 0;
    return;
  }
  c.stale_ticks = 0;
  if (c.outstanding > 0) --c.outstanding;
  // A refused session will never close, so a reminder must not go on waiting for that.
  if (code == ACTION_RAISE_CASH && !ok) c.session_asked = 0;
  if (code == ACTION_SUBMIT_TRADE) {
    ai_trade_stage = 0;
    ai_countering = 0;
  }
  if (code == ACTION_OPEN_TRADE) {
    // A counter's new trade is on the table (or was refused): the review may be answered again.
    if (ai_trade_stage == 1) ai_trade_stage = ok ? 3 : 0;
    AI_OnOpenTradeResult(seat, ok);
    AI_OnTestOfferOpened(seat, ok);
    if (seat == ai_counter_seat) ai_counter_pending = 0;
    // A trade for a debt that the host refused: the debt is prompted again.
    if (!ok && c.in_debt) AI_SendResolve(seat);
  }
  if (code == ACTION_ANSWER_TRADE && seat == ai_counter_seat) ai_counter_pending = 0;
  // ACTION_RESOLVE goes out at once. Other reminders wait while a session is asked for or open,
  // and AI_OnPromptRaiseCash sends them at its close.
  if (c.reminder.code != 0 && (c.reminder.code == ACTION_RESOLVE || !c.session_asked)) SendReminder(c);
  if (code == ACTION_BID) ai_bid_outstanding = 0;
  if ((code == ACTION_BUILD && !ai_auction_open) || code == ACTION_SELL_BUILDING || code == ACTION_TOGGLE_MORTGAGE)
    if (ai_raise_cash_seat != SEAT_NONE) AI_SendResolve(ai_raise_cash_seat);
  // Without a session the held action cannot go, so it is dropped with its count. From 2, the
  // refusal itself took one above and this takes the other, leaving 0 and a seat free to answer
  // prompts.
  if (code == ACTION_RAISE_CASH && !ok && c.deferred_held) {
    c.deferred_held = 0;
    FreeSlot(c.deferred);
    c.deferred.delay = 0;
    if (c.outstanding > 0) --c.outstanding;
  }
}

void AI_OnPromptRoll(int seat) {
  // A waiting offer goes first: the trade's close asks for the roll again.
  if (ai_waiting_offer_seat == seat && AI_PostWaitingOffer(mirror_game_state, seat)) return;
  if (!AI_PlanTurn(mirror_game_state, seat)) AI_SendRoll(seat);
}

void AI_OnPromptEndTurn(int seat) {
  const bool waiting_offer_sent = ai_waiting_offer_seat == seat && AI_PostWaitingOffer(mirror_game_state, seat);
  if (waiting_offer_sent || AI_PlanTurn(mirror_game_state, seat)) {
    // The end of turn is kept as a reminder and follows the result of what was just started.
    // AI_OnPromptRoll keeps none, as its roll is asked for again.
    ai_control[seat].reminder = GAME_Make(static_cast<std::uint8_t>(seat), SEAT_HOST, ActionEndTurn{.echo = seat});
    return;
  }
  AI_SendEndTurn(seat);
}

// Runs once per turn start of any seat, so all the spans here are counted in single turns, not in
// rounds.
void AI_UpdateAttitudes() {
  for (int s = 0; s < MirrorSeats(); ++s) {
    if (!AI_IsComputerSeat(s)) continue;
    AIStrategy& st = ai_strategies[s];
    AIControlBlock& c = ai_control[s];
    if (++c.forget_turns >= st.turns_before_forgetting) {
      AI_AgeTradeMemory(s);
      c.forget_turns = 0;
    }
    for (std::int32_t& t : st.trade_slot_timers)
      if (t > 0) --t;
    for (std::int32_t& t : c.offer_pause_turns)
      if (t > 0) --t;
    // Moves one step toward neutral each time: with neutral 50 and a step of 2, an attitude of 60
    // becomes 58 and one of 40 becomes 42.
    for (float& a : st.player_attitude)
      a = a > st.attitude_neutral ? a - st.attitude_change_per_tick : a + st.attitude_change_per_tick;
  }
}

void AI_SendStrategySnapshots(std::uint32_t mask) {
  for (int s = 0; s < MirrorSeats(); ++s) {
    // Bit s of the mask stands for seat s, so a mask of 5 asks for seats 0 and 2.
    if (!(mask & (1u << s)) || !AI_IsComputerSeat(s)) continue;
    MemBlock block = GAME_BlockAlloc(AI_SEAT_BLOB_BYTES);
    if (!block) return;
    auto* bytes = static_cast<std::uint8_t*>(GAME_BlockLock(block));
    if (!bytes) {
      GAME_BlockFree(block);
      return;
    }
    AI_WriteSeatBlob(ai_strategies[s], bytes);
    GAME_BlockUnlock(block);
    NET_Post(ACTION_SEAT_SAVE_DATA, static_cast<std::uint8_t>(s), SEAT_HOST, nullptr, 0, block);
  }
}

void AI_LoadStrategySnapshot(const GameMessage* m) {
  const auto notice = GAME_Read<SeatValues>(*m);
  const int seat = notice.seat;
  if (!GAME_IsSeat(seat) || !AI_IsComputerSeat(seat)) return;
  std::size_t size = 0;
  const std::uint8_t* bytes = GAME_MessageBlobBytes(m, &size);
  AIStrategy loaded;
  // Reads into a local strategy first, so a blob that cannot be read leaves the seat's current one
  // untouched.
  if (!AI_ReadSeatBlob(bytes, size, &loaded)) return;
  // Values that cannot be played with keep the strategy file's.
  AI_ValidateStrategy(&loaded, ai_strategies[seat]);
  ai_strategies[seat] = loaded;
}

void AI_HandleNotification(const GameMessage* m) {
  if (!m || m->code < 2 || m->code > 127) return;
  // Calls can nest: a tick is itself a notification, and AI_Tick may replay a passed prompt from
  // inside it. The outer message is restored so that later seats in that tick do not store the
  // wrong one.
  const GameMessage* outer = current_message;
  current_message = m;
  HandleNotification(m);
  current_message = outer;
}

namespace {

void HandleNotification(const GameMessage* m) {
  const int seat = GAME_Read<SeatValues>(*m).seat;  // the first value of most notifications
  const bool seat_ok = GAME_IsSeat(seat);
  switch (m->code) {
    case ACTION_TICK:
      AI_Tick();
      break;
    case NOTIFY_TEXT: {
      const auto notice = GAME_Read<NotifyText>(*m);
      // The host names the seat that accepted or ended the trade in i2.
      if (notice.text == 42 || notice.text == 43) AI_ObserveTrade(ai_trade_author, notice.value2, notice.text == 42);
      if (notice.text == 44) ai_trade_author = ai_trade_editor;
      break;
    }
    case NOTIFY_BOARD_SNAPSHOT:
      AI_ResetTurnState();
      break;
    case NOTIFY_SEAT_COUNT:
      AI_SeriesOnSeatCount(m);
      break;
    case NOTIFY_RULES:
      AI_OnRules(m);
      break;
    case NOTIFY_PROMPT_END_TURN:
      // Answers must come after the seat test and only for real prompts, since it stores the
      // message when the seat is busy.
      if (seat_ok && Answers(seat)) AI_OnPromptEndTurn(seat);
      break;
    case NOTIFY_TURN_START:
      AI_CountUnchangedTurns(mirror_game_state);
      if (!mirror_game_state.rules.ai_pacing) AI_Tick();
      AI_UpdateAttitudes();
      if (seat_ok) ++ai_turn_counts[seat];
      break;
    case NOTIFY_PROMPT_JAIL: {
      const auto notice = GAME_Read<NotifyPromptJail>(*m);
      if (seat_ok && Answers(seat))
        AI_OnPromptJail(seat, notice.may_roll != 0, notice.can_pay_fine != 0, notice.holds_card != 0);
      break;
    }
    case NOTIFY_PROMPT_ROLL: {
      const auto notice = GAME_Read<NotifyPromptRoll>(*m);
      if (seat_ok && Answers(seat)) AI_OnPromptRoll(seat);
      // The time restarts only when the prompted seat changes, so a repeated prompt to the same
      // seat does not renew the patience span.
      if (notice.seat != ai_roll_prompt_seat) {
        ai_roll_prompt_time = AI_Now();
        ai_roll_prompt_seat = seat_ok ? seat : SEAT_NONE;
      }
      break;
    }
    case NOTIFY_MOVE_DIRECT: {
      const auto notice = GAME_Read<MoveValues>(*m);
      // A seat that leaves the game loses its held actions, reminder and counts, so nothing of it
      // is posted later.
      if (notice.destination == SQUARE_OUT && AI_IsComputerSeat(notice.seat)) ClearBlock(ai_control[notice.seat]);
      break;
    }
    case NOTIFY_PROMPT_PAY: {
      const auto notice = GAME_Read<NotifyPromptPay>(*m);
      // A debt ends the quiet span, so the last trade or session close no longer delays planning.
      ai_quiet_since = 0;
      // A debt on top of the host's stack: a raise-cash session below it takes no actions
      // now, so mortgages wait for a session of their own.
      ai_raise_cash_seat = SEAT_NONE;
      if (seat_ok && Answers(seat)) AI_OnPromptPay(seat, notice.payee, notice.amount);
      break;
    }
    case NOTIFY_LOT_OWNER: {
      const auto notice = GAME_Read<NotifyLotOwner>(*m);
      // The lot has a new owner, so the offer to buy it is over.
      if (ai_buy_prompt_seat != SEAT_NONE && notice.lot == ai_buy_prompt_lot) ai_buy_prompt_seat = SEAT_NONE;
      break;
    }
    case NOTIFY_PROMPT_CARD:
      // Skips Answers, so the card is drawn even while another action of the seat is in flight.
      if (AI_IsComputerSeat(seat)) AI_QueueAction(ACTION_DRAW_CARD, static_cast<std::uint8_t>(seat), SEAT_HOST);
      break;
    case NOTIFY_PROMPT_BUY: {
      const auto notice = GAME_Read<NotifyPromptBuy>(*m);
      if (seat_ok && Answers(seat) && AI_IsOwnable(notice.square)) AI_OnPromptBuy(seat, notice.square, notice.price);
      RecordBuyPrompt(m);
      break;
    }
    case NOTIFY_AUCTION_BID: {
      const auto notice = GAME_Read<NotifyAuctionBid>(*m);
      ai_auction_open = 1;
      ai_auction_bid = notice.bid;
      ai_auction_bidder = GAME_IsSeat(notice.high_bidder) ? notice.high_bidder : SEAT_HOST;
      // A lot outside 0 to 41 becomes 0, which keeps later lookups by this value in range.
      ai_auction_lot = notice.lot >= 0 && notice.lot <= 41 ? notice.lot : 0;
      ai_auction_bidders = notice.bidders_mask;
      break;
    }
    case NOTIFY_AUCTION_STEP: {
      const auto notice = GAME_Read<NotifyAuctionStep>(*m);
      if (notice.step > 2) ai_auction_open = 0;
      ai_shortage_offer_open = 0;
      break;
    }
    case NOTIFY_BUILDING_SHORTAGE: {
      const auto notice = GAME_Read<NotifyBuildingShortage>(*m);
      if (notice.step == 3) {
        ai_shortage_offer_open = 0;
      } else {
        // The host answers the builder's purchase with this offer instead of a result.
        if (!ai_shortage_offer_open && AI_IsComputerSeat(notice.seat) && ai_control[notice.seat].outstanding > 0)
          --ai_control[notice.seat].outstanding;
        ai_shortage_offer_open = 1;
        AI_OnBuildingShortage(static_cast<std::uint32_t>(notice.mask), notice.left, notice.seat);
      }
      break;
    }
    case NOTIFY_PROMPT_RECEIVED_LOTS: {
      const auto notice = GAME_Read<NotifyPromptReceivedLots>(*m);
      if (seat_ok && Answers(seat)) AI_OnPromptReceivedLots(seat, notice.lot_mask);
      break;
    }
    case NOTIFY_PROMPT_INCOME_TAX:
      if (seat_ok && Answers(seat)) AI_OnPromptIncomeTax(seat);
      break;
    case NOTIFY_TRADE_OPEN:
      AI_ClearTradeTracking();
      if (!ai_trade_open_seen && seat_ok) {
        ai_trade_author = ai_trade_editor = seat;
        ai_trade_open_seen = 1;
      }
      break;
    case NOTIFY_TRADE_CLOSED:
      ai_quiet_since = AI_Now();
      AI_OnTradeClosed();
      break;
    case NOTIFY_TRADE_ITEM: {
      const auto notice = GAME_Read<TradeItemValues>(*m);
      AI_OnTradeItem(notice.kind, notice.value, notice.giver, notice.receiver, notice.lot_mask);
      break;
    }
    case NOTIFY_TRADE_EDITOR:
      // A counter-proposal counts as the new editor's rejection of the last proposal.
      if (ai_review_seen && seat_ok) AI_ObserveTrade(ai_trade_editor, seat, false);
      ai_review_seen = 0;
      if (seat_ok && seat != ai_trade_editor) {
        ai_trade_author = ai_trade_editor;
        ai_trade_editor = seat;
      }
      if (seat_ok) AI_OnTradeEditor(seat);
      break;
    case NOTIFY_TRADE_REVIEW: {
      const auto notice = GAME_Read<NotifyTradeReview>(*m);
      ai_trade_author = ai_trade_editor;
      ai_review_seen = 1;
      AI_OnTradeReview(static_cast<std::uint32_t>(notice.deciding_mask));
      break;
    }
    case NOTIFY_ACTION_RESULT:
      AI_OnActionResult(m);
      break;
    case NOTIFY_SEAT_SAVE_DATA:
      AI_LoadStrategySnapshot(m);
      break;
    case NOTIFY_SAVING: {
      const auto notice = GAME_Read<NotifySaving>(*m);
      AI_SendStrategySnapshots(static_cast<std::uint32_t>(notice.computers_left));
      break;
    }
    case NOTIFY_PROMPT_RAISE_CASH: {
      const auto notice = GAME_Read<NotifyPromptRaiseCash>(*m);
      // The quiet span starts when a session closes, not when one opens.
      if (notice.seat == SEAT_NONE) ai_quiet_since = AI_Now();
      AI_OnPromptRaiseCash(notice.seat);
      break;
    }
    case NOTIFY_PROMPT_BREAK_UP:
      // A break-up counts as the seat's own session, so the sale that follows is let through
      // without asking for another.
      ai_raise_cash_seat = seat_ok ? seat : SEAT_NONE;
      if (seat_ok && Answers(seat)) AI_SellHouse(mirror_game_state, seat, ai_control[seat].last_building_lot, false);
      break;
    case NOTIFY_PROMPT_PLACE_BUILDING: {
      const auto notice = GAME_Read<NotifyPromptPlaceBuilding>(*m);
      // Set for any seat's placement and cleared by the result of the build; until then
      // AI_PlanTurn starts nothing.
      ai_placing_building = 1;
      if (seat_ok && Answers(seat)) AI_PlaceWonBuilding(mirror_game_state, seat, notice.lot_mask);
      break;
    }
    case NOTIFY_GAME_OVER:
      AI_SeriesOnGameOver(m);
      break;
    default:
      break;
  }
}

}  // namespace
