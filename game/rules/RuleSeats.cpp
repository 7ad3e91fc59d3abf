/*
 * Applies the messages that decide who holds each seat and under which rules to the host's state,
 * and announces the results. A game passes from the lobby, where seats are added and removed,
 * through RULE_StartGame and rounds of RULE_ProposeRules to the turns opened by RULE_StartTurn.
 * Handlers test the sender and the pending entry they need before touching the state, and normally
 * finish a completed change with RULE_Resolve. Seat records, network addresses, the two bit masks
 * and take_backs share one seat numbering, so HandOverSeat and RULE_SeatToComputer update them
 * together when a seat changes machine.
 */
#include "game/rules/RuleSeats.h"

#include <algorithm>
#include <cstring>

#include "game/core/GameNotify.h"
#include "game/core/Lang.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/rules/RuleMoney.h"
#include "game/rules/RuleNewGame.h"
#include "game/rules/RulePending.h"
#include "game/rules/Rules.h"
#include "game/rules/RuleState.h"
#include "platform/bytes.h"
#include "platform/riff.h"
#include "platform/wstr.h"

MemBlock host_seat_blobs[GAME_MAX_SEATS] = {};
std::uint8_t host_unclaimed_seats = 0;
std::uint8_t host_left_seats = 0;

namespace {

constexpr int TEXT_SEAT_INVALID = 1;
constexpr int TEXT_SEAT_NO_ROOM = 2;
constexpr int TEXT_SEAT_LOCKED = 3;
constexpr int TEXT_TOO_FEW_SEATS = 7;
constexpr int TEXT_SEAT_TAKEN_OVER = 72;
constexpr int TEXT_SEATS_FREE = 78;
// The top of the range accepted for a requested kind, and also the level a seat gets when it
// passes to the computer without a usable one.
constexpr int SEAT_KIND_LAST = 3;  // computer level 3
constexpr int TOKEN_LAST = 10;
constexpr int COLOUR_LAST = 5;

void NotifySeatText(int text, std::int32_t i2, const char16_t* name) {
  NET_Post(SEAT_HOST, SEAT_ALL, NotifyText{.text = text, .value2 = i2}, name);
}

void NotifySeatsFree() {
  RULE_Notify(NotifyText{.text = TEXT_SEATS_FREE, .value1 = GAME_MAX_SEATS - RULE_Host().seat_count});
}

void SetName(SeatRecord& seat, const char16_t* name) {
  // The whole field is cleared first so that nothing of a longer old name stays behind the
  // terminator; RULE_BuildLobbyStatus copies the characters after it as well.
  std::memset(seat.name, 0, sizeof seat.name);
  plat::WStrCopy(seat.name, GAME_NAME_CHARS, name);
}

bool SameName(const char16_t* a, const char16_t* b) { return plat::WStrCompare(a, b) == 0; }

// The first seat other than EXCEPT with the name, or -1.
int SeatNamed(const char16_t* name, int except) {
  // The excepted seat is passed over so that a seat which keeps its own name does not clash with
  // itself.
  for (int s = 0; s < RULE_SeatCount(); ++s)
    if (s != except && SameName(RULE_Host().seats[s].name, name)) return s;
  return -1;
}

// A seat asked back by a machine that names itself by the seat's name, until
// the next roll prompt hands it over.
struct TakeBack {
  bool asked = false;
  PeerAddress sender;
  std::uint8_t kind = SEAT_KIND_HUMAN;
};
// One request per seat: a later one replaces an earlier one. An entry is cleared when the seat is
// handed over, when it passes to the computer, and whenever RULE_TakeBackLeftSeats looks at it.
TakeBack take_backs[GAME_MAX_SEATS];

// The seat goes to the machine of the message: the seat's name and kind,
// the notices.
void HandOverSeat(int index, const PeerAddress& sender, const char16_t* name, std::uint8_t kind) {
  SeatRecord& seat = RULE_Host().seats[index];
  char16_t old_name[GAME_NAME_CHARS] = {};
  // Saved before SetName overwrites it, because the closing notice tells the players whose seat
  // was taken over.
  plat::WStrCopy(old_name, GAME_NAME_CHARS, seat.name);
  SetName(seat, name);
  seat.kind = kind;
  NET_SetSeatAddress(static_cast<std::uint8_t>(index), sender);
  // With a machine behind it the seat is neither unclaimed nor left, so both bits go. A bit that
  // stayed set would let another machine take the seat without owning it.
  host_unclaimed_seats = static_cast<std::uint8_t>(host_unclaimed_seats & ~(1u << index));
  host_left_seats = static_cast<std::uint8_t>(host_left_seats & ~(1u << index));
  take_backs[index] = TakeBack{};
  RULE_NotifySeatInfo(SEAT_ALL, index);
  NotifySeatText(TEXT_SEAT_TAKEN_OVER, index, old_name);
}

// The message's blob, bounded by its block.
const std::uint8_t* BlobBytes(const GameMessage* m, std::size_t* size) { return GAME_MessageBlobBytes(m, size); }

void AddSeat(const GameMessage* m, const char16_t* name, std::size_t length) {
  const auto action = GAME_Read<ActionSetSeat>(*m);
  // A machine whose connection has already gone gets no seat: its drop,
  // handled before this, found none to free.
  if (!NET_PeerConnected(m->sender)) return;
  // Seats are added only in the lobby and only while a record is free; the index used below is the
  // current count and relies on this test.
  if (RULE_Host().seat_count >= GAME_MAX_SEATS || RULE_TopPending().type != PENDING_LOBBY) {
    NotifySeatText(TEXT_SEAT_NO_ROOM, 0, name);
    return;
  }
  // The casts to unsigned turn a negative token or colour into a very large number, so the single
  // upper bound below refuses both ends: -1 becomes 4294967295, which is above TOKEN_LAST.
  const auto token = static_cast<std::uint32_t>(action.token);
  const auto colour = static_cast<std::uint32_t>(action.colour);
  const auto kind = static_cast<std::uint8_t>(action.kind);
  // A name too long for the record is refused here, not shortened, and an empty one is refused
  // too.
  if (length < 1 || length >= GAME_NAME_CHARS || token > TOKEN_LAST || colour > COLOUR_LAST || kind > SEAT_KIND_LAST) {
    NotifySeatText(TEXT_SEAT_INVALID, 0, name);
    return;
  }
  for (int s = 0; s < RULE_SeatCount(); ++s) {
    const SeatRecord& other = RULE_Host().seats[s];
    if (other.token == static_cast<std::int32_t>(token) || other.colour == static_cast<std::int32_t>(colour) ||
        SameName(other.name, name)) {
      // The value is the clashing seat plus one: a clash with seat 0 is sent as 1, which keeps 0
      // for the bad fields refused above.
      NotifySeatText(TEXT_SEAT_INVALID, s + 1, name);
      return;
    }
  }
  const int index = RULE_SeatCount();
  SeatRecord& seat = RULE_Host().seats[index];
  seat = SeatRecord{};
  seat.token = static_cast<std::int32_t>(token);
  seat.colour = static_cast<std::int32_t>(colour);
  SetName(seat, name);
  seat.kind = kind;
  NET_SetSeatAddress(static_cast<std::uint8_t>(index), m->sender);
  // The count goes up only after the record and the address are filled in, so the notices and
  // RULE_Resolve that follow find a complete seat.
  RULE_Host().seat_count = static_cast<std::uint8_t>(index + 1);
  NotifySeatsFree();
  RULE_Resolve();
}

void RemoveSeat(int index) {
  const SeatRecord& seat = RULE_Host().seats[index];
  // Sent while the record still holds the leaving seat; the reference points into the array, whose
  // entry is overwritten or cleared below.
  NET_Post(NOTIFY_SEAT_REMOVED, SEAT_HOST, SEAT_ALL,
           SeatInfoValues{.seat = index, .token = seat.token, .colour = seat.colour, .kind = seat.kind}, seat.name);
  const int last = RULE_SeatCount() - 1;
  // Seats stay numbered without gaps: the last one moves into the hole with its address. With four
  // seats, removing seat 1 puts seat 3 in its place and leaves a count of 3, so that player's seat
  // number changes.
  if (index != last) {
    RULE_Host().seats[index] = RULE_Host().seats[last];
    PeerAddress address;
    NET_GetSeatAddress(static_cast<std::uint8_t>(last), &address);
    NET_SetSeatAddress(static_cast<std::uint8_t>(index), address);
  }
  NET_SetSeatAddress(static_cast<std::uint8_t>(last), PeerAddress{});
  RULE_Host().seats[last] = SeatRecord{};
  RULE_Host().seat_count = static_cast<std::uint8_t>(last);
  NotifySeatsFree();
  RULE_Resolve();
}

}  // namespace

