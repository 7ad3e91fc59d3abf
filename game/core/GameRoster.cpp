// The roster of the players on this machine, the seats this machine plays,
// and the mirror's board snapshot and trade marks.
#include "game/core/GameNotify.h"

#include <cstring>

#include "game/core/AILink.h"
#include "game/core/MemBlock.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "platform/wstr.h"
#include "game/core/Seats.h"

// Tracks which names this machine has asked seats for, which seats they hold, and which seats it
// plays. GAME_AddRosterPlayer enters a name without a seat and posts a request to the host; a
// later NOTIFY_SEAT_INFO under the same name binds entry and seat and sets the seat flags. Names
// and seats are parallel arrays filled from 0 to roster_count - 1, so entries have no lasting
// index. The flags are indexed by seat and decide who acts and acknowledges here. The last part
// writes board snapshots and trade resets into mirror_game_state.
std::int32_t roster_count = 0;
char16_t roster_names[GAME_ROSTER_SIZE][GAME_NAME_CHARS] = {};
std::uint8_t roster_seats[GAME_ROSTER_SIZE] = {SEAT_NONE, SEAT_NONE, SEAT_NONE, SEAT_NONE, SEAT_NONE,
                                               SEAT_NONE, SEAT_NONE, SEAT_NONE, SEAT_NONE};
std::int32_t seat_is_local[GAME_MAX_SEATS] = {};
std::int32_t local_human_seats[GAME_MAX_SEATS] = {};
std::int32_t computer_seats[GAME_MAX_SEATS] = {};
std::uint8_t local_player = SEAT_NONE;

