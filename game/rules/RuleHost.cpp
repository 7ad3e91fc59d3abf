/*
 * Keeps the host's clock and answers the requests that surround play rather than make moves.
 * RULE_HostTick turns milliseconds into game_clock seconds first, because idle strikes, the time
 * limit and the save and acknowledge waits are all measured in them. The top pending entry decides
 * what a tick or a request may do, and pending[0] is that entry's place in the host state. A save
 * spans several calls: RULE_RequestSave pushes an entry with a mask of the computer seats,
 * RULE_ReceiveSeatBlob clears their bits, and the tick gives up if they take too long. Most
 * handlers check the phase or the sender before they change state, then notify the seats and let
 * RULE_Resolve carry on.
 */
#include "game/rules/RuleHost.h"

#include <cstring>

#include "game/core/CustomBoard.h"
#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/rules/RuleBuy.h"
#include "game/rules/RuleMoney.h"
#include "game/rules/RuleNewGame.h"
#include "game/rules/RulePending.h"
#include "game/rules/RuleSaveGame.h"
#include "game/rules/RuleSeats.h"
#include "game/rules/RuleTurn.h"
#include "game/rules/RuleState.h"
#include "game/rules/Rules.h"
#include "platform/riff.h"
#include "platform/timer.h"

std::uint32_t (*rule_tick_source)() = plat::GetTickCount;
std::uint32_t game_clock_tick = 0;