void RULE_FreeSeatBlobs() {
  for (MemBlock& blob : host_seat_blobs) {
    GAME_BlockFree(blob);
    blob = nullptr;
  }
}

void RULE_NotifySeatInfo(std::uint8_t target, int seat) {
  if (seat < 0 || seat >= GAME_MAX_SEATS) return;
  const SeatRecord& s = RULE_Host().seats[seat];
  char16_t name[GAME_NAME_CHARS] = {};
  plat::WStrCopy(name, GAME_NAME_CHARS, s.name);
  NET_Post(NOTIFY_SEAT_INFO, SEAT_HOST, target,
           SeatInfoValues{.seat = seat, .token = s.token, .colour = s.colour, .kind = s.kind}, name);
}

void RULE_SendFullState(std::uint8_t target, std::uint8_t reason) {
  // A target that is no seat in the game becomes SEAT_ALL, so everyone is sent the state.
  if (target >= RULE_SeatCount()) target = SEAT_ALL;
  // The order is count, rules with board, each seat with its saved data, board snapshot, then the
  // deals in force.
  NET_Post(SEAT_HOST, target, NotifySeatCount{.seats = RULE_Host().seat_count});
  GameMessage rules;
  rules.from = SEAT_HOST;
  rules.to = target;
  GAME_WriteValues(
      &rules, NotifyRules{.last_changer = SEAT_NONE, .to_agree_mask = 0, .deal_rules = 1, .board = host_board.board});
  GAME_WriteBoardFolder(&rules, host_board.folder);
  if (OPTS_AttachRulesBlob(&RULE_Host().rules, &rules)) NET_QueueMessage(&rules);
  for (int s = 0; s < RULE_SeatCount(); ++s) {
    RULE_NotifySeatInfo(target, s);
    const MemBlock blob = host_seat_blobs[s];
    if (!blob) continue;
    const std::size_t have = GAME_BlockSize(blob);
    const auto* bytes = static_cast<const std::uint8_t*>(GAME_BlockLock(blob));
    if (bytes && have >= 8) {
      // The u32 at byte 4 counts the data after the 8-byte header. The block may be larger than
      // that, so only the used part is sent: a size field of 100 in a 256-byte block gives 108
      // bytes. The block's real size is the limit when the field claims more.
      const std::size_t size = std::min<std::size_t>(have, std::size_t{plat::GetLE32(bytes + 4)} + 8);
      // The message gets a copy because the host keeps its own blob. After posting, the copy is no
      // longer freed here; it is freed only when it could not be locked.
      MemBlock copy = GAME_BlockAlloc(size);
      if (void* to = GAME_BlockLock(copy)) {
        std::memcpy(to, bytes, size);
        GAME_BlockUnlock(copy);
        NET_Post(NOTIFY_SEAT_SAVE_DATA, SEAT_HOST, target, SeatValues{s}, nullptr, 0, copy);
      } else {
        GAME_BlockFree(copy);
      }
    }
    GAME_BlockUnlock(blob);
  }
  RULE_SendBoardSnapshot(target, reason);
  for (const DealRecord& deal : RULE_Host().deals) {
    // Unused records and deals still waiting are not announced as being in force.
    if (deal.receiver == SEAT_NONE || deal.is_pending) continue;
    NET_Post(deal.deal_kind == DEAL_IMMUNITY ? NOTIFY_IMMUNITY_DEAL : NOTIFY_RENT_DEAL, SEAT_HOST, target,
             DealValues{.receiver = deal.receiver,
                        .uses = deal.uses,
                        .square = SQUARE_OUT,
                        .grantor = deal.grantor,
                        .lot_mask = deal.lot_mask});
  }
  RULE_Resolve();
}