namespace {

// Text numbers 1 to 3 drop a name that still waits for its seat; other texts leave the roster
// alone.
constexpr int kRefusedSeatRequestFirst = 1;
constexpr int kRefusedSeatRequestLast = 3;

// A name from a message's text field (bounded by the field).
struct MessageName {
  // One character longer than the field, so a text that fills it still has room for a terminator.
  char16_t text[GAME_MESSAGE_TEXT_CHARS + 1];
  explicit MessageName(const GameMessage& m) { GAME_GetMessageText(m, text, sizeof text / sizeof text[0]); }
};

// The count is a byte that can exceed six, while the seat arrays have six entries; a count of 8
// gives 6 here.
int MirrorSeatCount() {
  return mirror_game_state.seat_count < GAME_MAX_SEATS ? mirror_game_state.seat_count : GAME_MAX_SEATS;
}

// Callers pass roster_seats values, which may be SEAT_NONE (7); the check keeps that from indexing
// past the six flags.
void ClearSeatFlags(int seat) {
  if (!GAME_IsSeat(seat)) return;
  seat_is_local[seat] = 0;
  local_human_seats[seat] = 0;
  computer_seats[seat] = 0;
}

// Kind, token and colour of the seat each roster entry holds.
struct RosterSeatInfo {
  std::int32_t kind = -1, token = -1, colour = -1;
  bool operator==(const RosterSeatInfo&) const = default;
};
RosterSeatInfo roster_seat_info[GAME_ROSTER_SIZE];

int FindRosterName(const char16_t* name) {
  for (int e = 0; e < roster_count; ++e)
    if (plat::WStrCompare(roster_names[e], name) == 0) return e;
  return -1;
}

// Removes roster entry e; the last entry moves into its place.
void RemoveRosterEntry(int e) {
  // The flags go first, while roster_seats[e] still names the seat; the move below overwrites it.
  ClearSeatFlags(roster_seats[e]);
  int last = roster_count - 1;
  // With four entries, removing entry 1 copies entry 3 into it and blanks entry 3. A loop that
  // removes must therefore look at the same index again.
  if (e != last) {
    std::memcpy(roster_names[e], roster_names[last], sizeof roster_names[e]);
    roster_seats[e] = roster_seats[last];
    roster_seat_info[e] = roster_seat_info[last];
  }
  std::memset(roster_names[last], 0, sizeof roster_names[last]);
  roster_seats[last] = SEAT_NONE;
  roster_seat_info[last] = RosterSeatInfo{};
  --roster_count;
}

// A full roster drops the name silently. A new entry holds no seat until the host announces one.
void AppendRosterName(const char16_t* name) {
  if (roster_count >= GAME_ROSTER_SIZE) return;
  plat::WStrCopy(roster_names[roster_count], GAME_NAME_CHARS, name);
  roster_seats[roster_count] = SEAT_NONE;
  roster_seat_info[roster_count] = RosterSeatInfo{};
  ++roster_count;
}

// The name stays on the roster and only loses its seat. The seat flags are not touched, so callers
// clear them separately.
void ReleaseSeatInRoster(int seat) {
  for (int e = 0; e < roster_count; ++e)
    if (roster_seats[e] == seat) {
      roster_seats[e] = SEAT_NONE;
      roster_seat_info[e] = RosterSeatInfo{};
    }
}

// The seat itself is the sender, and its kind, token and colour come from the mirror. Unlike a
// request for a seat, this one carries no name. The seat is used as an index unchecked, so callers
// test its range first.
void PostGiveUpSeat(int seat) {
  const SeatRecord& record = mirror_game_state.seats[seat];
  NET_Post(static_cast<std::uint8_t>(seat), SEAT_HOST,
           ActionSetSeat{.seat = seat, .kind = record.kind, .token = record.token, .colour = record.colour});
}

// Ownership is decided by name: a seat announced under a name on this roster is played here, and
// under another name it is not.
void HandleSeatInfo(const GameMessage* m, const char16_t* name) {
  const auto notice = GAME_Read<SeatInfoValues>(*m);
  int s = notice.seat;
  if (!GAME_IsSeat(s)) return;
  int e = FindRosterName(name);
  // On the host a seat another machine plays is never this machine's, even
  // under a name its roster holds (a seat whose machine came back for it).
  if (is_host && !seat_addresses[s].IsEmpty() && e >= 0 && roster_seats[e] == s) {
    // The last entry may have moved into e, so the index is dropped and the seat is handled below
    // as a foreign one.
    RemoveRosterEntry(e);
    e = -1;
  }
  // An entry that held this seat keeps its name but is left without a seat.
  if (e < 0) {
    ReleaseSeatInRoster(s);
    ClearSeatFlags(s);
    return;
  }
  // The seat as its roster entry last took it (the mirror holds the new record already).
  const RosterSeatInfo info{notice.kind, notice.token, notice.colour};
  const bool unchanged = roster_seat_info[e] == info;
  int h = roster_seats[e];
  if (seat_is_local[s] && h == s && unchanged) return;
  roster_seat_info[e] = info;
  ReleaseSeatInRoster(s);
  ReleaseSeatInRoster(h);
  // A player who moves from seat 2 to seat 4 must not leave seat 2 flagged. The old seat may also
  // be s itself, so this has to come before the new flags are set.
  ClearSeatFlags(h);
  seat_is_local[s] = 1;
  roster_seats[e] = static_cast<std::uint8_t>(s);
  if (notice.kind != SEAT_KIND_HUMAN) {
    computer_seats[s] = 1;
    local_human_seats[s] = 0;
    // When the strategy cannot be loaded, this machine gives the seat back. The entry is already
    // bound to s, so removing the name also clears the flags just set.
    if (!GAME_LoadComputerStrategy(s, notice.token, notice.kind)) {
      GAME_RemoveRosterName(name);
      PostGiveUpSeat(s);
    }
  } else {
    local_human_seats[s] = 1;
    computer_seats[s] = 0;
  }
}

// Removes the name wherever it stands and whatever entry holds the seat, so neither can appear
// twice.
void HandleSeatName(const GameMessage* m, const char16_t* name) {
  const auto notice = GAME_Read<NotifySeatName>(*m);
  int s = notice.seat;
  if (!GAME_IsSeat(s)) return;
  GAME_RemoveRosterName(name);
  for (int e = 0; e < roster_count;) {
    if (roster_seats[e] == s) {
      RemoveRosterEntry(e);
      // Removal moves the last entry into this place, so the scan starts again.
      e = 0;
    } else {
      ++e;
    }
  }
  // Only the host puts the name back, as an entry without a seat.
  if (is_host && roster_count < GAME_ROSTER_SIZE) AppendRosterName(name);
}

}  // namespace

// The size is zero whenever the result is null, so a caller may test either one. The size pointer
// itself must not be null.
const std::uint8_t* GAME_MessageBlobBytes(const GameMessage* m, std::size_t* size) {
  *size = 0;
  if (!m || !m->blob || m->blob_offset < 0) return nullptr;
  std::size_t block_size = GAME_BlockSize(m->blob);
  auto offset = static_cast<std::size_t>(m->blob_offset);
  // Subtracting avoids a sum that could wrap, and the first test keeps the subtraction from going
  // below zero. In a block of 100 bytes, offset 90 with size 20 fails because only 10 remain.
  if (offset > block_size || m->blob_size > block_size - offset) return nullptr;
  auto* base = static_cast<const std::uint8_t*>(GAME_BlockLock(m->blob));
  GAME_BlockUnlock(m->blob);
  if (!base) return nullptr;
  *size = m->blob_size;
  return base + offset;
}