namespace {

constexpr std::uint32_t kLongestGapMs = 300000;
// This wait and the next are compared with >, so they run out when the clock has moved 101 and 60
// whole seconds.
constexpr std::uint32_t kSaveWaitSeconds = 100;
constexpr std::uint32_t kAcknowledgeWaitSeconds = 59;
// Strikes 3, 4 and 5 bring a warning; the sixth, being above 5, hands the seat over.
constexpr int kStrikesWarnedFrom = 3;
constexpr int kStrikesBeforeHandOver = 5;
constexpr int TEXT_SAVE_REFUSED_UNDO = 49;
constexpr int TEXT_SAVE_FAILED = 50;
constexpr int TEXT_LOAD_FAILED = 51;
constexpr int TEXT_DEBUG_ACTION = 63;
constexpr int TEXT_RULES_NOT_SENT = 66;
constexpr int TEXT_IDLE = 73;
constexpr int TEXT_PAUSED = 76;
constexpr int TEXT_RESUMED = 77;
constexpr int TEXT_CHAT_TOO_FAST = 558;
// A game stuck inside a turn this long past its time limit ends there.
constexpr std::uint32_t kStuckPastLimitSeconds = 60;
// Chat lines a seat's machine has passed on in a burst, and then a second.
constexpr std::uint32_t kChatBurst = 8;
constexpr std::uint32_t kChatLinesPerSecond = 2;
RULE_Rate chat_rates[GAME_MAX_SEATS];
// Set by the first dropped line and cleared by the next one that passes, so one run of dropped
// lines brings one notice.
bool chat_held[GAME_MAX_SEATS] = {};

std::uint8_t Bit(int seat) { return static_cast<std::uint8_t>(1u << seat); }

// A copy of the message's block, or null.
MemBlock CopyBlob(const GameMessage* m, std::uint32_t* size) {
  std::size_t n = 0;
  const std::uint8_t* bytes = GAME_MessageBlobBytes(m, &n);
  *size = 0;
  if (!bytes || n == 0) return nullptr;
  MemBlock copy = GAME_BlockAlloc(n);
  void* to = GAME_BlockLock(copy);
  if (!to) {
    GAME_BlockFree(copy);
    return nullptr;
  }
  std::memcpy(to, bytes, n);
  GAME_BlockUnlock(copy);
  *size = static_cast<std::uint32_t>(n);
  return copy;
}

// The id by which other machines know the sender (voice streams are keyed on it).
std::int32_t NetworkId(const PeerAddress& address) {
  // An empty address gives 0, and a kind that is neither DirectPlay nor TCP gives -1.
  if (address.IsEmpty()) return 0;
  if (address.kind == PEER_DIRECTPLAY) return address.id;
  if (address.kind == PEER_TCP) return static_cast<std::int32_t>(plat::GetLE32(address.socket_address + 4));
  return -1;
}

// Moves whole seconds into game_clock and leaves the remainder for the next tick. A gap of 2750 ms
// adds 2 seconds and moves game_clock_tick on by 2000, so the other 750 ms count later. Setting
// game_clock_tick to now here would lose that fraction on each tick and make the clock run slow.
void AdvanceClock() {
  GameState& g = RULE_Host();
  const std::uint32_t now = rule_tick_source();
  // Unsigned subtraction gives the right gap even when the millisecond counter has wrapped past
  // zero.
  const std::uint32_t gap = now - game_clock_tick;
  if (gap <= kLongestGapMs) {
    const std::uint32_t seconds = gap / 1000;
    g.game_clock += seconds;
    game_clock_tick += seconds * 1000;
  } else {
    // A gap above five minutes adds nothing to the clock. A source that steps backwards lands here
    // too, since the unsigned difference is then huge.
    game_clock_tick = now;
  }
}

// Gives a seat a strike for each idle_seconds it lets pass while a decision is due from it. With
// idle_seconds 30, the third strike reports 90 seconds idle and (6 - 3) * 30 = 90 left; the fifth
// reports 150 and 30. Strikes do not go down here when the seat acts; this function clears them at
// the hand-over alone.
void CountIdleStrikes() {
  GameState& g = RULE_Host();
  const std::uint32_t idle = g.rules.idle_seconds;
  if (idle == 0) return;
  const std::int32_t type = RULE_TopPending().type;
  // In these phases the mask stays 0, so the loop below refreshes the stamps of all seats instead
  // of counting strikes.
  const bool counted = type != PENDING_LOBBY && type != PENDING_AGREE_RULES && type != PENDING_ORDER_ROLL &&
                       type != PENDING_GAME_OVER && type != PENDING_SAVE && type != PENDING_PAUSED;
  const std::uint8_t due = counted ? RULE_SeatsDueMask() : 0;
  for (int s = 0; s < RULE_SeatCount(); ++s) {
    SeatRecord& seat = g.seats[s];
    // Time spent waiting for others (or paused) is no seat's idleness.
    if (!(due & Bit(s))) {
      seat.last_activity = g.game_clock;
      continue;
    }
    if (g.game_clock - seat.last_activity < idle) continue;
    seat.idle_strikes = static_cast<std::uint8_t>(seat.idle_strikes + 1);
    // The next strike is measured from here; without this the following tick would add another at
    // once.
    seat.last_activity = g.game_clock;
    if (seat.idle_strikes > kStrikesBeforeHandOver) {
      // Cleared before the drop is posted, because the message is handled later and further ticks
      // may come first.
      seat.idle_strikes = 0;
      NET_Post(SEAT_HOST, SEAT_HOST, ActionDropSeat{.seat = s});
    } else if (seat.idle_strikes >= kStrikesWarnedFrom) {
      const auto strikes = static_cast<std::int32_t>(seat.idle_strikes);
      RULE_Notify(NotifyText{.text = TEXT_IDLE,
                             .value1 = strikes * static_cast<std::int32_t>(idle),
                             .value2 = s,
                             .value3 = (kStrikesBeforeHandOver + 1 - strikes) * static_cast<std::int32_t>(idle)});
    }
  }
}

// Looks through the whole stack, not just its top, since a snapshot may belong to an entry that
// others cover. The depth is capped at GAME_PENDING so the index stays inside the array.
bool SnapshotHeld() {
  const int depth = RULE_Host().pending_depth < GAME_PENDING ? RULE_Host().pending_depth : GAME_PENDING;
  for (int k = 0; k < depth; ++k)
    if (host_snapshot_stack[k].snapshot_valid) return true;
  return false;
}

// An auction can lie under another entry, such as a pause, so testing the top type would miss it.
bool AuctionOnStack() {
  const GameState& g = RULE_Host();
  const int depth = g.pending_depth < GAME_PENDING ? g.pending_depth : GAME_PENDING;
  for (int k = 0; k < depth; ++k)
    if (g.pending[k].type == PENDING_AUCTION || g.pending[k].type == PENDING_BUILDING_AUCTION_OFFER) return true;
  return false;
}

// Whether the top decision is one of a game under way, which the time
// limit ends however long it is held.
bool PlayingState(std::int32_t type) {
  return type != PENDING_LOBBY && type != PENDING_AGREE_RULES && type != PENDING_GAME_OVER && type != PENDING_SAVE &&
         type != PENDING_PAUSED;
}

// Broadcasts come from the machines of the game's seats alone; what a relay
// costs the receivers counts against the sender's budget.
void Relay(const GameMessage* m, int code) {
  if (!RULE_SenderHoldsASeat(m)) return;
  NET_ChargeRelay(m->sender, m->blob_size, SEAT_ALL);
  // The struct copy still refers to the incoming message's bytes. The blob gets a block of its
  // own, and the offset and data pointer are reset because the bytes now start at the beginning of
  // that block.
  GameMessage copy = *m;
  copy.code = code;
  copy.from = SEAT_HOST;
  copy.to = SEAT_ALL;
  copy.sender = PeerAddress{};
  copy.blob = CopyBlob(m, &copy.blob_size);
  copy.blob_offset = 0;
  copy.blob_data = nullptr;
  NET_QueueMessage(&copy);
}

}  // namespace