void RULE_ResyncSeat(const GameMessage* m) {
  if (!m) return;
  const auto action = GAME_Read<ActionResyncSeat>(*m);
  // Another machine's seat gets the state for itself; the host machine names
  // whom. From anyone else the request is dropped unanswered.
  if (!RULE_SenderIsHostMachine(m)) {
    if (RULE_SenderIsSeat(m) && RULE_SenderOwnsSeat(m, m->from)) RULE_SendFullState(m->from, 0);
    return;
  }
  // A negative or too large seat fails the unsigned test and asks for everyone.
  const auto target = static_cast<std::uint32_t>(action.seat);
  RULE_SendFullState(target < GAME_MAX_SEATS ? static_cast<std::uint8_t>(target) : SEAT_ALL, 0);
}

void RULE_TakeBackLeftSeats() {
  // Seats change hands only at a roll prompt, the same rule RULE_EditLobbySeat follows, so nobody
  // takes over in the middle of a decision.
  if (host_left_seats == 0 || RULE_TopPending().type != PENDING_ROLL) return;
  bool handed = false;
  for (int s = 0; s < RULE_SeatCount(); ++s) {
    const TakeBack asked = take_backs[s];
    // The request is used up before it is tested. If its machine has gone or the take_over rule is
    // off by now, it is dropped and the player has to ask again.
    take_backs[s] = TakeBack{};
    if (!asked.asked || (host_left_seats >> s & 1u) == 0 || !RULE_Host().rules.take_over ||
        !NET_PeerConnected(asked.sender))
      continue;
    char16_t name[GAME_NAME_CHARS] = {};
    // HandOverSeat clears the seat's name before it copies the new one in, so passing the record's
    // own array would leave the name empty.
    plat::WStrCopy(name, GAME_NAME_CHARS, RULE_Host().seats[s].name);
    HandOverSeat(s, asked.sender, name, asked.kind);
    handed = true;
  }
  if (handed) RULE_Resolve();
}