void GAME_HandleRosterMessage(const GameMessage* m) {
  if (!m) return;
  MessageName name(*m);
  switch (m->code) {
    case NOTIFY_TEXT: {
      const auto notice = GAME_Read<NotifyText>(*m);
      if (notice.text < kRefusedSeatRequestFirst || notice.text > kRefusedSeatRequestLast) break;
      for (int e = 0; e < roster_count;) {
        // Only an entry still without a seat is dropped; a player already seated under that name
        // stays.
        if (roster_seats[e] == SEAT_NONE && plat::WStrCompare(roster_names[e], name.text) == 0) {
          RemoveRosterEntry(e);
        } else {
          ++e;
        }
      }
      break;
    }
    case NOTIFY_SEAT_INFO:
      HandleSeatInfo(m, name.text);
      break;
    case NOTIFY_SEAT_NAME:
      HandleSeatName(m, name.text);
      break;
    case NOTIFY_SEAT_REMOVED:
      GAME_RemoveRosterName(name.text);
      break;
    default:
      break;
  }
}

void GAME_ResetRoster() {
  while (roster_count > 0) RemoveRosterEntry(roster_count - 1);
  // Also clears flags of seats that no roster entry held.
  for (int s = 0; s < GAME_MAX_SEATS; ++s) ClearSeatFlags(s);
}

namespace {
// GAME_CommandLineName hands out a reference to this string, so a later set changes what its
// holders see.
std::u16string command_line_name;
}  // namespace

void GAME_SetCommandLineName(const std::u16string& name) { command_line_name = name; }
const std::u16string& GAME_CommandLineName() { return command_line_name; }

void GAME_RemoveRosterName(const char16_t* name) {
  if (!name) return;
  int e = FindRosterName(name);
  if (e >= 0) RemoveRosterEntry(e);
}

void GAME_AddRosterPlayer(const char16_t* name, int token, int colour, int seat_kind, int take_over) {
  std::size_t length = plat::WStrLen(name);
  // At most 39 characters fit beside the terminator. A full roster stops the request even for a
  // name it already holds.
  if (roster_count >= GAME_ROSTER_SIZE || length == 0 || length >= GAME_NAME_CHARS) return;
  // The name must be on the roster before the request goes out, since the host's answer is matched
  // by name.
  if (FindRosterName(name) < 0) AppendRosterName(name);
  int c = SEAT_NONE;
  if (take_over) {
    const SeatRecord* seats = mirror_game_state.seats;
    // The computer seat of the name first: a machine that comes back asks
    // for the seat its person played.
    for (int j = 0; j < MirrorSeatCount() && c == SEAT_NONE; ++j)
      if (seats[j].kind != SEAT_KIND_HUMAN && plat::WStrCompare(seats[j].name, name) == 0) c = j;
    const bool named = c != SEAT_NONE;
    for (int j = 0; j < MirrorSeatCount() && !named; ++j) {
      if (seats[j].kind == SEAT_KIND_HUMAN) continue;
      // A seat still in play replaces any earlier choice; one that is out is taken only while
      // nothing better is found. Wanting token 3, with seat 1 out, seat 2 in play with token 5 and
      // seat 4 in play with token 3, the choice goes 1, 2, 4 and stops. Without a token match the
      // last seat in play wins.
      if (seats[j].square != SQUARE_OUT || c == SEAT_NONE || (seats[c].square == SQUARE_OUT && seats[c].token != token))
        c = j;
      if (seats[c].square != SQUARE_OUT && seats[c].token == token) break;
    }
  }
  NET_Post(SEAT_UNSEATED, SEAT_HOST, ActionSetSeat{.seat = c, .kind = seat_kind, .token = token, .colour = colour},
           name);
}

void GAME_LeaveSeat(int seat) {
  if (seat < 0 || seat >= MirrorSeatCount() || roster_count == 0) return;
  GAME_RemoveRosterName(mirror_game_state.seats[seat].name);
  PostGiveUpSeat(seat);
}

// Picks the lowest human seat of this machine in the mask. With mask 0x0A, a computer on seat 1
// and a person on seat 3, seat 3 is chosen.
void GAME_SelectLocalPlayerInMask(std::uint32_t seat_mask) {
  local_player = SEAT_NONE;
  for (int s = 0; s < MirrorSeatCount(); ++s) {
    if ((seat_mask & 0xFF & (1u << s)) && local_human_seats[s]) {
      local_player = static_cast<std::uint8_t>(s);
      return;
    }
  }
}