// Leaves game_clock as it is and drops the milliseconds that passed before the call.
void RULE_StartClock() { game_clock_tick = rule_tick_source(); }

// Bit s stands for seat s, and seats no longer playing are left out. CountIdleStrikes uses the
// result to decide whose time is running.
std::uint8_t RULE_SeatsDueMask() {
  const GameState& g = RULE_Host();
  const PendingState top = RULE_TopPending();
  auto playing = [](int seat) -> std::uint8_t { return RULE_SeatPlays(seat) ? Bit(seat) : 0; };
  if (RULE_IsTurnDecision(top.type) || top.type == PENDING_TURN_END) return playing(RULE_CurrentSeat());
  switch (top.type) {
    case PENDING_DEBT:
    case PENDING_RAISE_CASH:
    case PENDING_HOTEL_BREAKUP:
    case PENDING_PLACE_BUILDING:
      return playing(top.seat);
    // In these two phases the decision lies with the entry's second seat, not its first.
    case PENDING_RECEIVED_MORTGAGES:
    case PENDING_TRADE_EDIT:
      return playing(top.second_seat);
    // Seats that have not answered are due. With argument 0 that means all of them, otherwise
    // those that give or receive something in the trade.
    case PENDING_TRADE_REVIEW: {
      std::uint8_t mask = 0;
      for (int s = 0; s < RULE_SeatCount(); ++s)
        if (!g.seats[s].trade_answered && (top.argument == 0 || RULE_SeatHasTradeItems(static_cast<std::uint8_t>(s))))
          mask |= playing(s);
      return mask;
    }
    // Here the seat field is a bit mask of the seats still to acknowledge, not a seat number.
    case PENDING_ACKNOWLEDGE:
      return static_cast<std::uint8_t>(top.seat & RULE_PlayingSeatsMask());
    // Auctions, the lobby and pauses end here among others: no single seat is waited for, so none
    // grows idle.
    default:
      return 0;
  }
}