// Sets one bit for each seat in the game: four seats give (1 << 4) - 1 = 15, bits 0 to 3.
void RULE_MarkSeatsUnclaimed() { host_unclaimed_seats = static_cast<std::uint8_t>((1u << RULE_SeatCount()) - 1); }

// One message serves three requests: seat SEAT_ALL adds a seat, a seat number with a name takes or
// changes that seat, and a seat number with an empty name removes it, which works only in the
// lobby.
void RULE_EditLobbySeat(const GameMessage* m) {
  if (!m) return;
  const auto action = GAME_Read<ActionSetSeat>(*m);
  char16_t name[GAME_MESSAGE_TEXT_CHARS + 1];
  const std::size_t length = GAME_GetMessageText(*m, name, GAME_MESSAGE_TEXT_CHARS + 1);
  if (action.seat == SEAT_ALL) {
    AddSeat(m, name, length);
    return;
  }
  const auto index = static_cast<std::uint32_t>(action.seat);
  if (index >= static_cast<std::uint32_t>(RULE_SeatCount())) {
    NotifySeatText(TEXT_SEAT_LOCKED, action.seat, name);
    return;
  }
  SeatRecord& seat = RULE_Host().seats[index];
  // The name as the seat would keep it.
  char16_t wanted[GAME_NAME_CHARS] = {};
  // Cut to the record's length before any comparison, so a long name is matched against the stored
  // names in the form it would have once stored.
  plat::WStrCopy(wanted, GAME_NAME_CHARS, name);
  // A seat is changed by its own machine or the host machine; a seat left
  // unclaimed by a load is taken by the first machine that names itself, a
  // seat whose machine left by the machine that names itself by its name.
  const bool owner = RULE_SenderOwnsSeat(m, static_cast<int>(index));
  const bool unclaimed = (host_unclaimed_seats >> index & 1u) != 0 && length > 0;
  const bool left = (host_left_seats >> index & 1u) != 0 && length > 0 && SameName(seat.name, wanted);
  if (!owner && !unclaimed && !left) {
    NotifySeatText(TEXT_SEAT_LOCKED, static_cast<std::int32_t>(index), name);
    return;
  }
  if (length > 0) {
    if (!NET_PeerConnected(m->sender)) return;
    // A computer's seat can be taken only under the take_over rule, and this holds for the seat's
    // owner too.
    if (seat.kind != SEAT_KIND_HUMAN && !RULE_Host().rules.take_over) {
      NotifySeatText(TEXT_SEAT_LOCKED, static_cast<std::int32_t>(index), name);
      return;
    }
    const auto kind = static_cast<std::uint8_t>(action.kind);
    if (kind > SEAT_KIND_LAST) {
      NotifySeatText(TEXT_SEAT_INVALID, 0, name);
      return;
    }
    if (const int other = SeatNamed(wanted, static_cast<int>(index)); other >= 0) {
      NotifySeatText(TEXT_SEAT_INVALID, other + 1, name);
      return;
    }
    // Away from a roll prompt only the request for a left seat is remembered; the owner and a
    // machine claiming an unclaimed seat are rejected and must send again.
    if (RULE_TopPending().type != PENDING_ROLL) {
      // Asked back: handed over at the next roll prompt.
      if (left && !owner) {
        take_backs[index] = TakeBack{.asked = true, .sender = m->sender, .kind = kind};
        return;
      }
      RULE_RejectWrongState(m);
      return;
    }
    HandOverSeat(static_cast<int>(index), m->sender, wanted, kind);
    RULE_Resolve();
    return;
  }
  if (RULE_TopPending().type == PENDING_LOBBY) {
    RemoveSeat(static_cast<int>(index));
  } else {
    NotifySeatText(TEXT_SEAT_INVALID, static_cast<std::int32_t>(index) + 1, name);
  }
}