// Returns its argument even when that seat is not a local person's; local_player tells whether it
// was accepted.
int GAME_SelectLocalPlayer(int seat) {
  local_player = GAME_IsSeat(seat) && local_human_seats[seat] ? static_cast<std::uint8_t>(seat) : SEAT_NONE;
  return seat;
}

// Computer seats played here count too, unlike in the two selections above.
int GAME_FirstLocalSeat() {
  for (int s = 0; s < MirrorSeatCount(); ++s)
    if (seat_is_local[s]) return s;
  return SEAT_NONE;
}

void GAME_ApplyBoardSnapshot(const GameMessage* m) {
  if (!m) return;
  BoardSnapshot snapshot;
  GAME_ReadBoardSnapshot(m->text, &snapshot);
  GameState& g = mirror_game_state;
  // As with every notification from the host, a seat, square or level out of
  // range is not applied.
  auto seat_or_nobody = [](std::uint8_t v) { return v < GAME_MAX_SEATS || v == SEAT_NONE; };
  constexpr std::uint8_t kHighestLevel = 5;  // a hotel, at either hotel level the rules allow
  if (seat_or_nobody(snapshot.current_seat)) g.current_seat = snapshot.current_seat;
  // The masks list only owned or mortgaged lots, so the others must be reset first. Zero would
  // mean seat 0 as owner.
  for (LotState& lot : g.lots) {
    lot.owner = SEAT_NONE;
    lot.mortgaged = 0;
    lot.level = 0;
  }
  auto for_each_lot = [](std::int32_t mask, auto&& apply) {
    // Each pass handles the lowest lot and removes its bit: mask 5 visits squares 1 and 5. Bits
    // that belong to no lot yield SQUARE_OUT and end the loop.
    for (int s = RULE_LowestLotInMask(mask); s < SQUARE_OUT; s = RULE_LowestLotInMask(mask)) {
      apply(mirror_game_state.lots[s]);
      mask &= ~lot_bit_table[s];
    }
  };
  for (int seat = 0; seat < GAME_MAX_SEATS; ++seat)
    for_each_lot(snapshot.owned_mask[seat], [seat](LotState& lot) { lot.owner = static_cast<std::uint8_t>(seat); });
  for_each_lot(snapshot.mortgaged_mask, [](LotState& lot) { lot.mortgaged = 1; });
  // A level above 5 is skipped, which leaves the lot at the 0 set above.
  for (int s = 0; s < 40; ++s)
    if (snapshot.level[s] <= kHighestLevel) g.lots[s].level = snapshot.level[s];
  for (int seat = 0; seat < GAME_MAX_SEATS; ++seat) {
    g.seats[seat].cash = snapshot.cash[seat];
    // An out-of-range square leaves the seat where the mirror had it, while cash is taken as sent.
    if (snapshot.square[seat] >= 0 && snapshot.square[seat] < GAME_SQUARES)
      g.seats[seat].square = snapshot.square[seat];
  }
  for (int d = 0; d < GAME_DECKS; ++d)
    if (seat_or_nobody(snapshot.jail_card_holder[d])) g.decks[d].jail_card_holder = snapshot.jail_card_holder[d];
}

void GAME_ClearTradeMarks() {
  GameState& g = mirror_game_state;
  for (LotState& lot : g.lots) lot.receiver = SEAT_NONE;
  for (int s = 0; s < MirrorSeatCount(); ++s)
    for (std::int32_t& cash : g.seats[s].trade_cash) cash = 0;
  for (CardDeck& deck : g.decks) deck.jail_card_receiver = SEAT_NONE;
  GAME_DropPendingDeals();
}

void GAME_DropPendingDeals() {
  for (DealRecord& deal : mirror_game_state.deals) {
    // Agreed deals stay. A dropped one becomes a free record through SEAT_NONE as receiver; its
    // other fields keep old values.
    if (!deal.is_pending) continue;
    deal.receiver = SEAT_NONE;
    deal.is_pending = 0;
  }
}

void GAME_AcknowledgeNotice(const GameMessage* m) {
  if (!m) return;
  const auto request = GAME_Read<NotifyAckRequest>(*m);
  int seats = mirror_game_state.seat_count < GAME_MAX_SEATS ? mirror_game_state.seat_count : GAME_MAX_SEATS;
  // Each local seat named in the mask answers separately, computer seats included, and returns the
  // request's stamp unchanged.
  for (int i = 0; i < seats; ++i)
    if (seat_is_local[i] && (static_cast<std::uint32_t>(request.seats_mask) & (1u << i)))
      NET_Post(static_cast<std::uint8_t>(i), SEAT_HOST, ActionAcknowledge{.stamp = request.stamp});
}