void RULE_HostTick(const GameMessage* m) {
  // Only the host's own pump makes the tick.
  if (!m || m->from != SEAT_HOST) return;
  GameState& g = RULE_Host();
  AdvanceClock();
  // The full state goes to all seats as soon as new peers are marked, before this tick can change
  // the game further.
  if (NET_MarkPeersAnnounced()) RULE_SendFullState(SEAT_ALL, 0);
  CountIdleStrikes();
  const PendingState top = RULE_TopPending();
  // The time limit ends a game held inside a turn too (a seat's machine that
  // never answers, a decision nobody makes).
  if (g.rules.time_limit != 0 && g.game_clock >= g.rules.time_limit + kStuckPastLimitSeconds &&
      PlayingState(top.type)) {
    RULE_EndGame();
    // top is a copy taken before the game ended, so the switch must not act on it.
    return;
  }
  switch (top.type) {
    case PENDING_TURN_START:
      // Posting just when the queue is empty keeps ticks from piling up start messages ahead of
      // the first one's handling.
      if (NET_QueueCount() == 0) NET_Post(ACTION_START_TURN, SEAT_HOST, SEAT_HOST);
      break;
    case PENDING_TRADE_CLOSE:
      if (NET_QueueCount() == 0) RULE_Resolve();
      break;
    case PENDING_AUCTION:
    case PENDING_BUILDING_AUCTION_OFFER:
      // The time limit ends a game in an auction too, which bids could
      // otherwise hold open past it.
      if (g.rules.time_limit != 0 && g.game_clock >= g.rules.time_limit) {
        RULE_EndGame();
        break;
      }
      RULE_AuctionTick();
      break;
    case PENDING_SAVE:
      // For a save the argument holds the game clock at the time of the request, stored there by
      // RULE_RequestSave.
      if (g.game_clock - static_cast<std::uint32_t>(top.argument) > kSaveWaitSeconds) {
        RULE_Notify(NotifyText{.text = TEXT_SAVE_FAILED, .value1 = 0, .value2 = top.second_seat});
        // Frees the blobs of the seats that did answer, then pops the save entry so that the
        // interrupted decision comes back.
        RULE_FreeSeatBlobs();
        RULE_PopPendingAndResolve();
      }
      break;
    case PENDING_ACKNOWLEDGE:
      if (g.game_clock - static_cast<std::uint32_t>(top.argument) > kAcknowledgeWaitSeconds) {
        // Seats that have not acknowledged are struck off in the stack itself, since top is a
        // copy, and resolving then finds nobody left to wait for.
        g.pending[0].seat = 0;
        RULE_Resolve();
      }
      break;
    default:
      break;
  }
}

// Starts a save unless the phase, an open trade, an auction anywhere on the stack or a held
// snapshot forbids it. The new entry keeps the requester as second seat for the failure text and
// the clock for the time-out.
void RULE_RequestSave(const GameMessage* m) {
  if (!m) return;
  const std::int32_t type = RULE_TopPending().type;
  if (type == PENDING_SAVE || type == PENDING_TURN_START || type == PENDING_MOVE || type == PENDING_ACKNOWLEDGE ||
      RULE_Host().trade_open || AuctionOnStack()) {
    RULE_RejectWrongState(m);
    return;
  }
  if (!RULE_SenderIsSeat(m)) {
    RULE_RejectSender(m);
    return;
  }
  if (SnapshotHeld()) {
    RULE_Notify(NotifyActionResult{.action = m->code, .accepted = 0, .seat = m->from});
    RULE_Notify(NotifyText{.text = TEXT_SAVE_REFUSED_UNDO, .value1 = 0, .value2 = m->from});
    return;
  }
  RULE_FreeSeatBlobs();
  // The seats that must send a blob. With computers in seats 1 and 3 the mask is 2 + 8 = 10; with
  // none it is 0 and the resolve below has nobody to wait for.
  std::uint8_t computers = 0;
  for (int s = 0; s < RULE_SeatCount(); ++s)
    if (RULE_Host().seats[s].kind != SEAT_KIND_HUMAN) computers |= Bit(s);
  RULE_PushPending(PENDING_SAVE, computers, m->from, static_cast<std::int32_t>(RULE_Host().game_clock));
  RULE_Resolve();
}