GameBoardChoice host_board;

void RULE_StartGame(const GameMessage* m) {
  if (!m) return;
  if (RULE_TopPending().type != PENDING_LOBBY) {
    RULE_RejectWrongState(m);
    return;
  }
  // Without debug_actions the sender must hold a seat or speak as the host; with it this test is
  // skipped.
  if (!RULE_Host().rules.debug_actions && !RULE_SenderIsSeat(m) && m->from != SEAT_HOST) {
    RULE_RejectSender(m);
    return;
  }
  if (RULE_Host().seat_count >= 2) {
    RULE_AcceptAction(m);
    // While rules are being agreed this field holds the seat that last changed them, and SEAT_NONE
    // means nobody has yet.
    RULE_Host().auction_ticks = SEAT_NONE;
    host_board = GameBoardChoice{};
    RULE_SetTopPending(PENDING_AGREE_RULES, 0, 0, 0);
    RULE_ResetRulesAgreement();
  } else {
    RULE_Notify(NotifyActionResult{.action = m->code, .accepted = 0, .seat = m->from});
    RULE_Notify(NotifyText{.text = TEXT_TOO_FEW_SEATS});
  }
  RULE_Resolve();
}

// In this phase trade_cash[0] is an agreement flag, 1 for agreed and 0 for still to be asked.
// Everyone is set to 1, then the first local seat not played by the computer goes back to 0; with
// no such seat nobody is left to ask.
void RULE_ResetRulesAgreement() {
  for (SeatRecord& seat : RULE_Host().seats) seat.trade_cash[0] = 1;
  for (int s = 0; s < RULE_SeatCount(); ++s) {
    if (seat_is_local[s] && !computer_seats[s]) {
      RULE_Host().seats[s].trade_cash[0] = 0;
      return;
    }
  }
}