void RULE_ReceiveSeatBlob(const GameMessage* m) {
  if (!m) return;
  const PendingState top = RULE_TopPending();
  if (top.type != PENDING_SAVE) {
    RULE_RejectWrongState(m);
    return;
  }
  if (!RULE_SenderIsSeat(m) || RULE_Host().seats[m->from].kind == SEAT_KIND_HUMAN) {
    RULE_RejectSender(m);
    return;
  }
  const std::uint8_t seat = m->from;
  // The bit goes before the blob is checked, so a malformed or missing blob counts as an answer
  // and the save goes on without that seat's data.
  RULE_Host().pending[0].seat = static_cast<std::uint8_t>(top.seat & ~Bit(seat));
  // A seat that sends twice replaces its first blob, and the earlier block is freed here.
  GAME_BlockFree(host_seat_blobs[seat]);
  host_seat_blobs[seat] = nullptr;
  std::size_t n = 0;
  const std::uint8_t* bytes = GAME_MessageBlobBytes(m, &n);
  // The blob starts with a four-byte tag and a four-byte length, so at least 8 bytes must be there
  // before either is read.
  if (bytes && n > 7) {
    // Held in 64 bits so that size + 8 cannot wrap. With n = 20 a length of 12 is accepted and 13
    // refused; bytes beyond the stated length are not copied.
    const std::uint64_t size = plat::GetLE32(bytes + 4);
    if (plat::GetLE32(bytes) == SAVE_SEAT_BLOB_TAG && size <= SAVE_SEAT_BLOB_MAX && size + 8 <= n) {
      MemBlock blob = GAME_BlockAlloc(static_cast<std::size_t>(size) + 8);
      if (void* to = GAME_BlockLock(blob)) {
        std::memcpy(to, bytes, static_cast<std::size_t>(size) + 8);
        GAME_BlockUnlock(blob);
        host_seat_blobs[seat] = blob;
      } else {
        GAME_BlockFree(blob);
      }
    }
  }
  if (RULE_Host().pending[0].seat == 0) RULE_Resolve();
}

// Reads the save twice: first into a trial state, so that a bad file leaves the running game
// untouched, then into the host state together with the seats' blobs.
void RULE_LoadGame(const GameMessage* m) {
  if (!m) return;
  const auto action = GAME_Read<ActionLoadGame>(*m);
  // A game under way is replaced only from the host machine's seats.
  if (RULE_Host().seat_count > 0 && (!RULE_SenderIsSeat(m) || !RULE_SenderIsHostMachine(m))) {
    RULE_RejectSender(m);
    return;
  }
  std::size_t size = 0;
  const std::uint8_t* bytes = GAME_MessageBlobBytes(m, &size);
  static GameState trial;
  if (!RULE_ReadSavedGame(bytes, size, &trial, nullptr)) {
    RULE_Notify(NotifyActionResult{.action = m->code, .accepted = 0, .seat = m->from});
    NET_Post(SEAT_HOST, m->from < GAME_MAX_SEATS ? m->from : SEAT_ALL,
             NotifyText{.text = TEXT_LOAD_FAILED, .value1 = 0, .value2 = m->from});
    return;
  }
  RULE_FreeSeatBlobs();
  // Snapshots belong to the game being replaced; left valid, one could put that game back over the
  // loaded one.
  for (GameState& snapshot : host_snapshot_stack) snapshot.snapshot_valid = 0;
  GameState& g = RULE_Host();
  if (!RULE_ReadSavedGame(bytes, size, &g, host_seat_blobs)) {
    RULE_Notify(NotifyActionResult{.action = m->code, .accepted = 0, .seat = m->from});
    // The host state may be half filled by now and the old game is gone, so the game is reset.
    RULE_ResetGame(nullptr);
    return;
  }
  // The activity stamps were not saved: every seat starts fresh.
  for (SeatRecord& seat : g.seats) seat.last_activity = g.game_clock;
  ack_requested = 0;
  trade_outcome = 2;
  RULE_AcceptAction(m);
  RULE_Notify(NotifySeatCount{.seats = 0, .keep_screen = action.keep_screen});
  // The seat addresses of the former game do not apply to the loaded seats, so all are emptied.
  for (std::uint8_t s = 0; s < GAME_MAX_SEATS; ++s) NET_SetSeatAddress(s, PeerAddress{});
  RULE_MarkSeatsUnclaimed();
  host_left_seats = 0;
  int computer = -1;
  bool human = false;
  for (int s = 0; s < RULE_SeatCount(); ++s) {
    const SeatRecord& seat = g.seats[s];
    NET_Post(SEAT_HOST, SEAT_ALL, NotifySeatName{s}, seat.name);
    // A square beyond SQUARE_JAIL marks a seat that is out of the game, which counts neither as
    // human nor as computer here.
    if (seat.square > SQUARE_JAIL) continue;
    if (seat.kind != SEAT_KIND_HUMAN) {
      computer = s;
    } else {
      human = true;
    }
  }
  // If no human is still playing, the last computer seat found becomes human. With seat 0 human
  // but out and computers in 1 and 2, seat 2 changes; with nobody playing it is seat 0.
  if (!human && RULE_SeatCount() > 0) g.seats[computer >= 0 ? computer : 0].kind = SEAT_KIND_HUMAN;
  // The board of the host machine's slot, which the other machines take from the rules.
  if (action.has_board && RULE_SenderIsHostMachine(m))
    host_board = GAME_CheckBoardChoice(action.board, GAME_ReadBoardFolder(*m));
  // Sent after the seat kinds and the board are settled, so that the other machines receive the
  // final values.
  RULE_SendFullState(SEAT_ALL, BOARD_SNAPSHOT_LOADED);
  RULE_FreeSeatBlobs();
  RULE_LoadLotNames(g.rules);
}

void RULE_SendRules(const GameMessage* m) {
  if (!m) return;
  if (!RULE_SenderIsSeat(m)) {
    RULE_RejectSender(m);
    return;
  }
  GameMessage rules = GAME_MakeMessage(NOTIFY_RULES_BLOB, SEAT_HOST, m->from);
  if (OPTS_AttachRulesBlob(&RULE_Host().rules, &rules)) {
    NET_QueueMessage(&rules);
  } else {
    NET_Post(SEAT_HOST, m->from, NotifyText{.text = TEXT_RULES_NOT_SENT, .value1 = 0, .value2 = m->from});
  }
}

void RULE_RelayToSeat(const GameMessage* m) {
  if (!m) return;
  const auto action = GAME_Read<ActionChat>(*m);  // a voice has no phrase: zero
  // SEAT_ALL is the highest target let through, which also keeps the later casts to eight bits
  // from changing the value.
  if (action.target < 0 || action.target > SEAT_ALL) return;
  // Chat comes from a seat of the game, voice from a machine that plays one;
  // the rest is dropped unanswered (an answer would echo a flood to all).
  const bool seated = RULE_SenderIsHostMachine(m) ||
                      (m->code == ACTION_VOICE ? RULE_SenderHoldsASeat(m) : RULE_SenderIsSeat(m));
  if (!seated) return;
  // A seat's chat lines beyond its rate are dropped, the seat told once.
  if (m->code == ACTION_CHAT && !RULE_SenderIsHostMachine(m)) {
    const bool passed = chat_rates[m->from].Take(rule_tick_source(), kChatBurst, kChatLinesPerSecond);
    if (!passed) {
      if (!chat_held[m->from]) NET_Post(SEAT_HOST, m->from, NotifyText{.text = TEXT_CHAT_TOO_FAST, .value2 = m->from});
      chat_held[m->from] = true;
      return;
    }
    chat_held[m->from] = false;
  }
  // Charged after the rate check, so a dropped line costs the sender's budget nothing.
  NET_ChargeRelay(m->sender, m->blob_size, static_cast<std::uint8_t>(action.target));
  // The relay comes from SEAT_HOST, so the original seat and its network id travel in the values.
  GameMessage relay = GAME_Make(
      m->code == ACTION_VOICE ? NOTIFY_VOICE : NOTIFY_CHAT, SEAT_HOST, static_cast<std::uint8_t>(action.target),
      RelayValues{
          .target = action.target, .sender = m->from, .phrase = action.phrase, .sender_net_id = NetworkId(m->sender)});
  relay.blob = CopyBlob(m, &relay.blob_size);
  NET_QueueMessage(&relay);
}