void RULE_ProposeRules(const GameMessage* m) {
  if (!m) return;
  const auto action = GAME_Read<ActionSetRules>(*m);
  if (RULE_TopPending().type != PENDING_AGREE_RULES) {
    RULE_RejectWrongState(m);
    return;
  }
  if (!RULE_SenderIsSeat(m)) {
    RULE_RejectSender(m);
    return;
  }
  RULE_AcceptAction(m);
  // Starts from the rules in force, so a message without a block proposes no change and can serve
  // as plain agreement.
  HouseRules proposal = RULE_Host().rules;
  std::size_t size = 0;
  const std::uint8_t* block = BlobBytes(m, &size);
  if (block) OPTS_ReadRules(block, size, &proposal);
  // The test actions set cash, owners and dice: only the host machine
  // switches them on or off.
  if (!RULE_SenderIsHostMachine(m)) proposal.debug_actions = RULE_Host().rules.debug_actions;
  if (action.deal_rules <= 0) {
    proposal.future_rent_deals = 0;
    proposal.immunity_deals = 0;
  }
  // Only the host machine chooses the board.
  bool board_changed = false;
  if (action.has_board && RULE_SenderIsHostMachine(m)) {
    const GameBoardChoice board = GAME_CheckBoardChoice(action.board, GAME_ReadBoardFolder(*m));
    board_changed = board.board != host_board.board || board.folder != host_board.folder;
    host_board = board;
  }
  const bool changed = !(proposal == RULE_Host().rules);
  if (changed) {
    // The reset must come before the sender is marked as agreed below, or it could wipe out the
    // agreement this very message gives. A nonzero proposal field changes the rules but leaves the
    // flags alone.
    if (action.proposal == 0) RULE_ResetRulesAgreement();
    RULE_Host().auction_ticks = m->from;
    RULE_Host().rules = proposal;
  }
  bool agreed_now = false;
  if (action.proposal == 0 && RULE_Host().seats[m->from].trade_cash[0] != 1) {
    RULE_Host().seats[m->from].trade_cash[0] = 1;
    agreed_now = true;
  }
  // A message that changes nothing and adds no agreement stops here without a new RULE_Resolve.
  if (changed || agreed_now || board_changed) RULE_Resolve();
}

void RULE_StartTurn(const GameMessage* m) {
  if (!m) return;
  if (RULE_TopPending().type != PENDING_TURN_START) {
    RULE_RejectWrongState(m);
    return;
  }
  if (m->from != SEAT_HOST) {
    RULE_RejectSender(m);
    return;
  }
  const std::uint8_t seat = RULE_CurrentSeat();
  // A turn needs a current seat that stands on the board, at SQUARE_JAIL or below. Otherwise
  // RULE_StartDefaultGame takes over and no turn is announced.
  if (seat == SEAT_NONE || RULE_Host().seats[seat].square > SQUARE_JAIL) {
    RULE_StartDefaultGame();
    return;
  }
  // What the previous turn left behind is cleared before the new one is announced, so its doubles
  // and dice do not count for this player.
  RULE_Host().doubles_count = 0;
  RULE_Host().dice[0] = RULE_Host().dice[1] = 0;
  RULE_Host().utility_dice[0] = RULE_Host().utility_dice[1] = 0;
  RULE_Host().rolled_in_jail = 0;
  RULE_Host().card_in_effect = 0;
  RULE_ReportLobbyStatus(0, seat);
  RULE_Notify(NOTIFY_TURN_START, SeatValues{.seat = seat});
  RULE_SetTopPending(PENDING_AFTER_MOVE, 0, 0, 0);
  RULE_Resolve();
}

void RULE_SeatToComputer(const GameMessage* m) {
  if (!m) return;
  const auto action = GAME_Read<ActionDropSeat>(*m);
  const auto index = static_cast<std::uint32_t>(action.seat);
  if (index >= static_cast<std::uint32_t>(RULE_SeatCount()) || !RULE_SenderOwnsSeat(m, static_cast<int>(index))) {
    RULE_RejectSender(m);
    return;
  }
  // A machine that left the lobby leaves its seat free.
  if (action.reason == DROP_SEAT_MACHINE_LEFT && m->from == SEAT_HOST && RULE_SenderIsHostMachine(m) &&
      RULE_TopPending().type == PENDING_LOBBY) {
    RemoveSeat(static_cast<int>(index));
    return;
  }
  RULE_AcceptAction(m);
  RULE_Notify(NotifyText{.text = TEXT_SEAT_TO_COMPUTER, .value1 = 0, .value2 = static_cast<std::int32_t>(index)});
  NET_SetSeatAddress(static_cast<std::uint8_t>(index), PeerAddress{});
  host_unclaimed_seats = static_cast<std::uint8_t>(host_unclaimed_seats & ~(1u << index));
  take_backs[index] = TakeBack{};
  // Only a departure reported by the host machine lets the player reclaim the seat by name later.
  // A seat given up in another way loses the bit.
  if (action.reason == DROP_SEAT_MACHINE_LEFT && RULE_SenderIsHostMachine(m)) {
    host_left_seats = static_cast<std::uint8_t>(host_left_seats | 1u << index);
  } else {
    host_left_seats = static_cast<std::uint8_t>(host_left_seats & ~(1u << index));
  }
  SeatRecord& seat = RULE_Host().seats[index];
  const auto level = static_cast<std::uint8_t>(action.computer_level);
  // Level 0 or anything above 3 becomes 3; a request for level 2 stays 2.
  seat.kind = level == 0 || level > SEAT_KIND_LAST ? SEAT_KIND_LAST : level;
  seat.name[GAME_NAME_CHARS - 1] = 0;
  for (;;) {
    bool clash = false;
    for (int s = 0; s < RULE_SeatCount() && !clash; ++s)
      clash = s != static_cast<int>(index) && SameName(RULE_Host().seats[s].name, seat.name);
    if (!clash) break;
    const std::size_t length = plat::WStrLen(seat.name);
    if (length < GAME_NAME_CHARS - 1) {
      seat.name[length] = u'?';
      seat.name[length + 1] = 0;
    } else {
      SetName(seat, u"?");
    }
  }
  NET_Post(SEAT_HOST, SEAT_ALL, NotifySeatName{static_cast<std::int32_t>(index)}, seat.name);
  RULE_NotifySeatInfo(SEAT_ALL, static_cast<int>(index));
  RULE_Resolve();
}