void RULE_RelayToAll126(const GameMessage* m) {
  if (m) Relay(m, NOTIFY_BROADCAST_1);
}

void RULE_RelayToAll130(const GameMessage* m) {
  if (m) Relay(m, NOTIFY_BROADCAST_2);
}

// A request for the state the game is already in is accepted and changes nothing. Starting a pause
// is refused during a move or at turn end.
void RULE_TogglePause(const GameMessage* m) {
  if (!m) return;
  const auto action = GAME_Read<ActionPause>(*m);
  if (!RULE_SenderIsSeat(m)) {
    RULE_RejectSender(m);
    return;
  }
  const std::int32_t type = RULE_TopPending().type;
  const bool paused = type == PENDING_PAUSED;
  if (action.pause == 1 && !paused && (type == PENDING_MOVE || type == PENDING_TURN_END)) {
    RULE_RejectWrongState(m);
    return;
  }
  RULE_AcceptAction(m);
  if (action.pause == 1 && !paused) {
    RULE_Notify(NotifyText{.text = TEXT_PAUSED, .value1 = m->from});
    // The pause lies on top of the interrupted decision, so popping it later brings that decision
    // back unchanged.
    RULE_PushPending(PENDING_PAUSED, 0, 0, 0);
  } else if (action.pause == 0 && paused) {
    RULE_Notify(NotifyText{.text = TEXT_RESUMED, .value1 = m->from});
    RULE_PopPending();
  }
  RULE_Resolve();
}

// Does nothing unless the debug rule is on, the seat exists and the amount is not negative.
void RULE_CheatSetCash(const GameMessage* m) {
  if (!m) return;
  const auto action = GAME_Read<ActionDebugSetCash>(*m);
  if (!RULE_Host().rules.debug_actions || !RULE_IsSeat(action.seat) || action.cash < 0) return;
  SeatRecord& seat = RULE_Host().seats[action.seat];
  // Taken in 64 bits because a seat's cash can be negative. The notice carries the size without
  // its sign: going from 1500 to 200 reports 1300.
  const std::int64_t change = static_cast<std::int64_t>(action.cash) - seat.cash;
  seat.cash = action.cash;
  RULE_NotifyCash(static_cast<std::uint8_t>(action.seat), static_cast<std::int32_t>(change < 0 ? -change : change));
  RULE_Notify(NotifyText{.text = TEXT_DEBUG_ACTION, .value1 = 0, .value2 = m->from});
}

// Naming the seat that already owns the lot takes it away, so the same action twice gives and then
// frees it. Mortgage and buildings stay as they are.
void RULE_CheatSetOwner(const GameMessage* m) {
  if (!m) return;
  const auto action = GAME_Read<ActionDebugSetOwner>(*m);
  if (!RULE_Host().rules.debug_actions || !RULE_IsSeat(action.seat) || action.lot < 0 || action.lot >= GAME_SQUARES)
    return;
  // Squares of this kind and above are not changed.
  if (lot_info_table[action.lot].kind >= SQUARE_DECK2_CARD) return;
  LotState& lot = RULE_Host().lots[action.lot];
  const std::uint8_t old_owner = lot.owner;
  const std::uint8_t owner = old_owner == action.seat ? SEAT_NONE : static_cast<std::uint8_t>(action.seat);
  RULE_Notify(NotifyLotOwner{.lot = action.lot, .owner = owner, .old_owner = old_owner});
  lot.owner = owner;
  // Clears any trade receiver, so the lot is not still offered on behalf of its former owner.
  lot.receiver = SEAT_NONE;
  RULE_Notify(NotifyText{.text = TEXT_DEBUG_ACTION, .value1 = 0, .value2 = m->from});
}