void RULE_BuildLobbyStatus(std::uint8_t reason, std::uint8_t seat, std::uint8_t out[LOBBY_STATUS_BYTES]) {
  std::memset(out, 0, LOBBY_STATUS_BYTES);
  out[0] = RULE_Host().seat_count;
  // Reason 0 reports the seat whose turn it is and ignores the seat argument; any other reason
  // reports the seat passed in.
  out[1] = reason != 0 ? seat : RULE_Host().current_seat;
  out[2] = reason;
  out[3] = static_cast<std::uint8_t>(display_language);
  for (int s = 0; s < RULE_SeatCount(); ++s) {
    const SeatRecord& record = RULE_Host().seats[s];
    // Each seat takes 92 bytes after a 4-byte head, so seat 1 starts at 96. The lots start at 556,
    // which leaves space for six seats.
    std::uint8_t* at = out + 4 + 92 * s;
    // Characters go out as 16-bit little-endian values, and the last is forced to 0 so the name
    // ends even if the record's does not.
    for (int c = 0; c < GAME_NAME_CHARS; ++c) plat::PutLE16(at + 2 * c, c < GAME_NAME_CHARS - 1 ? record.name[c] : 0);
    const bool on_board = record.square <= SQUARE_JAIL;
    // A seat off the board keeps the zeros from the memset for cash, worth and jail cards.
    if (on_board) {
      plat::PutLE32(at + 80, static_cast<std::uint32_t>(record.cash));
      plat::PutLE32(at + 84, static_cast<std::uint32_t>(RULE_SeatWorth(RULE_Host(), s, true)));
      int cards = 0;
      for (const CardDeck& deck : RULE_Host().decks) cards += deck.jail_card_holder == s ? 1 : 0;
      at[89] = static_cast<std::uint8_t>(cards);
    }
    at[88] = static_cast<std::uint8_t>(record.square);
    at[90] = static_cast<std::uint8_t>(record.token);
    at[91] = record.kind;
  }
  for (int q = 0; q < 40; ++q) {
    const LotState& lot = RULE_Host().lots[q];
    std::uint8_t* at = out + 556 + 4 * q;
    at[0] = lot.owner;
    // A hotel is reported as 255 whatever level the house rules give it: with hotel_level 5, level
    // 5 becomes 255 and level 4 stays 4. The test for a level above 0 keeps an empty lot from
    // counting as a hotel when hotel_level is 0.
    at[1] = lot.level == RULE_Host().rules.hotel_level && lot.level > 0 ? 255 : lot.level;
    at[2] = lot.mortgaged ? 1 : 0;
    at[3] = lot_info_table[q].kind < SQUARE_DECK2_CARD ? 1 : 0;
  }
}

void RULE_ReportLobbyStatus(std::uint8_t reason, std::uint8_t seat) {
  if (!lobby_launched) return;
  std::uint8_t status[LOBBY_STATUS_BYTES];
  RULE_BuildLobbyStatus(reason, seat, status);
  NET_SendLobbyStatus(status);
}
